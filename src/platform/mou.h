// The mouse services (MOUCALLS) on a POSIX terminal: SGR mouse reports decoded by the key
// decoder become OS/2 mouse events (button bits, millisecond time, cell row and column).
// The pointer is the terminal's own; drawing and removing it only keep the hidden state.
#pragma once

#include <cstdint>

#include "platform/kbd.h"

// One event of the queue (MOUEVENTINFO). Time 0 means "no event" in the no-wait mode.
struct MouEventInfo {
    uint16_t fs;     // MOUSE_* bits
    uint32_t time;   // milliseconds
    int16_t row;
    int16_t col;
};

constexpr uint16_t MOUSE_MOTION = 0x01;
constexpr uint16_t MOUSE_MOTION_WITH_BN1_DOWN = 0x02;
constexpr uint16_t MOUSE_BN1_DOWN = 0x04;
constexpr uint16_t MOUSE_MOTION_WITH_BN2_DOWN = 0x08;
constexpr uint16_t MOUSE_BN2_DOWN = 0x10;
constexpr uint16_t MOUSE_MOTION_WITH_BN3_DOWN = 0x20;
constexpr uint16_t MOUSE_BN3_DOWN = 0x40;

// Read modes of mou_read_event_que.
constexpr uint16_t MOU_NOWAIT = 0;
constexpr uint16_t MOU_WAIT = 1;

constexpr uint16_t ERROR_MOUSE_NO_DEVICE = 385;
constexpr uint16_t ERROR_MOUSE_INV_HANDLE = 386;

// MouOpen: opens the mouse and switches the terminal's mouse reporting on. Fails with
// ERROR_MOUSE_NO_DEVICE when there is no terminal (and no headless mouse) or the terminal is
// the Linux console, which has no mouse reports.
[[nodiscard]] uint16_t mou_open(uint16_t *handle);
// MouClose: switches reporting off and forgets queued events.
[[nodiscard]] uint16_t mou_close(uint16_t handle);
// MouReadEventQue: the oldest queued event. MOU_NOWAIT gives time 0 when there is none;
// MOU_WAIT waits for one (the screen is flushed first).
[[nodiscard]] uint16_t mou_read_event_que(MouEventInfo *ev, uint16_t read_mode, uint16_t handle);
// MouSetEventMask: which of the MOUSE_* events are queued (a release, state 0, always is).
// Motion without a button (01h) switches the terminal's any-motion reporting on.
[[nodiscard]] uint16_t mou_set_event_mask(uint16_t mask, uint16_t handle);
// MouSetPtrPos: records the pointer position (a terminal cannot move the pointer).
[[nodiscard]] uint16_t mou_set_ptr_pos(int16_t row, int16_t col, uint16_t handle);
// MouDrawPtr / MouRemovePtr: the pointer's shown state.
[[nodiscard]] uint16_t mou_draw_ptr(uint16_t handle);
[[nodiscard]] uint16_t mou_remove_ptr(uint16_t handle);
// MouFlushQue: drops queued events.
[[nodiscard]] uint16_t mou_flush_que(uint16_t handle);
// Number of queued events.
int mou_queued();

// ---- For the back ends ----

// A decoded mouse report (from kbd_decode) turned into an OS/2 event and queued: the
// buttons held are tracked, so a report with a button already down is motion.
void mou_feed_report(const KbdEvent &report, uint64_t now);
// Queues an event as it stands (scripted input).
void mou_queue_event(const MouEventInfo &ev);
// Forgets the queue and the buttons held.
void mou_reset_state();
