// The list view and the main loop: the row editor of the command field, reading and
// dispatching keys, the list key functions, cursor movement with scrolling, the mouse in
// the list, and the list-view codes by which key functions, menus and commands tell the
// main loop what to redraw or re-read. The view position is the ListView record.
#pragma once

#include "filelist/entry.h"
#include "filelist/view.h"
#include "screen/listcode.h"

#include <cstdint>
#include <string_view>

// The command field being edited holds at most this many characters.
constexpr int EDIT_MAX = 124;

// The state of the list view and its main loop: the row editor, what the next pass does,
// and the mouse in the list.
struct ListMainState {
    char edit_buffer[EDIT_MAX + 1] = {};  // the cursor row's command text, blank-filled
    int16_t edit_col = 0;         // screen column of the text cursor
    int16_t edit_changed = 0;     // 1 once the edit buffer was changed since loading
    int16_t edit_end = 0;         // the field end (start + width) of the cursor row
    int16_t edit_width = 0;       // the field width of the cursor row
    int16_t insert_mode = 0;      // 0 overtype, 1 insert
    int16_t typed_pending = 0;    // a command text was stored by the row editor
    char goto_name[256] = {};     // name the next pass puts the cursor on; empty for none
    int16_t tag_total_active = 0; // 1 while the status total counts tagged entries
    int16_t back_pending = 0;     // the next directory change is not pushed on the history
    // Set by a command (the profile's menu key): the main menu opens at the list's next wait
    // for a key, once the run is over and the list is drawn, as Esc at a root opens it.
    int16_t list_menu_wanted = 0;

    // The loop between passes: the rows are filled again; both hotkey shifts may open the
    // main menu (again once they were let go).
    bool redraw_needed = true;
    bool hotkey_armed = true;
    // The command field handed to the main menu's operations.
    int16_t menu_field_end = 0;
    int16_t menu_field_width = 0;

    // The mouse: the time of the event handled last, and the row a click moves the cursor to.
    uint32_t mouse_seen_time = 0;
    int16_t click_target = 1;
};
extern ListMainState list_main;

// Puts the list view's state back to its start values.
void list_main_reset_state();

// Copies `text` without leading and trailing blanks into the entry's command (at most
// ENTRY_COMMAND_MAX bytes), or frees the command when nothing is left.
void list_set_command(FileEntry *entry, const char *text);

// What the list view needs from the command sheet, the tree and the program's end; each
// is null until those install their own (the list then does without: nothing is run or
// loaded, the history stays at depth 0).
struct ListOps {
    // Enter on the cursor row: `typed` is the row's text when it was edited (`edited`).
    // Stores it, opens a directory, applies an Enter rule or runs the rows; returns the code
    // the list then acts on (SYNC, REDRAW when a run changed the list, NONE).
    ListCode (*enter)(FileEntry *cursor, std::string_view typed, bool edited);
    // Stores `text` in the cursor row (a function key's text, the sort menu's command) and
    // runs the rows; an empty `text` runs what is stored. Returns as `enter` after a run.
    ListCode (*run)(FileEntry *cursor, std::string_view text);
    int (*change_dir)(const char *path);        // CD to a whole path; 0 or a failure code
    void (*history_push)(const char *path);     // a newly listed directory
    int16_t (*history_depth)();                 // the LVL count of the status line
    void (*labels_stale)();                     // the label line is rebuilt at the next wait
    // Rebuilds the label line when needed (drawn at once); returns the raw shift byte and
    // sets `rebuilt` when the line was rebuilt.
    uint8_t (*labels_update)(int mode, bool *rebuilt);
    void (*toggle_flush)();                     // flips the flush switch, shows the labels
    int16_t (*label_gap)();                     // blanks between two labels of the line
    void (*line_message)(const char *text);     // text for the message line until a key
    void (*load_tree)();                        // the current drive's directory tree
    ListCode (*leave_archive)();                // Esc in an archive; returns a list-view code
    void (*exit)(int restore_start);            // ends the program; does not return
};
extern ListOps list_ops;

// Puts the list-view key functions into the key-function table.
void list_register_keys();
// Installs the main menu's Change Drive and Exit operations.
void list_install_menu_ops();
// Installs the list's answers to a mode change (layout, cursor row, stale screen).
void list_install_video_ops();

// The main loop: never returns; the program ends through app_exit.
[[noreturn]] void list_main_loop();
// One pass of the main loop's work for tests: runs until a key has produced a code
// and the loop has acted on it. Returns the code.
ListCode list_main_pass();
// Sets the main loop back to its start (cursor and view on entry 1, redraw needed).
void list_main_reset();

// Stores the edit buffer into the cursor entry when it was changed.
void list_store_edit();

// Clears tags and command texts of entries from `from_index` on and blanks the command
// fields of rows from `from_row` on.
void list_clear_commands(int32_t from_index, int16_t from_row);
