// The colour dialog: the nine colour roles with their attributes in hexadecimal, each
// name shown in the colour it describes, a grid of sample attributes, and the save
// question at the end.
#include "screen/dialogs.h"

#include "platform/mou.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>

DialogState dialog_state;

void dialog_reset_state()
{
    dialog_state = DialogState{};
}

namespace {

constexpr char HELP_TEXT[] = "Use ↑↓ to position; (+/-) to change colors; <ESC> to EXIT";

struct ColorDialog {
    Window help;
    Window colors;
    Window grid;
    bool grid_open = false;
    int row = 0;    // the role being edited
    int digit = 1;  // 1 background digit, 2 foreground digit
    int column = 1; // the column of color_state.color_defaults in use: 0 monochrome, 1 colour
};

// The border role previews its colour only where the screen shows the overscan colour;
// elsewhere nothing on the screen takes it, and its name keeps the window colour.
bool previews(int row)
{
    return color_roles[row].slot != CLR_SCREEN_BORDER || vio_overscan_shown();
}

void draw_role(ColorDialog &d, int row)
{
    Window &w = d.colors;
    uint8_t slot = color_roles[row].slot;
    uint16_t flags = w.write_flags;
    w.write_flags = WF_NO_PAD;
    win_goto(row, 0, w);
    win_printf(w, " %02X ", color_attr(slot));
    win_goto(row, 4, w);
    win_write(color_roles[row].name, w);
    w.write_flags = flags;
    win_goto(row, 4, w);
    win_set_attr(previews(row) ? slot : CLR_WINDOWS, REGION_ROW_REST, w);
    win_goto_show(d.row, d.digit, w);
}

// Eight rows of sixteen attributes, each written in itself.
void draw_grid(ColorDialog &d)
{
    if (!d.grid_open)
        return;
    Window &w = d.grid;
    uint8_t color = w.color;
    w.color = CLR_SAMPLE;
    for (int k = 0; k < 8; ++k) {
        win_goto(k, 0, w);
        for (int j = 0; j < 16; ++j) {
            int a = (8 * dialog_state.color_grid_page + k) * 16 + j;
            color_state.color_table.slot[CLR_SAMPLE] = static_cast<uint8_t>(a);
            win_printf(w, " %02X", a);
        }
    }
    w.color = color;
    win_goto_show(d.row, d.digit, d.colors);
}

void flip_grid(ColorDialog &d)
{
    dialog_state.color_grid_page = dialog_state.color_grid_page ? 0 : 1;
    draw_grid(d);
}

void open_windows(ColorDialog &d)
{
    int h = scr.screen_window.bottom;
    win_define(h, h, 0, scr.cols - 1, 0, 0, BORDER_NONE, d.help);
    d.help.color = d.help.border_color = CLR_BOTTOM_STATUS;
    d.help.write_flags = WF_NO_ADVANCE;
    d.help.restore_on_close = 1;
    if (win_open(d.help))
        win_write(HELP_TEXT, d.help);

    int top = std::min(h / 2 - 2, h / 4 + h / 2 - 7);
    win_define_box(top, (scr.cols - 1 - 23) / 2, 11, 24, BORDER_SINGLE, d.colors);
    d.colors.margin_left = d.colors.margin_right = 0;
    d.colors.title = " Screen Colors ";
    d.colors.color = d.colors.border_color = CLR_WINDOWS;
    d.colors.restore_on_close = 1;

    int grid_top = h / 4 > 5 ? h / 4 - 6 : 0;
    win_define_box(grid_top, (scr.cols - 1 - 49) / 2, 10, 50, BORDER_SINGLE, d.grid);
    d.grid.margin_left = d.grid.margin_right = 0;
    d.grid.color = d.grid.border_color = CLR_WINDOWS;
    d.grid.write_flags = WF_NO_PAD;
    d.grid.restore_on_close = 1;
    // The grid is shown only where the two windows do not overlap and it fits across.
    if (top > grid_top + 10 - 1 && scr.cols >= 50)
        d.grid_open = win_open(d.grid) == 1;
    draw_grid(d);

    win_open(d.colors);
    cur_set_shape(1);
    scr_set_border_color(color_attr(CLR_SCREEN_BORDER));
    for (int r = COLOR_ROLE_COUNT - 1; r >= 0; --r)
        draw_role(d, r);
}

uint8_t with_nibble(uint8_t attr, int digit, int value)
{
    return digit == 1 ? static_cast<uint8_t>((value << 4) | (attr & 0x0F))
                      : static_cast<uint8_t>((attr & 0xF0) | value);
}

// What hex_value gives for a key that is no hexadecimal digit.
constexpr int NOT_HEX = -1;

int hex_value(int key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= 'A' && key <= 'F')
        return key - 'A' + 10;
    if (key >= 'a' && key <= 'f')
        return key - 'a' + 10;
    return NOT_HEX;
}

