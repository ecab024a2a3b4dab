// The mouse of the list and the dialogs: events, clicks and double clicks, and the pointer
// that is hidden around screen writes. Every call does nothing (or returns 0 or -1) while
// there is no mouse.
#pragma once

#include "platform/mou.h"

#include <cstdint>

// The last event read: the button state bits (01h motion, 02h motion with button 1,
// 04h button 1, 08h motion with button 2, 10h button 2, 20h motion with button 3,
// 40h button 3), time stamp in milliseconds, row and column.
struct MouseEvent {
    uint16_t buttons;
    uint32_t time;
    int16_t row;
    int16_t col;
};

// The buttons in a button state, each pressed or moving while pressed.
constexpr uint16_t MOUSE_B1 = 0x04 | 0x02;
constexpr uint16_t MOUSE_B2 = 0x10 | 0x08;
constexpr uint16_t MOUSE_B3 = 0x40 | 0x20;

constexpr uint32_t DOUBLE_CLICK_MS = 750;
constexpr uint16_t MOUSE_NO_HANDLE = 255;
// last_click_row before the first click.
constexpr int16_t MOUSE_NO_CLICK_ROW = -1;
// What mouse_read returns without a mouse.
constexpr int MOUSE_ABSENT = -1;

// The mouse state.
struct MouseState {
    uint16_t mouse_handle = MOUSE_NO_HANDLE; // MOUSE_NO_HANDLE when there is no mouse
    MouseEvent mouse_event = {};
    uint16_t pointer_hidden = 1;     // 1 while hidden by mouse_hide
    uint16_t mouse_latched = 0;      // the last non-zero button state, until a click takes it
    uint16_t double_click_check = 1; // 1: a double click is two clicks in 750 ms on one row
    uint16_t double_click = 0;       // set by mouse_click: 1 when the click completes a double click
    uint32_t last_click_time = 0;
    int16_t last_click_row = MOUSE_NO_CLICK_ROW;
    uint16_t read_mode = MOU_NOWAIT; // the read mode mouse_open was given
};
extern MouseState mouse;

// Puts the mouse state back to its start values (no mouse); the mouse is not closed.
void mouse_reset_state();

// Opens the mouse; when that works places the pointer at (row, col), sets the event mask
// and keeps the read mode (0 no wait, 1 wait). In every case sets the double-click check,
// clears the event's buttons and time, puts its row and column at (row, col) and marks the
// pointer hidden. Returns mouse_handle (MOUSE_NO_HANDLE when there is no mouse).
uint16_t mouse_open(int row, int col, uint16_t event_mask, int double_click_check_on,
                  int read_mode);
// Reads one event in the read mode of mouse_open; an event becomes mouse_event and, when its
// buttons are not 0, mouse_latched. Returns mouse_event's button state (the previous one
// when no event came), or MOUSE_ABSENT without a mouse.
int mouse_read();
// Takes a click of `button` (0 left, 1 right, 2 middle) once all buttons are released:
// returns 1, 2 or 3 for a click of the left, right or middle button, else 0, and sets
// double_click.
int mouse_click(int button);
// Waits for a key (returns 0) or a button press without motion (returns its state).
int mouse_wait_click();
// Shows a hidden pointer; returns 1 if it showed it, 0 when it was shown already.
int mouse_show();
// Hides a shown pointer; returns 1 if it hid it, 0 when it was hidden already.
int mouse_hide();
// Hides the pointer when it is shown on `row` (before a direct row write); returns 1 if it
// hid it, so the caller shows it again afterwards.
int mouse_hide_on_row(int row);
// The button a state holds down: 1 for button 1 (pressed or moving), else 2 for button 2,
// else 0 (no button, no event or no mouse: a state of 0 or -1).
int mouse_button_down(int buttons);
// Places the pointer.
void mouse_set_pos(int row, int col);
// After another program had the screen: drops queued events, places the pointer at the
// last event's cell and shows it.
void mouse_resume();
// Closes the mouse; mouse_handle becomes MOUSE_NO_HANDLE.
void mouse_close();
