// The list-view codes: what a key function, a menu, a dialog or a command tells the main
// loop to do next. Their numbers are kept apart from the program's error codes by the type:
// a scoped enum does not convert to or from `ErrorCode` or `int` by itself. Function keys
// 1 to 48 ask the loop to run that key's command and are carried by the same type.
#pragma once

enum class ListCode : int {
    NONE = 0,
    RUN = -1,        // run the pending row commands, then as SYNC
    PAGE_UP = -2,
    TOP = -3,        // redraw from the top of the list
    PAGE_DOWN = -4,
    LAST_PAGE = -5,
    REDRAW = -7,     // redraw from the current top entry
    ROW_ONE = -8,    // cursor to row 1 without redrawing
    STORE_RUN = -9,  // store the edit buffer, then as RUN
    SYNC = -10,      // re-synchronise with the current directory, tidy
};

// Function keys 1 (F1) to 48 (Alt+F12), in the order of the key table.
constexpr int LIST_FKEY_FIRST = 1;
constexpr int LIST_FKEY_LAST = 48;

// The code that runs function key `n` (1 to 48).
constexpr ListCode list_code_fkey(int n) { return static_cast<ListCode>(n); }
// The function key a code asks for, or 0 when it asks for none.
constexpr int list_code_fkey_number(ListCode code)
{
    int n = static_cast<int>(code);
    return n >= LIST_FKEY_FIRST && n <= LIST_FKEY_LAST ? n : 0;
}
