// Mouse state, clicks and the pointer.
#include "screen/mouse.h"

#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/keyboard.h"

MouseState mouse;

void mouse_reset_state()
{
    mouse = MouseState{};
}

static bool have_mouse() { return mouse.mouse_handle != MOUSE_NO_HANDLE; }

uint16_t mouse_open(int row, int col, uint16_t event_mask, int double_click_check_on,
                  int mode)
{
    uint16_t handle = 0;
    if (mou_open(&handle) == 0) {
        mouse.mouse_handle = handle;
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_set_ptr_pos(static_cast<int16_t>(row), static_cast<int16_t>(col), handle));
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_set_event_mask(event_mask, handle));
        mouse.read_mode = mode ? MOU_WAIT : MOU_NOWAIT;
    } else {
        mouse.mouse_handle = MOUSE_NO_HANDLE;
    }
    mouse.double_click_check = double_click_check_on ? 1 : 0;
    mouse.mouse_event.buttons = 0;
    mouse.mouse_event.time = 0;
    mouse.mouse_event.row = static_cast<int16_t>(row);
    mouse.mouse_event.col = static_cast<int16_t>(col);
    mouse.mouse_latched = 0;
    mouse.last_click_row = MOUSE_NO_CLICK_ROW;
    mouse.pointer_hidden = 1;
    return mouse.mouse_handle;
}

int mouse_read()
{
    if (!have_mouse())
        return MOUSE_ABSENT;
    MouEventInfo ev{};
    // A read that fails leaves the event empty (time 0): nothing happened.
    static_cast<void>(mou_read_event_que(&ev, mouse.read_mode, mouse.mouse_handle));
    if (ev.time != 0) {
        mouse.mouse_event = MouseEvent{ev.fs, ev.time, ev.row, ev.col};
        if (ev.fs != 0)
            mouse.mouse_latched = ev.fs;
    }
    return mouse.mouse_event.buttons;
}

int mouse_click(int button)
{
    if (!have_mouse())
        return 0;
    int result = 0;
    if (mouse.mouse_event.buttons == 0) {
        if (button == 0 && (mouse.mouse_latched & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN)))
            result = 1;
        else if (button == 1 && (mouse.mouse_latched & (MOUSE_BN2_DOWN | MOUSE_MOTION_WITH_BN2_DOWN)))
            result = 2;
        else if (button == 2 && (mouse.mouse_latched & (MOUSE_BN3_DOWN | MOUSE_MOTION_WITH_BN3_DOWN)))
            result = 3;
        mouse.mouse_latched = 0;
    }
    if (!mouse.double_click_check) {
        mouse.double_click = 1;
    } else if (result != 0) {
        // last_click_row is MOUSE_NO_CLICK_ROW before the first click: that one never completes a pair.
        mouse.double_click = (static_cast<uint32_t>(mouse.mouse_event.time - mouse.last_click_time) < DOUBLE_CLICK_MS &&
                        mouse.mouse_event.row == mouse.last_click_row)
                           ? 1
                           : 0;
        mouse.last_click_time = mouse.mouse_event.time;
        mouse.last_click_row = mouse.mouse_event.row;
    } else {
        mouse.double_click = 0;
    }
    return result;
}

int mouse_wait_click()
{
    for (;;) {
        if (keyboard_key_ready())
            return 0;
        if (have_mouse()) {
            uint32_t before = mouse.mouse_event.time;
            int state = mouse_read();
            // Only a fresh press counts, not the state of an event read earlier.
            if (mouse.mouse_event.time != before && state > 0 &&
                (mouse.mouse_event.buttons & (MOUSE_BN1_DOWN | MOUSE_BN2_DOWN | MOUSE_BN3_DOWN)))
                return state;
            if (mouse.mouse_event.time != before)
                continue;
        }
        if (!kbd_wait_input(-1) && !keyboard_key_ready() && mou_queued() == 0)
            return 0; // input has ended for good: answer as for a key
    }
}

int mouse_show()
{
    if (!mouse.pointer_hidden)
        return 0;
    mouse.pointer_hidden = 0;
    if (have_mouse())
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_draw_ptr(mouse.mouse_handle));
    return 1;
}

int mouse_hide()
{
    if (mouse.pointer_hidden)
        return 0;
    mouse.pointer_hidden = 1;
    if (have_mouse())
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_remove_ptr(mouse.mouse_handle));
    return 1;
}

int mouse_hide_on_row(int row)
{
    if (!have_mouse() || mouse.mouse_event.row != row)
        return 0;
    return mouse_hide();
}

void mouse_set_pos(int row, int col)
{
    if (have_mouse())
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_set_ptr_pos(static_cast<int16_t>(row), static_cast<int16_t>(col), mouse.mouse_handle));
}

void mouse_resume()
{
    if (!have_mouse())
        return;
    // An open mouse handle does not refuse this.
    static_cast<void>(mou_flush_que(mouse.mouse_handle));
    // An open mouse handle does not refuse this.
    static_cast<void>(mou_set_ptr_pos(mouse.mouse_event.row, mouse.mouse_event.col, mouse.mouse_handle));
    mouse_show();
}

void mouse_close()
{
    if (!have_mouse())
        return;
    // A mouse that does not close is given up all the same.
    static_cast<void>(mou_close(mouse.mouse_handle));
    mouse.mouse_handle = MOUSE_NO_HANDLE;
}

int mouse_button_down(int buttons)
{
    // The -1 of mouse_read has every bit set and would otherwise pass as button 1.
    if (buttons <= 0)
        return 0;
    if (buttons & MOUSE_B1)
        return 1;
    if (buttons & MOUSE_B2)
        return 2;
    return 0;
}
