// The mapping of a session request onto the host: which window it gets and the words that
// are started. The scripts given to the shells are fixed texts; the program and its
// arguments are always separate words after them, so no name is parsed by a shell.
#include "platform/session.h"

namespace {

// Runs "$@" (the program and its words) and keeps the window until Enter is pressed.
constexpr const char *KEEP_OPEN =
    "\"$@\"; status=$?; printf '\\n[ended with %d] Press Enter to close. ' \"$status\"; read -r _";

// The words that run the program itself, through the processor for a batch file.
std::vector<std::string> program_words(const SessionRequest &r, const std::string &program_host,
                                       const std::string &comspec)
{
    std::vector<std::string> argv;
    if (r.batch) {
        // $0 is the processor, $1 the program: a file found is read as a script by the
        // processor, a word not found is run as a command; with K the processor stays.
        const char *script = r.found ? (r.keep_processor ? "\"$0\" \"$@\"; exec \"$0\""
                                                         : "exec \"$0\" \"$@\"")
                                     : (r.keep_processor ? "\"$@\"; exec \"$0\"" : "exec \"$@\"");
        argv = {comspec, "-c", script, comspec};
    }
    argv.push_back(program_host);
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    return argv;
}

} // namespace

SessionPlan session_plan(const SessionRequest &r, const std::string &program_host,
                         const SessionHost &host)
{
    std::vector<std::string> inner = program_words(r, program_host, host.comspec);
    bool invisible = (r.pgm_control & SSF_CONTROL_INVISIBLE) != 0;
    if (invisible || (!host.tmux && !(host.graphical && !host.terminal.empty())))
        return {SessionTarget::DETACHED, inner};

    if (r.pgm_control & SSF_CONTROL_NOAUTOCLOSE) {
        std::vector<std::string> kept = {"/bin/sh", "-c", KEEP_OPEN, "sh"};
        kept.insert(kept.end(), inner.begin(), inner.end());
        inner = std::move(kept);
    }
    std::vector<std::string> argv;
    SessionTarget target;
    if (host.tmux) {
        target = SessionTarget::TMUX_WINDOW;
        argv = {"tmux", "new-window"};
        if (r.fg_bg == 1 || (r.pgm_control & SSF_CONTROL_MINIMIZE))
            argv.push_back("-d");
        if (!r.pgm_title.empty()) {
            argv.push_back("-n");
            argv.push_back(r.pgm_title);
        }
        // The server's own directory is not ours: the window starts where the list is.
        if (!host.cwd.empty()) {
            argv.push_back("-c");
            argv.push_back(host.cwd);
        }
        argv.push_back("--");
    } else {
        target = SessionTarget::TERMINAL_WINDOW;
        argv = {host.terminal};
        if (!r.pgm_title.empty()) {
            argv.push_back("-T");
            argv.push_back(r.pgm_title);
        }
        argv.push_back("-e");
    }
    argv.insert(argv.end(), inner.begin(), inner.end());
    return {target, argv};
}
