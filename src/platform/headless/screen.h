// The headless screen: the video services on an in-memory screen of any size, with no
// terminal, and a text dump of it for golden-file tests.
#pragma once

#include <cstdint>
#include <string>

// Selects the in-memory screen with rows x cols blank cells (blank, attribute 07h), the
// cursor at the top left and visible, colour mode, the bell count at 0.
void vio_use_headless(int rows = 25, int cols = 80);

// Switches the reported mode to monochrome (the colour bit of the mode type clear) or back.
void headless_screen_set_mono(bool mono);
// Makes the screen report that it shows the overscan colour (default: not shown, as on a
// terminal). vio_use_headless sets it back.
void headless_screen_set_overscan(bool shown);

// The screen as text: one line per row, the glyphs as UTF-8, trailing blanks cut. With
// `attributes`, a block follows that lists each row's attributes as runs ("07x80").
std::string headless_screen_dump(bool attributes = false);

// One row's characters as UTF-8 (a double-width character once), blanks kept.
std::string headless_screen_row(int row);
// The UTF-8 text of `n` columns of a row from column `col` (a double-width character counts
// two columns and shows once).
std::string headless_screen_text(int row, int col, int n);

// The attribute of one cell.
uint8_t headless_screen_attr(int row, int col);

// Bells rung since vio_use_headless.
uint32_t headless_beeps();
