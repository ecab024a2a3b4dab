// The terminal's side of the mouse: the xterm reporting modes, recorded with the terminal
// so that they are switched off whenever the screen is handed to another program.
#include "platform/posix/mou_term.h"

#include "platform/posix/tty.h"

#include <cstdlib>
#include <cstring>

namespace {

// Switches every mouse mode off, the SGR coordinates last.
constexpr const char *MOUSE_MODES_OFF = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr const char *MOUSE_MODES_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char *MOUSE_MODES_MOTION = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";

void send(const char *s) { tty_write(s, std::strlen(s)); }

} // namespace

bool mou_term_available()
{
    // The Linux console sends no mouse reports (gpm is not spoken here).
    const char *term = std::getenv("TERM");
    return tty_is_open() && term && std::strncmp(term, "linux", 5) != 0;
}

void mou_term_report(bool motion)
{
    if (!tty_is_open())
        return;
    const char *on = motion ? MOUSE_MODES_MOTION : MOUSE_MODES_ON;
    tty_set_modes(TTY_MODE_MOUSE, on, MOUSE_MODES_OFF);
    send(MOUSE_MODES_OFF);
    send(on);
    tty_flush();
}

void mou_term_off()
{
    if (!tty_is_open())
        return;
    send(MOUSE_MODES_OFF);
    tty_flush();
    tty_set_modes(TTY_MODE_MOUSE, "", "");
}
