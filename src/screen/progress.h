// The progress box of long reads (archive directories, the tree scan, the disk search and
// the whole-disk scan): a small window with a message, a files-read and a
// directories-read counter, and Esc to abort. Short reads never show it.
#pragma once

#include "screen/color.h"
#include "screen/window.h"

#include <cstdint>
#include <string>

// The box draws itself only once this many files have been counted, and then looks at the
// keyboard and the screen once per this many files.
constexpr uint32_t PROGRESS_STEP = 48;

struct ProgressState {
    uint32_t files = 0;        // counted entries without the directory bit
    uint32_t directories = 0;  // counted entries with it
    std::string message;       // the box's message, kept from progress_open
    bool open = false;         // between progress_open and progress_close
    bool drawn = false;        // the window is on the screen
    bool shown = false;        // it was drawn since progress_open (kept after closing)
    Window progress_window = {};
    uint8_t progress_color = CLR_WINDOWS;
};
extern ProgressState progress_state;

// Puts the progress state back to its start values (no box).
void progress_reset_state();

// Starts counting with the message `message` in colour slot `color`; nothing is drawn yet.
void progress_open(uint8_t color, const char *message);

// Counts one entry of attribute `attr` (0x10: a directory). Returns 1 when the user pressed
// Esc (the key is taken), else 0. At every PROGRESS_STEP files it checks the keyboard and
// draws the box (the first time) and the counters.
int progress_count(uint8_t attr);

// Removes the box when it was drawn (the screen under it comes back) and ends counting.
void progress_close();

// The counter text: digits with a ',' between every three from the right.
std::string progress_digits(uint32_t value);
