// Key codes, the shift-state class and the idle wait over the platform's keyboard.
#include "screen/keyboard.h"

#include "base/settings.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/vio.h"
#include "screen/mouse.h"

KeyboardState keyboard;

void keyboard_reset_state()
{
    keyboard = KeyboardState{};
}

int keyboard_key_code(uint8_t ch, uint8_t scan, uint32_t uch)
{
    if (ch == KBD_CHAR_WIDE && uch >= 0x80)
        return static_cast<int>(uch);
    int code = (ch != 0 && ch != 0xE0) ? ch : -scan;
    return code == 0 ? 1 : code;
}

int keyboard_key_of(const KeyInfo &key)
{
    return keyboard_key_code(key.chChar, key.chScan, key.uch);
}

int keyboard_peek()
{
    KeyInfo key{};
    static_cast<void>(kbd_peek(&key)); // Without a keyboard the key stays empty: none waits.
    if (!(key.fbStatus & KBD_FINAL_CHAR))
        return 0;
    return keyboard_key_of(key);
}

int keyboard_get()
{
    ++keyboard.keyboard_keys_read;
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return KEY_ESC;
    return keyboard_key_of(key);
}

int keyboard_key_ready()
{
    KeyInfo key{};
    static_cast<void>(kbd_peek(&key)); // Without a keyboard the key stays empty: none waits.
    return (key.fbStatus & KBD_FINAL_CHAR) ? 1 : 0;
}

int keyboard_shift_state(uint8_t *state)
{
    uint16_t s = 0;
    static_cast<void>(kbd_get_status(&s)); // Without a keyboard no shift key is down.
    if (state)
        *state = static_cast<uint8_t>(s);
    if (s & KBD_CTRL)
        return SHIFT_CLASS_CTRL;
    if (s & KBD_ALT)
        return SHIFT_CLASS_ALT;
    if (s & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT))
        return SHIFT_CLASS_SHIFT;
    if (s & KBD_CAPS_LOCK)
        return SHIFT_CLASS_CAPS;
    return SHIFT_CLASS_NONE;
}

void keyboard_pause(uint32_t ms, int flush)
{
    vio_flush();
    dos_sleep(ms);
    if (flush)
        static_cast<void>(kbd_flush_buffer()); // Nothing queued is nothing to drop.
}

void keyboard_idle_reset()
{
    keyboard.idle_snapshot = mouse.mouse_event;
    int64_t wait = settings.key_wait > 0 ? settings.key_wait : 0;
    keyboard.idle_deadline = dos_clock_ms() + static_cast<uint64_t>(wait) * 1000;
}

int keyboard_idle_wait()
{
    // The idle period: the wait ends with input, at the period's end, or when the shift
    // state may have changed unseen, so that the caller's loop looks again; it never spins.
    uint64_t now = dos_clock_ms();
    if (now < keyboard.idle_deadline) {
        uint64_t left = keyboard.idle_deadline - now;
        // The caller's loop looks again whatever ended the wait.
        static_cast<void>(kbd_wait_idle(left < INT32_MAX ? static_cast<int>(left) : INT32_MAX, IDLE_POLL_MS));
        return 0;
    }
    keyboard.idle_snapshot = mouse.mouse_event;
    int nap = settings.sleep_ms > IDLE_POLL_MS ? settings.sleep_ms : IDLE_POLL_MS;
    int r = 0;
    while (r == 0) {
        // Asleep until input; a shift state that must be polled is looked at every nap.
        // Once input has ended for good nothing can wake the wait: it naps instead.
        if (kbd_wait_idle(-1, nap) < 0)
            kbd_wait_input(nap);
        // A resized window is taken up by the caller's loop: return as after a short wait.
        if (vio_resize_pending())
            break;
        if (keyboard_key_ready())
            r = 2;
        if (keyboard_shift_state(nullptr) != SHIFT_CLASS_NONE)
            r = 3;
        if (mouse.mouse_handle != MOUSE_NO_HANDLE) {
            mouse_read();
            const MouseEvent &now_event = mouse.mouse_event;
            const MouseEvent &was = keyboard.idle_snapshot;
            if (now_event.buttons != was.buttons || now_event.row != was.row ||
                now_event.col != was.col)
                r = 1;
        }
        // Nothing can change any more: the caller's own read then ends its loop.
        if (r == 0 && kbd_input_ended())
            break;
    }
    keyboard_idle_reset();
    return r;
}
