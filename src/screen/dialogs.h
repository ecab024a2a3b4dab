// The colour and key-assignment dialogs: they edit the live ColorTable, color_state.color_defaults and
// KeyMap, so every change shows at once, and end with the question whether to store the
// result. Storing and reloading belong to the configuration file above this layer and are
// reached through dialog_ops.
#pragma once

#include <cstdint>

// The dialogs' state.
struct DialogState {
    // Which half of the 256 attributes the colour dialog's sample grid shows: 0 for 00h-7Fh,
    // 1 for 80h-FFh. It keeps its value between openings of the dialog.
    int16_t color_grid_page = 0;
};
extern DialogState dialog_state;

// Puts the dialogs' state back to its start values.
void dialog_reset_state();

// What the dialogs need from the configuration file; each entry is null until the program
// installs its own (the dialogs then store nothing: "Yes" keeps the changes for the run).
struct DialogOps {
    int (*save)(int reset_keys);  // stores colours and keys; 0, or a C library error number
    void (*reload)();             // colours and keys back from the stored file
};
extern DialogOps dialog_ops;

// The colour dialog. Returns 1 when the colours were changed (the save question was
// asked), 0 otherwise; a screen too small for its window (fewer than 12 rows or 24 columns)
// only beeps.
[[nodiscard]] int color_dialog();

// The key-assignment dialog; it refuses a screen of fewer than 16 rows (or too narrow for
// its 43 columns) with a message box. Returns 0.
int key_dialog();

// Puts the two dialogs into the main menu's "Set Screen Colors" and "Set Keyboard".
void dialog_install_menu_ops();

// ---- Shared by the two dialogs ----

// The next input of a dialog's loop: a key code (returned), or with a mouse a fresh button
// press (0 returned, `button` 1 for the left, 2 for the right and 3 for the middle button).
// It waits without using the processor; once input has ended for good it gives Esc.
int dialog_input(int &button);

// Asks `question` on the message line (Yes/No/Reset) and returns 'Y', 'N' or 'R'; input
// that ended without an answer counts as 'N'. On 'Y' the file has been saved, or the
// failure shown in the box "MERVO.CNF error! (%s)" with the changes kept in memory.
char dialog_save_question(const char *question);

// Colours and keys back from the stored file (nothing without dialog_ops.reload).
void dialog_reload();
