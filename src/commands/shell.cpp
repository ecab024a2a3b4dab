// Running a command line as a program: directly for .COM and .EXE names, otherwise through
// the command processor, on the screen the list has handed over.
#include "commands/shell.h"

#include "base/start.h"
#include "commands/subst.h"
#include "base/path.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "screen/mouse.h"
#include "screen/video.h"

#include <csignal>
#include <cstring>

void shell_prepare_screen()
{
    if (vid_handed_over)
        return;
    if (output_screen_state == 0) {
        vid_release(0);
        output_screen_state = -1;
    } else {
        vid_release(output_screen_state == 1 ? 1 : 0);
    }
}

int shell_result(const ExecResult &end, bool interrupted)
{
    switch (end.end) {
    case ExecEnd::NOT_STARTED:
        return -1;
    case ExecEnd::SIGNALLED:
        // A program that died still failed: never 0.
        return end.value == SIGINT || interrupted ? -5 : (end.value > 0 ? end.value : -1);
    case ExecEnd::EXITED:
        return interrupted ? -5 : end.value;
    }
    return -1;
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

static bool direct_start(const std::string &command)
{
    std::vector<std::string> words = shell_split_words(command);
    if (words.empty())
        return false;
    const std::string &first = words[0];
    size_t dot = first.rfind('.');
    if (dot == std::string::npos || first.find('/', dot) != std::string::npos)
        return false;
    std::string ext = first.substr(dot + 1);
    return text_icmp(ext.c_str(), "COM") == 0 || text_icmp(ext.c_str(), "EXE") == 0;
}

int shell_run(const std::string &command)
{
    mouse_hide();
    std::vector<std::string> argv;
    if (direct_start(command)) {
        argv = shell_split_words(command);
        if (argv.size() > 30)
            argv.resize(30);
    } else {
        if (start_state.comspec.empty())
            return -13;
        argv = {utf8_from_cp437(start_state.comspec), "-c", command};
    }
    // Ctrl+C while the screen was handed over already answers for this program.
    if (kbd_break_flag())
        return -5;
    ExecResult end = dos_exec_pgm(argv);
    bool interrupted = kbd_break_flag();
    if (pause_after == 1)
        dos_exec_pause("Press any key to return to MERVO.\n");
    return shell_result(end, interrupted);
}
