// The key-assignment dialog: the 28 key functions in two columns, a bar on the selected
// one, and on Enter the next key as it is actually received is bound to it (or, on the
// first row, unbound); the save question at the end.
#include "screen/dialogs.h"

#include "platform/mou.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/keymap.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <cstdio>
#include <string>

namespace {

constexpr int LINES = KEY_FUNCTION_COUNT / 2;
constexpr int RIGHT_COLUMN = 21;

constexpr char HINT_TEXT[] = "Use <ENTER> ◄─┘ to select correct entry.";

struct KeyDialog {
    Window status;
    Window main;
    Window bar;
    bool bar_open = false;
    int line = 0;
    int side = 0;
    bool changed = false;
};

int function_of(const KeyDialog &d) { return 2 * d.line + d.side; }

// A function's name without its trailing blanks.
std::string name_of(int function)
{
    std::string n(keymap.key_functions[function].name);
    size_t end = n.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : n.substr(0, end + 1);
}

void show_status(KeyDialog &d, uint8_t slot, const std::string &text)
{
    d.status.color = slot;
    win_clear(d.status);
    win_goto(0, 0, d.status);
    win_write(text.c_str(), d.status);
}

// A text with one name in it.
std::string with_name(const char *format, const std::string &name)
{
    char text[MAX_COLS * 4 + 1];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

void draw_bar(KeyDialog &d)
{
    if (function_of(d) == 0)
        d.line = d.side = 0;
    if (d.bar_open)
        win_close(d.bar);
    win_set_rect(d.main.top + d.line, d.main.left + (d.side ? RIGHT_COLUMN : 0), 1, 20, d.bar);
    d.bar_open = win_open(d.bar) == 1;
    if (d.bar_open) {
        std::string text = " ";
        text += scr_fit(keymap.key_functions[function_of(d)].name, KEY_NAME_LEN);
        win_write(text.c_str(), d.bar);
    }
}

bool open_windows(KeyDialog &d)
{
    int h = scr.screen_window.bottom;
    win_define(h, h, 0, scr.cols - 1, 0, 0, BORDER_NONE, d.status);
    d.status.color = d.status.border_color = CLR_BOTTOM_STATUS;
    d.status.write_flags = WF_NO_ADVANCE;
    d.status.restore_on_close = 1;
    win_open(d.status);

    win_define_box((h - 16) / 2, (scr.cols - 1 - 42) / 2, 16, 43, BORDER_SINGLE, d.main);
    d.main.margin_left = d.main.margin_right = 0;
    d.main.title = " Set Keyboard ";
    d.main.color = d.main.border_color = CLR_WINDOWS;
    d.main.restore_on_close = 1;
    d.main.write_flags = WF_NO_ADVANCE;
    if (!win_open(d.main))
        return false;
    for (int k = 0; k < LINES; ++k) {
        win_goto(k, 0, d.main);
        std::string row = " ";
        row += scr_fit(keymap.key_functions[2 * k].name, KEY_NAME_LEN);
        row += "  ";
        row += scr_fit(keymap.key_functions[2 * k + 1].name, KEY_NAME_LEN);
        win_write(row.c_str(), d.main);
    }

    win_define(0, 0, 0, 19, 0, 0, BORDER_NONE, d.bar);
    d.bar.color = d.bar.border_color = menu_bar_slot();
    d.bar.write_flags = WF_NO_ADVANCE;
    d.bar.restore_on_close = 1;
    return true;
}

int keys_bound_to(int function)
{
    int n = 0;
    for (int code = KEYMAP_FIRST; code <= KEYMAP_LAST; ++code)
        if (keymap_function(code) == function)
            ++n;
    return n;
}

// Binds the key `t` to the selected function, or unbinds it on the first row.
void assign(KeyDialog &d, int t)
{
    int f = function_of(d);
    if (t < KEYMAP_FIRST || t > KEYMAP_LAST) {
        // The key map has no entry for it: it can never be bound or unbound.
        scr_beep();
        show_status(d, CLR_BOTTOM_STATUS, HINT_TEXT);
        return;
    }
    int bound = keymap_function(t);
    if (f != 0) {
        if (bound != 0) {
            scr_beep();
            show_status(d, CLR_MESSAGES,
                        with_name("Key already set to \"%s\", [Unset Keystroke] first!",
                                  name_of(bound)));
            return;
        }
        static_cast<void>(keymap_set(t, f)); // The dialog offers only codes the map binds.
        d.changed = true;
        show_status(d, CLR_BOTTOM_STATUS, with_name("\"%s\" successfully set.", name_of(f)));
        return;
    }
    if (bound == 0) {
        // Nothing to unset: no change is claimed.
        scr_beep();
        show_status(d, CLR_BOTTOM_STATUS, HINT_TEXT);
        return;
    }
    if (keys_bound_to(bound) == 1) {
        scr_beep();
        show_status(d, CLR_MESSAGES,
                    with_name("Unsetting only available key for \"%s\".", name_of(bound)));
        return;
    }
    keymap_clear(t);
    d.changed = true;
    show_status(d, CLR_BOTTOM_STATUS, with_name("\"%s\" keystroke unset.", name_of(0)));
}

// Enter on the selection: waits for the key to bind or unbind. Returns false when a mouse
// press cancelled; the press is then left in mouse.mouse_event for pointing.
bool act(KeyDialog &d)
{
    int f = function_of(d);
    show_status(d, CLR_BOTTOM_STATUS,
                with_name(f ? "Press key to set \"%s\"." : "Press key to \"%s\".", name_of(f)));
    int button = 0;
    int t = dialog_input(button);
    if (button != 0) {
        show_status(d, CLR_BOTTOM_STATUS, HINT_TEXT);
        return false;
    }
    assign(d, t);
    return true;
}

enum class Pointed { OUTSIDE, MOVED, SAME };

// A press of the left button at the pointer: the cell under it becomes the selection.
Pointed point(KeyDialog &d)
{
    const Window &w = d.main;
    int row = mouse.mouse_event.row, col = mouse.mouse_event.col;
    if (row < w.top || row > w.bottom || col < w.left || col > w.right) {
        scr_beep();
        return Pointed::OUTSIDE;
    }
    int line = row - w.top;
    int side = col - w.left > (w.right - w.left) / 2 ? 1 : 0;
    if (line == d.line && side == d.side)
        return Pointed::SAME;
    d.line = line;
    d.side = side;
    return Pointed::MOVED;
}

// Moves the selection for a cursor key; false for any other key.
bool move(KeyDialog &d, int key)
{
    switch (key) {
    case KEY_RIGHT:
        if (d.side == 0) {
            d.side = 1;
        } else {
            d.side = 0;
            d.line = (d.line + 1) % LINES;
        }
        return true;
    case KEY_LEFT:
        if (d.side == 1) {
            d.side = 0;
        } else {
            d.side = 1;
            d.line = (d.line + LINES - 1) % LINES;
        }
        return true;
    case KEY_DOWN:
        d.line = (d.line + 1) % LINES;
        return true;
    case KEY_UP:
        d.line = (d.line + LINES - 1) % LINES;
        return true;
    default:
        return false;
    }
}

void run(KeyDialog &d)
{
    show_status(d, CLR_BOTTOM_STATUS,
                "Use ↑↓ to position to correct entry \"<Esc><Esc> to EXIT\".");
    draw_bar(d);
    keyboard_idle_reset();
    mouse_show();
    int previous = 0;
    for (;;) {
        int button = 0;
        int key = dialog_input(button);
        if (button == 2)
            return;
        if (button == 3)
            continue;
        bool pointing = button == 1;
        if (!pointing) {
            if (key == KEY_ESC && previous == KEY_ESC)
                return;
            previous = key;
            show_status(d, CLR_BOTTOM_STATUS, HINT_TEXT);
            if (key == KEY_ENTER) {
                // The key read for the assignment is not the first of two Esc.
                previous = 0;
                pointing = !act(d);
            } else {
                move(d, key);
            }
        }
        // A press that cancelled a capture points at once, as any other press does.
        while (pointing) {
            pointing = false;
            Pointed p = point(d);
            if (p == Pointed::SAME) {
                previous = 0;
                pointing = !act(d);
            }
        }
        draw_bar(d);
    }
}

}  // namespace

int key_dialog()
{
    scr_ensure_init();
    // The main window needs 16 rows and 43 columns.
    if (scr.rows < 16 || scr.cols < 43) {
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Setting keyboard requires larger screen size!");
        return 0;
    }
    // A reset goes back to the stored file; where there is none it is written anew from
    // the keys the dialog started with.
    KeyMap keys_before = keymap.key_map;
    cur_hide();
    mouse_hide();
    KeyDialog d;
    if (open_windows(d))
        run(d);
    if (d.changed && dialog_save_question("Save Key Changes (Yes/No/Reset)?") == 'R') {
        keymap.key_map = keys_before;
        dialog_reload();
    }
    mouse_hide();
    if (d.bar_open)
        win_close(d.bar);
    win_close(d.main);
    win_close(d.status);
    cur_normal();
    // The release of the press that ended the dialog must not act on what lies below.
    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_flush_que(mouse.mouse_handle));
    mouse_show();
    return 0;
}
