// The text and drive-letter prompts.
#include "screen/prompt.h"

#include "screen/color.h"
#include "screen/editline.h"
#include "screen/menu.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"

// Both prompts open a bordered window held in a local variable, run edit_line in it and close it
// before returning edit_line's key, by which the caller tells Esc from an answer. scr_ensure_init
// comes first because the window's position is computed from the screen size.
int ask_text(const char *prompt, const char *title, char *buffer)
{
    scr_ensure_init();
    Window w = {};
    win_define_box(scr.screen_window.bottom / 2, (scr.cols - 1 - 74) / 2, 7, 75, BORDER_SINGLE, w);
    w.margin_left = w.margin_right = 0;
    w.title = title && *title ? title : nullptr;
    w.color = w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
    int opened = win_open(w);
    if (opened)
        win_write_at(1, -1, w, prompt);
    int key = edit_line(3, 2, ASK_TEXT_MAX, menu_bar_slot(), 0, ASK_TEXT_MAX, buffer, w);
    win_close(w);
    return key;
}

int ask_drive(char &letter)
{
    scr_ensure_init();
    mouse_hide();
    Window w = {};
    // On 80 columns the left edge is (79 - 23) / 2 = 28, which leaves 28 columns free on either
    // side.
    win_define_box((scr.screen_window.bottom - 7) / 2, (scr.cols - 1 - 23) / 2, 7, 24, BORDER_SINGLE,
                   w);
    w.title = " Change Drive ";
    w.color = w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
    if (win_open(w))
        win_write_at(1, -1, w, "Enter drive letter:");
    char field[2] = {0, 0};
    letter = 0;
    int key = edit_line(3, 9, 1, menu_bar_slot(), 0, 1, field, w);
    // After Esc, or with a blank or nothing typed, letter stays 0.
    if (key != 27 && field[0] != ' ')
        letter = field[0];
    win_close(w);
    mouse_show();
    return key;
}
