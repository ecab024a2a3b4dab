// What the video services share with their two back ends (the terminal renderer and the
// headless screen); nothing above the platform layer includes this.
#pragma once

#include "platform/vio.h"

#include <cstdint>

// Sets the screen to rows x cols blank cells (blank, attribute 07h), the cursor to the top
// left and visible, and selects the back end: the terminal renderer or memory only.
void vio_reset_screen(int rows, int cols, bool terminal);

// Number of bells rung since the last reset (the headless screen counts them).
uint32_t vio_beep_count();

// The headless screen may show the overscan colour, so that both looks can be tested; the
// terminal never does.
void vio_set_overscan_shown(bool shown);
