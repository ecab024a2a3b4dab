// The mouse queue: decoded SGR reports become OS/2 events with the held buttons tracked, so
// that a report with a button already down reads as motion with that button.
#include "platform/mou.h"

#include "platform/dos.h"
#include "platform/seams.h"
#include "platform/posix/mou_term.h"
#include "platform/posix/tty.h"

namespace {

constexpr size_t MOU_QUEUE = 64;
constexpr uint16_t HANDLE = 1;

struct MouQueue {
    bool open = false;
    uint16_t mask = 0x7F;
    MouEventInfo events[MOU_QUEUE];
    size_t head = 0, count = 0;
    uint8_t held = 0;        // bit 0 left, 1 right, 2 middle
    bool pointer_shown = false;
    uint32_t last_time = 0;  // time stamps only ever grow, so each event is told apart
    int16_t ptr_row = 0, ptr_col = 0;
};

MouQueue m;

bool valid(uint16_t handle) { return m.open && handle == HANDLE; }

// The terminal's mouse modes: presses, drags and SGR coordinates, any motion on request.
void send_modes()
{
    if (!seam_input_active())
        mou_term_report((m.mask & MOUSE_MOTION) != 0);
}

uint16_t state_bits(uint8_t held, bool motion)
{
    if (motion && held == 0)
        return MOUSE_MOTION;
    uint16_t s = 0;
    if (held & 1) s |= motion ? MOUSE_MOTION_WITH_BN1_DOWN : MOUSE_BN1_DOWN;
    if (held & 2) s |= motion ? MOUSE_MOTION_WITH_BN2_DOWN : MOUSE_BN2_DOWN;
    if (held & 4) s |= motion ? MOUSE_MOTION_WITH_BN3_DOWN : MOUSE_BN3_DOWN;
    return s;
}

} // namespace

void mou_queue_event(const MouEventInfo &ev)
{
    if (!m.open)
        return;
    // The mask picks the events reported; a release (state 0) always is. Only an event
    // kept is input that ends a wait.
    if (ev.fs != 0 && (ev.fs & m.mask) == 0)
        return;
    kbd_note_input();
    MouEventInfo e = ev;
    if (e.time <= m.last_time)
        e.time = m.last_time + 1;
    m.last_time = e.time;
    if (m.count > 0) {
        // Motion replaces motion of the same buttons still queued, so a drag cannot flood.
        MouEventInfo &last = m.events[(m.head + m.count - 1) % MOU_QUEUE];
        bool moving = ev.fs & (MOUSE_MOTION | MOUSE_MOTION_WITH_BN1_DOWN |
                               MOUSE_MOTION_WITH_BN2_DOWN | MOUSE_MOTION_WITH_BN3_DOWN);
        if (moving && last.fs == e.fs) {
            last = e;
            return;
        }
    }
    if (m.count == MOU_QUEUE) {
        m.head = (m.head + 1) % MOU_QUEUE;
        --m.count;
    }
    m.events[(m.head + m.count) % MOU_QUEUE] = e;
    ++m.count;
}

void mou_feed_report(const KbdEvent &report, uint64_t now)
{
    uint8_t bit = 0;
    if (report.button == 0) bit = 1;
    else if (report.button == 1) bit = 2;
    else if (report.button == 2) bit = 4;
    bool motion = false;
    switch (report.action) {
    case KBD_MOUSE_PRESS:
        // A press of a button already down is a drag.
        motion = (m.held & bit) != 0;
        m.held |= bit;
        break;
    case KBD_MOUSE_RELEASE:
        if (bit)
            m.held &= static_cast<uint8_t>(~bit);
        else
            m.held = 0;
        break;
    case KBD_MOUSE_MOTION:
        motion = true;
        break;
    }
    uint32_t t = static_cast<uint32_t>(now);
    MouEventInfo ev{state_bits(m.held, motion), t ? t : 1, report.row, report.col};
    mou_queue_event(ev);
}

void mou_reset_state()
{
    uint16_t mask = m.mask;
    bool open = m.open;
    m = MouQueue{};
    m.mask = mask;
    m.open = open && seam_input_active();
}

uint16_t mou_open(uint16_t *handle)
{
    *handle = 0xFFFF;
    if (seam_input_active() && !tty_is_open()) {
        if (!seam_mouse_present())
            return ERROR_MOUSE_NO_DEVICE;
    } else if (!mou_term_available()) {
        return ERROR_MOUSE_NO_DEVICE;
    }
    m = MouQueue{};
    m.open = true;
    send_modes();
    *handle = HANDLE;
    return 0;
}

uint16_t mou_close(uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    if (!seam_input_active())
        mou_term_off();
    m = MouQueue{};
    return 0;
}

int mou_queued() { return m.open ? static_cast<int>(m.count) : 0; }

uint16_t mou_read_event_que(MouEventInfo *ev, uint16_t read_mode, uint16_t handle)
{
    *ev = MouEventInfo{};
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    kbd_wait_input(0); // takes in what the terminal sent
    while (m.count == 0 && read_mode == MOU_WAIT) {
        // Keys already queued must not end this wait, only new input may.
        // A spent script or a hung-up terminal: nothing can ever come.
        if (!kbd_wait_new_input(-1) && m.count == 0 && (!kbd_tty_active() || kbd_tty_dead()))
            return 0;
    }
    if (m.count == 0)
        return 0;
    *ev = m.events[m.head];
    m.head = (m.head + 1) % MOU_QUEUE;
    --m.count;
    m.ptr_row = ev->row;
    m.ptr_col = ev->col;
    return 0;
}

uint16_t mou_set_event_mask(uint16_t mask, uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    bool motion_changed = (mask & MOUSE_MOTION) != (m.mask & MOUSE_MOTION);
    m.mask = mask;
    if (motion_changed)
        send_modes();
    return 0;
}

uint16_t mou_set_ptr_pos(int16_t row, int16_t col, uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    m.ptr_row = row;
    m.ptr_col = col;
    return 0;
}

uint16_t mou_draw_ptr(uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    m.pointer_shown = true;
    return 0;
}

uint16_t mou_remove_ptr(uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    m.pointer_shown = false;
    return 0;
}

uint16_t mou_flush_que(uint16_t handle)
{
    if (!valid(handle))
        return ERROR_MOUSE_INV_HANDLE;
    kbd_wait_input(0);
    m.head = m.count = 0;
    return 0;
}
