// Running a command line as a program: directly for .COM and .EXE names, otherwise through
// the command processor, on the screen the list has handed over.
#include "commands/shell.h"

#include "base/errtext.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/cmdwindow.h"
#include "commands/rowcmd.h"
#include "commands/subst.h"
#include "base/path.h"
#include "fileops/fileops.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "screen/mainmenu.h"
#include "screen/mouse.h"
#include "screen/video.h"

#include <cerrno>
#include <csignal>
#include <cstring>

void shell_prepare_screen()
{
    if (video.vid_handed_over)
        return;
    if (subst.output_screen_state == 0) {
        vid_release(0);
        subst.output_screen_state = OUTPUT_SCREEN_LENT;
    } else {
        vid_release(subst.output_screen_state == 1 ? 1 : 0);
    }
}

int shell_result(const ExecResult &end, bool interrupted)
{
    switch (end.end) {
    case ExecEnd::NOT_STARTED:
        return SHELL_NOT_STARTED;
    case ExecEnd::SIGNALLED:
        // A program that died still failed: never 0.
        if (end.value == SIGINT || interrupted)
            return ERR_USER_INTERRUPT;
        return end.value > 0 ? end.value : SHELL_NOT_STARTED;
    case ExecEnd::EXITED:
        return interrupted ? ERR_USER_INTERRUPT : end.value;
    }
    return SHELL_NOT_STARTED;
}

std::vector<std::string> shell_split_words(const std::string &command)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            size_t close = command.find('\'', i + 1);
            if (close == std::string::npos)
                close = command.size();
            word.append(command, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size() &&
                    std::strchr("\\\"$`", command[i + 1]))
                    ++i;
                word += command[i];
            }
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
        } else {
            word += c;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

namespace {

struct ShellState {
    int last_signal = 0; // the signal that ended the last program shell_run ran
};
ShellState shell;

} // namespace

void shell_reset_state()
{
    shell = ShellState{};
}

int shell_last_signal() { return shell.last_signal; }

int shell_run(const CmdPiece &piece)
{
    shell.last_signal = 0;
    mouse_hide();
    std::vector<std::string> argv;
    if (piece.kind == PieceKind::PROGRAM) {
        argv = piece.words;
    } else {
        if (start_state.comspec.empty())
            return ERR_NO_COMSPEC;
        argv = {start_state.comspec, "-c", piece.text};
    }
    // Ctrl+C while the screen was handed over already answers for this program.
    if (kbd_break_flag())
        return ERR_USER_INTERRUPT;
    ExecResult end = dos_exec_pgm(argv);
    if (end.end == ExecEnd::SIGNALLED)
        shell.last_signal = end.value;
    bool interrupted = kbd_break_flag();
    if (subst.pause_after == 1)
        dos_exec_pause("Press any key to return to MERVO.\n");
    return shell_result(end, interrupted);
}

std::string shell_prompt_first_line(const std::string &prompt_text)
{
    std::string text = prompt_text;
    if (text.compare(0, 7, "PROMPT=") == 0)
        text.erase(0, 7);
    size_t brk = text.find("$_");
    if (brk != std::string::npos)
        text.resize(brk);
    return text;
}

// Puts a "NAME=value" text into the environment; an empty value removes the variable, so
// a prompt the user never had is not left behind as an empty one.
static void put_env_text(const std::string &text)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return;
    std::string name = text.substr(0, eq);
    std::string value = text.substr(eq + 1);
    const char *set = value.empty() ? nullptr : value.c_str();
    static_cast<void>(dos_set_env(name.c_str(), set)); // a prompt left as it was is harmless
}

int shell_interactive()
{
    if (!video.vid_handed_over)
        vid_release(subst.output_screen_state != 0 ? 1 : 0);
    cmd_state.cmd_program_ran = 1;
    if (start_state.comspec.empty())
        return ENOENT;
    put_env_text(start_state.shell_prompt);
    std::string first = shell_prompt_first_line(start_state.shell_prompt);
    dos_print((first + "\n").c_str());
    kbd_clear_break();
    ExecResult end = dos_exec_pgm({start_state.comspec});
    put_env_text(start_state.restore_prompt);
    kbd_clear_break();
    switch (end.end) {
    case ExecEnd::NOT_STARTED:
        return end.value > 0 ? end.value : ENOENT;
    case ExecEnd::SIGNALLED:
        return ERR_USER_INTERRUPT;
    case ExecEnd::EXITED:
        // The status an interactive shell ends with is that of the user's last command,
        // not a failure of the shell.
        return 0;
    }
    return 0;
}

void shell_show_output()
{
    // Leaving the full-screen session shows the terminal's own screen, where the programs
    // wrote; nothing is printed on it, so it shows their output as they left it.
    if (!video.vid_handed_over)
        vid_release(0);
    cmd_state.cmd_program_ran = 1;
    dos_exec_pause(nullptr);
}

// The disk-full prompt's shell: the prompt takes the screen back itself; a run it is part
// of reads the listing again at its end.
static int disk_full_shell()
{
    cmd_state.cmd_listing_stale = 1;
    return shell_interactive();
}

// The shell may have changed any file of the listing: a directory listing is read again
// and shown from the top (the shell's own directory changes stay in the shell).
static int16_t menu_shell(int16_t &close_flag)
{
    static_cast<void>(shell_interactive()); // the menu has no place to show how it ended
    static_cast<void>(vid_resume(0)); // the directory is read again below in any case
    close_flag = 0;
    if (entry_list.mode == LIST_MODE_DIRECTORY && !scan_state.dir_changed) {
        scan_listing(SCAN_SORT);
        return main_menu_code(ListCode::TOP);
    }
    return main_menu_code(ListCode::SYNC);
}

void shell_install()
{
    main_menu_ops.shell = menu_shell;
    fop_ops.shell = disk_full_shell;
}
