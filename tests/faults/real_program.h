// The real program (the build this test binary belongs to) in a pseudo-terminal, on the
// temporary drive C: with a profile of comments only, for faults that only the real back
// end shows: bytes on the terminal, hang-ups, files left behind.
#pragma once

#include "support/pty_session.h"
#include "support/temp_drive.h"

#include <string>

class RealProgramTest : public TempDriveTest {
protected:
    void SetUp() override;

    // Starts the program in C:'s root, leaves the logo with a key and waits for the list.
    // False (the test has failed) when the list never shows.
    bool start_to_list(PtySession &s);
    // Esc at the root, then Enter on Exit; true when the program ended with exit code 0.
    bool leave(PtySession &s);

    std::string exe;
    std::string home;  // holds mervo/MERVO.PRO; mapped as drive H:
};

// Texts the program writes at the moments the tests wait for.
inline const std::string LOGO_WAIT_TEXT = "Press any key to continue";
inline const std::string CURSOR_SHOWN_SEQ = "\x1b[?25h";
inline const std::string MENU_CORNER_GLYPH = "\xe2\x94\x98";

// The first part of `out` that a terminal would take as anything but a glyph or one of the
// renderer's own control sequences (CSI, complete, with plain parameters): a C0 or C1
// control, DEL, an escape that starts anything else, or bytes that are not UTF-8. Empty
// when there is none; otherwise the offset and the bytes around it.
std::string first_raw_control(const std::string &out);

// The total of the last status line written ("n OF total"), -1 when none was.
long last_status_total(const std::string &out);
