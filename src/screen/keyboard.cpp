// Key codes, the shift-state class and the idle wait over the platform's keyboard.
#include "screen/keyboard.h"

#include "base/settings.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/vio.h"
#include "screen/mouse.h"

uint64_t idle_deadline = 0;

// The mouse as the idle period found it.
static MouseEvent idle_snapshot = {};

int16_t kbd_key_code(uint8_t ch, uint8_t scan)
{
    int16_t code = (ch != 0 && ch != 0xE0) ? static_cast<int16_t>(ch) : static_cast<int16_t>(-scan);
    return code == 0 ? 1 : code;
}

int kbd_peek()
{
    KeyInfo key;
    kbd_peek_key(&key);
    if (!(key.fbStatus & KBD_FINAL_CHAR))
        return 0;
    return kbd_key_code(key.chChar, key.chScan);
}

int kbd_get()
{
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return KEY_ESC;
    return kbd_key_code(key.chChar, key.chScan);
}

int kbd_key_ready()
{
    KeyInfo key;
    kbd_peek_key(&key);
    return (key.fbStatus & KBD_FINAL_CHAR) ? 1 : 0;
}

int kbd_shift_state(uint8_t *state)
{
    uint16_t s = 0;
    kbd_get_status(&s);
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

void kbd_pause(uint32_t ms, int flush)
{
    vio_flush();
    dos_sleep(ms);
    if (flush)
        kbd_flush_buffer();
}

void kbd_idle_reset()
{
    idle_snapshot = mouse_event;
    int64_t wait = settings.key_wait > 0 ? settings.key_wait : 0;
    idle_deadline = dos_clock_ms() + static_cast<uint64_t>(wait) * 1000;
}

int kbd_idle_wait()
{
    // The fast period: a short wait on the input instead of returning at once, so input
    // loops never spin; a key or mouse event ends it at once.
    if (dos_clock_ms() < idle_deadline) {
        kbd_wait_input(IDLE_POLL_MS);
        return 0;
    }
    idle_snapshot = mouse_event;
    int nap = settings.sleep_ms > IDLE_POLL_MS ? settings.sleep_ms : IDLE_POLL_MS;
    int r = 0;
    while (r == 0) {
        kbd_wait_input(nap);
        // A resized window is taken up by the caller's loop: return as after a short wait.
        if (vio_resize_pending())
            break;
        if (kbd_key_ready())
            r = 2;
        if (kbd_shift_state(nullptr) != SHIFT_CLASS_NONE)
            r = 3;
        if (mouse_handle != MOUSE_NO_HANDLE) {
            mou_read();
            if (mouse_event.buttons != idle_snapshot.buttons ||
                mouse_event.row != idle_snapshot.row || mouse_event.col != idle_snapshot.col)
                r = 1;
        }
        // Nothing can change any more: the caller's own read then ends its loop.
        if (r == 0 && kbd_input_ended())
            break;
    }
    kbd_idle_reset();
    return r;
}
