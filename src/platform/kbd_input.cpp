// The keyboard queue shared by the back ends: decoded keys wait here for KbdCharIn and
// KbdPeek, and the shift state is worked out from the kitty protocol's modifier events, the
// Linux console or the last key read.
#include "platform/kbd.h"

#include "platform/dos.h"
#include "platform/seams.h"
#include "platform/mou.h"
#include "platform/vio.h"

#include <csignal>
#include <cstring>

namespace {

constexpr size_t KEY_QUEUE = 1024;     // a long paste fits
constexpr size_t PENDING_MAX = 1024;   // bytes held back as a possible sequence start
constexpr uint64_t LAST_KEY_SHIFT_MS = 400;

// Held modifier keys under the kitty protocol, each side apart.
constexpr uint16_t HELD_LSHIFT = 0x01, HELD_RSHIFT = 0x02, HELD_LCTRL = 0x04,
                   HELD_RCTRL = 0x08, HELD_LALT = 0x10, HELD_RALT = 0x20;

struct KbdQueue {
    KbdDecodeState decoder;
    uint8_t pending[PENDING_MAX];
    size_t npending = 0;
    uint64_t pending_since = 0;
    KeyInfo keys[KEY_QUEUE];
    size_t head = 0, count = 0;
    uint32_t serial = 0;
    uint16_t last_mods = 0;      // KBD_* bits of the last key
    uint64_t last_key_time = 0;
    bool any_key = false;
    bool kitty = false;
    uint16_t held = 0;           // HELD_* bits
    uint16_t locks = 0;          // KBD_CAPS_LOCK / KBD_NUM_LOCK as the terminal reported
    bool locks_known = false;
    int escape_delay = -1;       // ESCDELAY as read at the first wait after a reset
};

KbdQueue q;
volatile sig_atomic_t break_flag = 0;

uint16_t kbd_bits_from_mods(uint16_t mods)
{
    uint16_t s = 0;
    if (mods & KMOD_SHIFT) s |= KBD_LEFT_SHIFT;
    if (mods & KMOD_CTRL) s |= KBD_CTRL;
    if (mods & KMOD_ALT) s |= KBD_ALT;
    return s;
}

uint16_t locks_from_mods(uint16_t mods)
{
    uint16_t s = 0;
    if (mods & KMOD_CAPS) s |= KBD_CAPS_LOCK;
    if (mods & KMOD_NUM) s |= KBD_NUM_LOCK;
    return s;
}

uint16_t held_bits()
{
    uint16_t s = 0;
    if (q.held & HELD_RSHIFT) s |= KBD_RIGHT_SHIFT;
    if (q.held & HELD_LSHIFT) s |= KBD_LEFT_SHIFT;
    if (q.held & (HELD_LCTRL | HELD_RCTRL)) s |= KBD_CTRL;
    if (q.held & (HELD_LALT | HELD_RALT)) s |= KBD_ALT;
    return s;
}

// A key event's modifiers are exactly the ones held at that moment: correct the tracked
// state, in case a release went to another window.
void sync_held(uint16_t mods)
{
    if (!(mods & KMOD_SHIFT)) q.held &= ~(HELD_LSHIFT | HELD_RSHIFT);
    else if (!(q.held & (HELD_LSHIFT | HELD_RSHIFT))) q.held |= HELD_LSHIFT;
    if (!(mods & KMOD_CTRL)) q.held &= ~(HELD_LCTRL | HELD_RCTRL);
    else if (!(q.held & (HELD_LCTRL | HELD_RCTRL))) q.held |= HELD_LCTRL;
    if (!(mods & KMOD_ALT)) q.held &= ~(HELD_LALT | HELD_RALT);
    else if (!(q.held & (HELD_LALT | HELD_RALT))) q.held |= HELD_LALT;
}

void push_key(uint8_t ch, uint8_t scan, uint16_t state, uint64_t now, uint32_t uch)
{
    ++q.serial;
    if (q.count == KEY_QUEUE)
        return; // typed far ahead: the newest keys are dropped, as a full PC buffer does
    KeyInfo &k = q.keys[(q.head + q.count) % KEY_QUEUE];
    k = KeyInfo{ch, scan, KBD_FINAL_CHAR, state, static_cast<uint32_t>(now), uch};
    ++q.count;
}

void handle(const KbdEvent &ev, uint64_t now)
{
    switch (ev.kind) {
    case KBD_EV_KEY: {
        if (ev.locks_known) {
            q.locks = locks_from_mods(ev.mods);
            q.locks_known = true;
            if (q.kitty)
                sync_held(ev.mods);
        }
        q.last_mods = kbd_bits_from_mods(ev.mods);
        q.last_key_time = now;
        q.any_key = true;
        // Ctrl+C is the break key, not a keystroke.
        if (ev.ch == 3 && ev.scan == 46) {
            break_flag = 1;
            ++q.serial;
            return;
        }
        uint16_t state = q.kitty ? static_cast<uint16_t>(held_bits() | q.locks) : q.last_mods;
        push_key(ev.ch, ev.scan, state, now, ev.uch);
        return;
    }
    case KBD_EV_MOUSE:
        mou_feed_report(ev, now);
        return;
    case KBD_EV_MODIFIER: {
        uint16_t bit = 0;
        switch (ev.key_number) {
        case 57441: bit = HELD_LSHIFT; break;
        case 57447: bit = HELD_RSHIFT; break;
        case 57442: bit = HELD_LCTRL; break;
        case 57448: bit = HELD_RCTRL; break;
        case 57443: case 57446: bit = HELD_LALT; break;
        case 57449: case 57452: bit = HELD_RALT; break;
        default: break;
        }
        if (ev.release)
            q.held &= static_cast<uint16_t>(~bit);
        else
            q.held |= bit;
        q.locks = locks_from_mods(ev.mods);
        q.locks_known = true;
        ++q.serial;
        return;
    }
    case KBD_EV_KITTY_FLAGS:
        if (!q.kitty) {
            q.kitty = true;
            if (kbd_tty_active())
                kbd_tty_kitty_found();
        }
        return;
    default:
        return;
    }
}

// Decodes the bytes held back; with `final` nothing stays held.
void decode_pending(bool final, uint64_t now)
{
    size_t pos = 0;
    while (pos < q.npending) {
        KbdEvent ev;
        size_t used = kbd_decode(&q.decoder, q.pending + pos, q.npending - pos, final, &ev);
        if (used == 0)
            break;
        pos += used;
        handle(ev, now);
    }
    if (pos > 0) {
        std::memmove(q.pending, q.pending + pos, q.npending - pos);
        q.npending -= pos;
    }
}

// Reads what a back end has ready, waiting at most `timeout_ms`. -1: the wait cannot
// succeed (no back end, an empty script, a hang-up) or a signal ended it.
int pump(int timeout_ms)
{
    if (kbd_tty_active())
        return kbd_tty_pump(timeout_ms);
    if (seam_input_active())
        return seam_input_pump(timeout_ms);
    if (timeout_ms > 0)
        dos_sleep(static_cast<uint32_t>(timeout_ms));
    return -1;
}

bool input_queued() { return q.count > 0 || mou_queued() > 0; }

// No key can come any more: the terminal hung up, the script is spent, or there is none.
bool input_ended()
{
    if (kbd_tty_active())
        return kbd_tty_dead();
    return !seam_input_active() || seam_input_pending() == 0;
}

// How long the shift state can stay as reported without input: -1 without limit. The
// order of the sources is that of kbd_get_status.
int status_timeout(int poll_ms)
{
    if (q.kitty)
        return -1;
    if (kbd_tty_shift_polled())
        return poll_ms;
    if (!kbd_tty_active() && seam_input_active() && seam_input_shift() >= 0)
        return poll_ms;
    if (q.any_key && q.last_mods != 0) {
        uint64_t age = dos_clock_ms() - q.last_key_time;
        if (age < LAST_KEY_SHIFT_MS)
            return static_cast<int>(LAST_KEY_SHIFT_MS - age);
    }
    return -1;
}

} // namespace

