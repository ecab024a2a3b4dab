// The function-key list window.
#include "commands/pfshow.h"

#include "commands/pfkeys.h"
#include "screen/listcode.h"
#include "platform/seams.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <cstdio>
#include <string>
#include <vector>


namespace {

constexpr uint16_t BUTTON_1 = 0x04 | 0x02;
constexpr uint16_t BUTTON_2 = 0x10 | 0x08;

const char *state_name(int slot)
{
    return slot <= 12 ? "Normal" : slot <= 24 ? "Shift" : slot <= 36 ? "Ctrl" : "Alt";
}

// The lines of the list: one per defined key, and one more for each further `width`
// columns of a long definition (a character is never split between two lines).
std::vector<std::string> table_lines(int mode, int width)
{
    std::vector<std::string> lines;
    for (int slot = 1; slot <= PF_SLOTS; ++slot) {
        const PfKeySlot *s = pf_slot(mode, slot);
        if (!s)
            continue;
        const std::string &text = s->text;
        char head[32];
        std::snprintf(head, sizeof head, "%-6.6s F%-2d  ", state_name(slot), (slot - 1) % 12 + 1);
        std::string line = std::string(head) + pf_label_cell(s->label) + "   ";
        size_t at = 0;
        do {
            size_t n = utext_fit(text.data() + at, text.size() - at, width);
            if (n == 0 && at < text.size()) // a double-width character in a one-column rest
                n = utext_offset_of(text.data() + at, text.size() - at, 1);
            line += text.substr(at, n);
            lines.push_back(std::move(line));
            line = std::string(18, ' ');
            at += n;
        } while (at < text.size());
    }
    return lines;
}

void write_row(Window &w, int row, int width, const std::string &text)
{
    win_goto(row, 0, w);
    win_write_line(width, w, text.c_str());
}

void write_header(Window &w, int width)
{
    win_clear(w);
    write_row(w, 0, width, "State  Key  Abbr.                 Function Key Definition");
    std::string rule;
    for (int i = 0; i < width; ++i)
        rule += "\u2500"; // ─
    write_row(w, 1, width, rule);
}

// Waits for a key or a button press. Returns false for Esc or the second button.
bool wait_go_on()
{
    static_cast<void>(seam_wait_point(WaitPoint::PF_PAGE)); // Only a list wait ends on it.
    int state = mouse_wait_click();
    if (state == 0)
        return keyboard_get() != KEY_ESC;
    return !(state & BUTTON_2) || (state & BUTTON_1);
}

}  // namespace

ListCode pf_show_table(int mode, int top_row)
{
    scr_ensure_init();
    cur_hide();
    int hidden = mouse_hide();
    int screen_right = scr.screen_window.right, screen_left = scr.screen_window.left;
    int left = (screen_right - screen_left - 77) / 2;
    if (left < 0)
        left = 0;
    Window w{};
    win_define(top_row, scr.screen_window.bottom, left, left + 77, 0, 0, BORDER_SINGLE, w);
    w.color = CLR_WINDOWS;
    w.border_color = CLR_WINDOWS;
    w.title = " Function Key Definitions ";
    w.restore_on_close = 1;
    if (win_open(w)) {
        win_set_client_mode(1, w);
        int width = w.right - w.left + 1;
        int rows = w.bottom - w.top + 1;
        if (rows > 2) {
            // The state, key and label columns take 18: the text gets the rest, so a long
            // definition continues on the next line instead of running past the border.
            std::vector<std::string> lines = table_lines(mode, width - 18);
            write_header(w, width);
            int row = 2;
            bool open = true;
            for (const std::string &line : lines) {
                if (row >= rows) {
                    if (!wait_go_on()) {
                        open = false;
                        break;
                    }
                    write_header(w, width);
                    row = 2;
                }
                write_row(w, row++, width, line);
            }
            if (open)
                wait_go_on();
        }
        win_close(w);
    }
    cur_normal();
    if (hidden)
        mouse_show();
    return ListCode::TOP;
}
