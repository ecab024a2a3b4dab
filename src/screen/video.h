// Video modes: the display state found at start and its hand-back, the 25/43-line switch
// and the VGAMODE font modes, the list geometry taken from the mode, and the rebuild of the
// screen model after a mode change or a resized terminal window.
#pragma once

#include "base/errtext.h"
#include "platform/vio.h"
#include "screen/listcode.h"

#include <cstdint>
#include <string>
#include <vector>

// A font named by VGAMODE: the mode name (at most 39 characters) and the font file found.
struct VgaFont {
    std::string name;
    std::string path;
};

// What a mode change tells the list above the screen; each is null until the list view
// installs its own.
struct VidListOps {
    void (*resized)();      // the geometry changed: lay the list out again
    void (*toggled)();      // a line or font toggle is done: keep the cursor in the list
    void (*handed_over)();  // the screen went to another program: the list is stale
    // The screen was resized while a menu is open: takes up the new size and draws what
    // lies under the menus again; true when the screen was resized. Null: a menu only
    // takes up the new size.
    bool (*menu_resized)();
};
extern VidListOps vid_list_ops;

// current_font when no font is in use.
constexpr int VID_NO_FONT = -1;

// The video state: the geometry the list uses, the VGAMODE fonts, the display state found
// at start and who set the size the screen has.
struct VideoState {
    // Screen geometry as the list uses it: columns 80..132, rows 12..60, and the entry rows
    // between the status line (row 0) and the bottom line (row list_rows + 1).
    int16_t list_cols = 80;
    int16_t list_rows_total = 25;
    int16_t list_rows = 23;

    // The VGAMODE fonts in profile order (the profile fills them), and the index of the one
    // in use (VID_NO_FONT for none).
    std::vector<VgaFont> vga_fonts;
    int current_font = VID_NO_FONT;

    // The display state found at start: the whole mode, its rows and the blink/intensity
    // state (0 bit 7 blinks, 1 bright backgrounds).
    VioModeInfo startup_mode = {};
    uint16_t startup_rows = 0;
    uint16_t startup_intensity = 0;

    // 1 while the screen is handed to another program (between vid_release and vid_resume).
    int16_t vid_handed_over = 0;
    // The command line's cursor shape, set again after a mode change: 2 insert, 0 overtype.
    // The list view keeps it current.
    int16_t vid_cursor_shape = 0;

    // A size the user gave the terminal window is the user's choice: it is neither undone
    // when the screen is handed over nor forced back at exit.
    bool own_mode = false;     // the program asked for the current line or font mode
    bool pending = false;      // a resize request the terminal has not answered yet
    uint16_t asked_rows = 0;
    uint16_t asked_cols = 0;
};
extern VideoState video;

// Puts the video state back to its start values.
void vid_reset_state();

// vid_apply flag: the screen size changed.
constexpr int VID_SIZE_CHANGED = 0x10;


// Records the start state (mode, rows, intensity) and clears the stored row count, so the
// first vid_apply builds the screen model. Run once before the first vid_apply.
void vid_record_startup();

// list_cols and list_rows_total from the current mode: columns clamped to 80..132, rows to
// 12..60.
void vid_read_geometry();

// 0: 25 rows, 1: 43 rows (the terminal is asked to resize), -1: nothing.
void vid_set_lines(int choice);

// Reads and checks the font file (internal path) and asks for the mode its cell height
// gives (400 / height rows, `cols` columns unless 0). Returns ERR_NONE,
// ERR_SOURCE_NOT_FOUND (not opened), ERR_NO_MEMORY or ERR_BAD_FORMAT (not 256 patterns of 1
// to 32 lines); on failure the mode stays.
[[nodiscard]] ErrorCode vid_load_font(int cols, const char *path);

// 0: attribute bit 7 blinks, 1: bright backgrounds.
void vid_set_intensity(int state);

// Switches to a font (when given) or a line mode, reads the geometry again and, when the
// size changed, rebuilds the screen model and the list layout. Returns flags, with
// VID_SIZE_CHANGED added when the size changed.
[[nodiscard]] int vid_apply(int choice, int flags, const VgaFont *font);

// "Toggle EGA Mode": the next line mode or font. Returns TOP or ROW_ONE for the list to
// redraw, NONE when nothing changed (one font only: a beep).
ListCode vid_toggle();

// Before the screen goes to another program and at exit: with restore, the start mode
// comes back when the program set another one (a size the user gave the window stays);
// the screen is blanked, the cursor normal, the start intensity set, and the terminal
// handed back.
void vid_release(int restore);

// After another program had the screen: takes the terminal again and re-applies the
// program's mode. Returns flags as vid_apply.
[[nodiscard]] int vid_resume(int flags);

// At a wait for input: when the terminal window was resized, the new size is taken up like
// a mode change (geometry, screen model, list layout); a size the user chose becomes the
// one given back at exit. Returns REDRAW when the list must be redrawn, else NONE.
ListCode vid_check_resize();

// Installs the line-mode operation and the font queries in the main menu.
void vid_install_menu();
