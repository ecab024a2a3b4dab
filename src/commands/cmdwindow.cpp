// The command window: the top three rows hold a bordered one-line prompt, the rows below
// are lent to each program it runs, and a ring of the lines entered is paged through with
// Page Up and Page Down.
#include "commands/cmdwindow.h"

#include "base/path.h"
#include "commands/cmdrun.h"
#include "commands/cmdtable.h"
#include "base/errtext.h"
#include "commands/rowcmd.h"
#include "commands/shell.h"
#include "commands/subst.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/seams.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/video.h"
#include "screen/window.h"

#include <cstdio>
#include <cstring>


void cmd_history_clear(CmdHistory &h)
{
    for (auto &s : h.slot)
        s.reset();
    h.current = 0;
}

void cmd_history_store(CmdHistory &h, const std::string &line)
{
    if (line.empty())
        return;
    if (h.slot[h.current] && *h.slot[h.current] == line)
        return;
    for (int step = 1; step <= CMD_HISTORY_SLOTS; ++step) {
        int i = (h.current + step) % CMD_HISTORY_SLOTS;
        if (!h.slot[i]) {
            h.slot[i] = line;
            h.current = i;
            return;
        }
    }
    h.slot[h.current] = line;
}

const std::string *cmd_history_step(CmdHistory &h, int direction)
{
    for (int step = 1; step <= CMD_HISTORY_SLOTS; ++step) {
        int i = ((h.current + direction * step) % CMD_HISTORY_SLOTS + CMD_HISTORY_SLOTS) %
                CMD_HISTORY_SLOTS;
        if (h.slot[i]) {
            h.current = i;
            return &*h.slot[i];
        }
    }
    return nullptr;
}

std::optional<std::string> cmd_window_initial_line(const char *file_name)
{
    std::string name = file_name ? name_of(file_name) : "";
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = name.substr(dot + 1, 3);
    if (ext.size() < 3 || (utext_icmp(ext.c_str(), "COM") != 0 && utext_icmp(ext.c_str(), "EXE") != 0 &&
                           utext_icmp(ext.c_str(), "CMD") != 0))
        return std::string();
    std::string line = name.substr(0, dot) + " ";
    if (line.size() > static_cast<size_t>(CMD_WINDOW_LINE_MAX))
        return std::nullopt;
    return line;
}

namespace {

// An attribute without its blink bit, as the window's scratch colours take it.
uint8_t without_blink(uint8_t attr) { return attr > 128 ? static_cast<uint8_t>(attr - 128) : attr; }

// The prompt: the current directory and ">", cut from the left so a field of at least a
// quarter of the line is left.
std::string prompt_text(int width)
{
    char dir[PATH_BUF];
    std::string prompt = path_cur_dir(0, dir) == 0 ? std::string(dir) + ">" : ">";
    int most = width - width / 4 > 1 ? width - width / 4 : 1;
    // Columns, not bytes: whole characters leave from the left.
    while (!prompt.empty() && utext_width(prompt) > most) {
        uint32_t cp = 0;
        prompt.erase(0, utext_next(prompt.data(), prompt.size(), &cp));
    }
    return prompt;
}

bool printable(int key) { return key >= ' ' && key < 256; }

struct CmdWindow {
    Window frame{};
    Window output{};
    int output_top = 3;
    int last_row = 0;
};

void show_prompt(CmdWindow &cw, std::string &prompt)
{
    int width = cw.frame.right - cw.frame.left + 1;
    prompt = prompt_text(width);
    win_goto(0, 0, cw.frame);
    win_write_line(width, cw.frame, prompt.c_str());
}

// Blanks the output area on the terminal too (what a program wrote there is not in the
// screen buffer) and puts the cursor at its top.
void blank_output(CmdWindow &cw)
{
    if (cw.output_top > cw.last_row)
        return;
    win_clear(cw.output);
    vio_forget_rows(cw.output_top, cw.last_row);
    uint16_t top = static_cast<uint16_t>(cw.output_top);
    static_cast<void>(vio_set_cur_pos(top, 0)); // a row of the screen is always a place
}

void show_refusal(CmdWindow &cw, int code)
{
    blank_output(cw);
    if (cw.output_top > cw.last_row)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "*rc=%d %s", code, err_text(code) ? err_text(code) : "");
    win_write_at(0, 0, cw.output, text);
}

void run_line(CmdWindow &cw, const std::string &line)
{
    blank_output(cw);
    // The drive and directory change runs here; anything else (COPY and the other
    // built-ins too) goes to the command processor as typed.
    CmdPiece piece = cmd_classify(line, SubstTarget::BUILTIN);
    bool own = piece.kind == PieceKind::DRIVE || piece.kind == PieceKind::CHDIR;
    if (own && cmd_run_own(piece) == 0)
        return;
    // A failed change goes to the processor too, which tells why.
    if (piece.kind != PieceKind::PROGRAM && piece.kind != PieceKind::SHELL)
        piece = cmd_classify(line, SubstTarget::SHELL);
    cmd_state.cmd_program_ran = 1;
    cmd_state.cmd_listing_stale = 1;
    kbd_clear_break();
    vio_lend(cw.output_top);
    static_cast<void>(shell_run(piece)); // the window shows its output, not its status
    vio_reclaim();
    kbd_clear_break();
}

} // namespace

