// The mouse of the list and the dialogs: events, clicks and double clicks, and the pointer
// that is hidden around screen writes.
#pragma once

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

extern uint16_t mouse_handle;   // 255 when there is no mouse
extern MouseEvent mouse_event;
extern uint16_t pointer_hidden; // 1 while hidden by mou_hide

// Shows a hidden pointer; returns 1 if it showed it, 0 when it was shown already.
int mou_show();
// Hides a shown pointer; returns 1 if it hid it, 0 when it was hidden already.
int mou_hide();
// Hides the pointer when it is shown on `row` (before a direct row write); returns 1 if it
// hid it, so the caller shows it again afterwards.
int mou_hide_on_row(int row);