void kbd_feed_bytes(const uint8_t *bytes, size_t n, uint64_t now)
{
    while (n > 0) {
        size_t room = PENDING_MAX - q.npending;
        size_t take = n < room ? n : room;
        std::memcpy(q.pending + q.npending, bytes, take);
        q.npending += take;
        bytes += take;
        n -= take;
        decode_pending(false, now);
        // A sequence that fills the whole buffer is no sequence: decode it as it stands.
        if (q.npending == PENDING_MAX)
            decode_pending(true, now);
    }
    if (q.npending > 0)
        q.pending_since = now;
}

int kbd_feed_timeout(uint64_t now)
{
    if (q.npending == 0)
        return 0;
    if (q.escape_delay < 0)
        q.escape_delay = kbd_escape_delay();
    uint64_t delay = static_cast<uint64_t>(q.escape_delay);
    if (now - q.pending_since >= delay) {
        decode_pending(true, now);
        return 0;
    }
    return static_cast<int>(delay - (now - q.pending_since));
}

void kbd_queue_key(uint8_t ch, uint8_t scan, uint16_t state, uint64_t now, uint32_t uch)
{
    if (uch == 0 && ch != 0 && ch != 0xE0 && ch < 0x80)
        uch = ch;
    if (uch >= 0x80)
        ch = KBD_CHAR_WIDE;
    q.last_mods = state & (KBD_RIGHT_SHIFT | KBD_LEFT_SHIFT | KBD_CTRL | KBD_ALT);
    q.last_key_time = now;
    q.any_key = true;
    push_key(ch, scan, state, now, uch);
}