int cmd_window(const char *file_name)
{
    std::optional<std::string> initial = cmd_window_initial_line(file_name);
    if (!initial)
        return ERR_COMMAND_TOO_LARGE;
    scr_ensure_init();
    CmdWindow cw;
    cw.last_row = scr.rows - 1;
    int right = scr.cols - 1;

    Window whole{};
    win_define(0, cw.last_row, 0, right, 0, 0, BORDER_NONE, whole);
    win_save(whole);
    subst.output_screen_state = 1;
    subst.pause_after = 0;
    color_state.color_table.slot[CLR_SCRATCH_STATUS] = without_blink(color_state.color_table.slot[CLR_TOP_STATUS]);
    color_state.color_table.slot[CLR_SCRATCH_REVERSE] = without_blink(color_state.color_table.slot[CLR_REVERSE]);

    win_define(0, 2, 0, right, 1, 1, BORDER_SINGLE, cw.frame);
    cw.frame.color = CLR_SCRATCH_STATUS;
    cw.frame.border_color = CLR_SCRATCH_STATUS;
    cw.frame.title = " OS/2 Commands ";
    win_open(cw.frame);
    // The hint goes into the top border line, which is outside the client area.
    win_set_client_mode(0, cw.frame);
    const char *esc_text = " Press ESC to return to MERVO ";
    int esc_col = cw.frame.right - 32 - cw.frame.left;
    // Written in its own width: a plain write pads to the right edge and would blank the
    // rest of the border with its corner.
    if (esc_col >= 0) {
        win_goto(0, esc_col, cw.frame);
        win_write_line(utext_width(esc_text), cw.frame, esc_text);
    }
    win_set_client_mode(1, cw.frame);
    win_define(cw.output_top, cw.last_row, 0, right, 0, 0, BORDER_NONE, cw.output);
    cw.output.color = CLR_DEFAULT;
    blank_output(cw);

    std::string prompt;
    show_prompt(cw, prompt);
    CmdHistory history;
    cmd_history_clear(history);

    char buffer[CMD_WINDOW_LINE_MAX + 2];
    auto set_line = [&](const std::string &text, bool mark_end) {
        std::memset(buffer, ' ', sizeof buffer);
        std::memcpy(buffer, text.data(), text.size());
        if (mark_end && text.size() < static_cast<size_t>(CMD_WINDOW_LINE_MAX))
            buffer[text.size()] = 0x01;
        buffer[CMD_WINDOW_LINE_MAX] = '\0';
    };
    set_line(*initial, !initial->empty());
    for (;;) {
        int prompt_cols = utext_width(prompt);
        int width = cw.frame.right - cw.frame.left + 1 - prompt_cols;
        static_cast<void>(seam_wait_point(WaitPoint::CMD_WINDOW)); // Only a list wait ends on it.
        int key = edit_line(0, prompt_cols, width > 1 ? width : 1,
                                CLR_SCRATCH_REVERSE, EF_NO_BRACKETS, CMD_WINDOW_LINE_MAX, buffer,
                                cw.frame);
        std::string line(buffer, strnlen(buffer, CMD_WINDOW_LINE_MAX));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (key == KEY_ESC)
            break;
        if (key == KEY_ENTER) {
            cmd_history_store(history, line);
            if (!line.empty())
                run_line(cw, line);
            show_prompt(cw, prompt);
            set_line("", false);
        } else if (key == KEY_PGDN || key == KEY_PGUP) {
            if (const std::string *h = cmd_history_step(history, key == KEY_PGDN ? 1 : -1))
                set_line(*h, true);
            else
                set_line(line, true);
        } else if (printable(key)) {
            // The field is full. More characters waiting (a paste) would be cut off: the
            // line is refused whole rather than run shortened, and the rest of the paste,
            // with an Enter that ends it, is dropped.
            if (printable(keyboard_peek())) {
                while (printable(keyboard_peek()))
                    keyboard_get();
                if (keyboard_peek() == KEY_ENTER)
                    keyboard_get();
                show_refusal(cw, ERR_COMMAND_TOO_LARGE);
                set_line("", false);
            } else {
                set_line(line, true);
            }
        } else {
            set_line(line, true);
        }
    }

    win_close(cw.frame);
    int flags = vid_resume(CMD_NEXT_ROW);
    if (!(flags & VID_SIZE_CHANGED))
        win_restore(whole);
    return flags;
}
