// Programs started in a session of their own (DosStartSession): the request record, how it
// maps onto the host (a tmux window, a terminal window, or a detached process) and the
// start itself, which never waits for the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PgmControl bits.
constexpr uint16_t SSF_CONTROL_INVISIBLE = 0x0001;
constexpr uint16_t SSF_CONTROL_MAXIMIZE = 0x0002;
constexpr uint16_t SSF_CONTROL_MINIMIZE = 0x0004;
constexpr uint16_t SSF_CONTROL_NOAUTOCLOSE = 0x0008;

// The start request: the fields of STARTDATA that carry meaning, plus the program and its
// arguments as words, so no host shell ever re-splits them.
struct SessionRequest {
    uint16_t fg_bg = 0;          // 0 foreground, 1 background
    uint16_t trace_opt = 0;
    std::string pgm_title;       // at most 31 characters
    std::string pgm_name;        // the program's full path, or "CMD.EXE" for a batch file
    std::string pgm_inputs;      // the argument text, each word followed by a blank
    uint16_t inherit_opt = 0;
    uint16_t session_type = 0;   // 0 default, 1 full screen, 2 window, 3 PM
    std::string icon_file;       // empty when there is none
    uint16_t pgm_control = 0;    // SSF_CONTROL_* bits

    std::string program;         // internal path of the program found, or the word as typed
    bool found = true;           // false: `program` is a word for the command processor
    bool batch = false;          // run through the command processor
    bool keep_processor = false; // the processor stays after the program (option K)
    std::vector<std::string> args;
};

// Where a start goes on this host.
enum class SessionTarget { TMUX_WINDOW, TERMINAL_WINDOW, DETACHED };

// What the host offers: inside tmux, a graphical session with a terminal emulator (its
// command, found), the command processor and the current directory (host paths).
struct SessionHost {
    bool tmux = false;
    bool graphical = false;
    std::string terminal;  // empty: none found
    std::string comspec;
    std::string cwd;
};

struct SessionPlan {
    SessionTarget target;
    std::vector<std::string> argv; // what is started, detached from the session
};

// Maps a request onto the host: invisible programs and hosts without windows get a
// detached process; otherwise a tmux window (detached for background and minimized) or a
// terminal window, titled, kept open afterwards when asked. `program_host` is the program's
// host path (or the word itself when it was not found). Pure: nothing is started.
SessionPlan session_plan(const SessionRequest &request, const std::string &program_host,
                         const SessionHost &host);

// Starts the request as the host allows (session_plan on the real environment). Returns 0,
// or the C library's error number when it could not be started (the program of the plan
// not found, no process); never waits for the program.
[[nodiscard]] int dos_start_session(const SessionRequest &request);
