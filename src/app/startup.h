// The start-up sequence (the L steps of the entry interleaved with the screen, the
// configuration file, the profile, the video mode, the label line and the mouse), the
// logo screen, the title line and the hand-back of the screen at the end.
#pragma once

#include "filelist/layout.h"
#include "platform/vio.h"

#include <cstdint>

// The screen state found at start and given back at the end.
struct SavedScreen {
    uint16_t cursor_row, cursor_col;
    uint8_t attribute;      // of the cell under the cursor, 7 when it reads as 0
    VioState intensity;     // the VIO intensity state
    VioModeInfo mode;       // the start mode: rows, columns, resolutions
};
// The start-up's state: the screen to give back and the title line of *LOGO OFF.
struct StartupState {
    SavedScreen saved_screen = {};
    char title_line[LIST_ROW_BYTES] = {};
};
extern StartupState startup;

// Forgets the saved screen and the title line.
void startup_reset_state();

// The fatal message when there is no terminal to run on.
inline constexpr const char *FATAL_TERMINAL = "\nFATAL ERROR : No terminal to run on!\n";

// Shows the logo screen and waits for one key; the screen is restored afterwards.
void startup_logo();
// Draws the logo screen only (the first half of startup_logo; tests look at it).
void startup_logo_draw();

// Composes the title line from the banner into the bottom line (for *LOGO OFF): the
// first banner lines (at most three) that fit the width, centred, each followed by a
// blank. Returns the text (at most 132 characters).
const char *startup_title_line(int width);

// Gives the screen back: with `restore_start` the start mode when it was changed; clears
// the screen, resets the cursor and the intensity state, closes the mouse and releases
// the terminal.
void app_screen_release(int restore_start);