// Acts on one key. Returns false for Esc (the loop ends).
bool take_key(ColorDialog &d, int key)
{
    uint8_t slot = color_roles[d.row].slot;
    uint8_t &attr = color_state.color_table.slot[slot];
    switch (key) {
    case '+':
    case '-': {
        int step = slot == CLR_SCREEN_BORDER || d.digit == 2 ? 1 : 16;
        attr = static_cast<uint8_t>(key == '+' ? attr + step : attr - step);
        break;
    }
    case KEY_PGUP:
    case KEY_PGDN:
        flip_grid(d);
        return true;
    case KEY_DOWN:
        d.row = d.row == COLOR_ROLE_COUNT - 1 ? 0 : d.row + 1;
        break;
    case KEY_UP:
        d.row = d.row == 0 ? COLOR_ROLE_COUNT - 1 : d.row - 1;
        break;
    case KEY_RIGHT:
        d.digit = 2;
        break;
    case KEY_LEFT:
        d.digit = 1;
        break;
    case KEY_ESC:
        return false;
    default: {
        int v = hex_value(key);
        if (v < 0)
            return true;
        attr = with_nibble(attr, d.digit, v);
        d.digit = d.digit == 1 ? 2 : 1;
        break;
    }
    }
    // The border colour has four bits only.
    if (slot == CLR_SCREEN_BORDER)
        attr &= 0x0F;
    color_state.color_defaults.pair[slot][d.column] = attr;
    // Every row, as the window colour of the digits may be the one that changed.
    for (int r = COLOR_ROLE_COUNT - 1; r >= 0; --r)
        draw_role(d, r);
    if (d.row == 0)
        scr_set_border_color(color_attr(CLR_SCREEN_BORDER));
    return true;
}

bool changed_since(const uint8_t before[COLOR_ROLE_COUNT])
{
    for (int r = 0; r < COLOR_ROLE_COUNT; ++r)
        if (color_attr(color_roles[r].slot) != before[r])
            return true;
    return false;
}

}  // namespace

int color_dialog()
{
    scr_ensure_init();
    // The colour window needs 11 rows above the help line and 24 columns.
    if (scr.rows < 12 || scr.cols < 24) {
        scr_beep();
        return 0;
    }
    uint8_t before[COLOR_ROLE_COUNT];
    for (int r = 0; r < COLOR_ROLE_COUNT; ++r)
        before[r] = color_attr(color_roles[r].slot);
    // A reset goes back to the stored file; where there is none it is written anew from
    // the colours the dialog started with, not from the edits.
    ColorDefaults defaults_before = color_state.color_defaults;
    mouse_hide();

    ColorDialog d;
    d.column = scr.color_display ? 1 : 0;
    open_windows(d);

    keyboard_idle_reset();
    for (;;) {
        int button = 0;
        int key = dialog_input(button);
        if (button == 1) {
            flip_grid(d);
            continue;
        }
        if (button == 2)
            key = KEY_ESC;
        if (button == 0 && !take_key(d, key))
            break;
    }

    win_close(d.help);
    int result = 0;
    if (changed_since(before)) {
        switch (dialog_save_question("Save Colors (Yes/No/Reset)?")) {
        case 'R':
            color_state.color_defaults = defaults_before;
            color_load(d.column);
            dialog_reload();
            break;
        default:
            // Saved or not, the edits in color_state.color_defaults hold for the rest of the run.
            color_load(d.column);
            break;
        }
        result = 1;
    } else {
        cur_normal();
    }
    win_close(d.colors);
    if (d.grid_open)
        win_close(d.grid);
    win_show_cursor(scr.screen_window);
    // The release of the press that ended the dialog must not act on what lies below.
    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_flush_que(mouse.mouse_handle));
    mouse_show();
    return result;
}
