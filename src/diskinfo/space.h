// The space utilization window: the file-system type, the volume label and the space of
// the listed drive in bytes and allocation units.
#pragma once

#include "screen/window.h"

#include <cstdint>

// Shows the window for the current drive of the list and waits for a key or a click (the
// key is left for the menu that opened the window). Returns 27, so the menu stays open.
[[nodiscard]] int16_t disk_info_window();

// Writes the window's text for `drive` (0 = A) into the open window `w`: the file-system
// type, the label, and the space figures, or a line saying the drive is not ready when its
// space cannot be read.
void disk_info_write(int drive, Window &w);

// Defines (does not open) the window for `drive` (0 = A): rows 1 to 13 (0 to 13 on a 12-row
// screen), right edge at column 76, 46 columns inside or wider when a figure or the type
// name needs it, colours CLR_WINDOWS, the screen under it restored on close.
void disk_info_define(int drive, Window &w);

// Installs the space window in the main menu.
void disk_install_menu();

// The space window keeps nothing between openings: its folder's reset has nothing to do.
inline void diskinfo_reset_state() {}