uint32_t kbd_input_serial() { return q.serial; }

void kbd_note_input() { ++q.serial; }

size_t kbd_queued() { return q.count + q.npending; }

void kbd_reset_state()
{
    uint32_t serial = q.serial;
    q.decoder = KbdDecodeState{};
    q.npending = 0;
    q.head = q.count = 0;
    q.last_mods = 0;
    q.any_key = false;
    q.kitty = false;
    q.held = 0;
    q.locks = 0;
    q.locks_known = false;
    q.escape_delay = -1;
    q.serial = serial + 1;
}

bool kbd_kitty_active() { return q.kitty; }

bool kbd_input_ended()
{
    pump(0);
    if (input_queued())
        return false;
    if (kbd_tty_active())
        return kbd_tty_dead();
    if (seam_input_active())
        return seam_input_pending() == 0;
    return true;
}

int kbd_wait_new_input(int timeout_ms)
{
    vio_flush();
    uint32_t start_serial = q.serial;
    pump(0);
    if (q.serial != start_serial)
        return 1;
    if (timeout_ms == 0)
        return 0;
    uint64_t start = dos_clock_ms();
    for (;;) {
        int remaining = -1;
        if (timeout_ms > 0) {
            uint64_t spent = dos_clock_ms() - start;
            if (spent >= static_cast<uint64_t>(timeout_ms))
                return 0;
            remaining = timeout_ms - static_cast<int>(spent);
        }
        int r = pump(remaining);
        if (q.serial != start_serial)
            return 1;
        if (r < 0)
            return 0;
    }
}

int kbd_wait_input(int timeout_ms)
{
    vio_flush();
    pump(0);
    if (input_queued())
        return 1;
    return kbd_wait_new_input(timeout_ms) || input_queued() ? 1 : 0;
}

int kbd_wait_idle(int limit_ms, int poll_ms)
{
    int t = status_timeout(poll_ms > 0 ? poll_ms : 1);
    if (limit_ms >= 0 && (t < 0 || limit_ms < t))
        t = limit_ms;
    if (t < 0 && input_ended() && !input_queued())
        return -1;
    return kbd_wait_input(t);
}

uint16_t kbd_char_in(KeyInfo *key, uint16_t wait)
{
    *key = KeyInfo{};
    vio_flush();
    pump(0);
    while (q.count == 0) {
        if (wait != IO_WAIT)
            return 0;
        if (!kbd_tty_active() && !seam_input_active())
            return ERROR_KBD_INVALID_HANDLE;
        if (kbd_tty_active() && kbd_tty_dead())
            return ERROR_KBD_INVALID_HANDLE;
        // A script that has run out can never deliver the key.
        if (pump(-1) < 0 && q.count == 0 && seam_input_active() && !kbd_tty_active() &&
            seam_input_pending() == 0)
            return ERROR_KBD_INVALID_HANDLE;
    }
    *key = q.keys[q.head];
    q.head = (q.head + 1) % KEY_QUEUE;
    --q.count;
    return 0;
}

int kbd_console_key()
{
    if (!seam_input_active())
        return kbd_tty_console_key();
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0)
        return -1;
    return key.chChar;
}

uint16_t kbd_peek(KeyInfo *key)
{
    *key = KeyInfo{};
    vio_flush();
    pump(0);
    if (q.count > 0)
        *key = q.keys[q.head];
    return 0;
}

uint16_t kbd_get_status(uint16_t *state)
{
    uint16_t s = 0;
    if (q.kitty) {
        s = static_cast<uint16_t>(held_bits() | q.locks);
    } else if (kbd_tty_active() && kbd_tty_console_shift(&s)) {
        // the console answered
    } else if (!kbd_tty_active() && seam_input_active() && seam_input_shift() >= 0) {
        s = static_cast<uint16_t>(seam_input_shift());
    } else {
        // A plain terminal only tells the modifiers with a key: report them for a while.
        if (q.any_key && dos_clock_ms() - q.last_key_time < LAST_KEY_SHIFT_MS)
            s = q.last_mods;
        if (q.locks_known)
            s |= q.locks;
    }
    *state = s;
    return 0;
}

uint16_t kbd_flush_buffer()
{
    pump(0);
    // Bytes held back are the start of one unfinished sequence, not typed-ahead keys: they
    // stay, so a sequence cut by the flush (the end marker of a paste among them) still
    // completes instead of leaving the decoder inside a paste.
    q.head = q.count = 0;
    return 0;
}

bool kbd_break_flag() { return break_flag != 0; }
void kbd_clear_break() { break_flag = 0; }
void kbd_set_break() { break_flag = 1; }
