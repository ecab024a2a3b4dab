// Pop-up menus: a framed list of items with a highlight bar, hot letters, check-mark
// toggles and the mouse, run from static tables of items.
#pragma once

#include "screen/window.h"

#include <cstdint>
#include <string>
#include <vector>

// Item flags.
constexpr int16_t MI_TOGGLE = 0x04;  // shows a check mark set from the operation's result
constexpr int16_t MI_CLOSE = 0x08;   // the menu closes after the operation, with its result
constexpr int16_t MI_HIDDEN = -1;    // the item is left out of the menu

// The check mark of a toggle item: its text's second byte is MENU_CHECK (or a blank). The
// byte FBh never occurs in UTF-8 text, so it can only be the mark; the menu shows it as
// MENU_CHECK_GLYPH, the square root sign that has always been the check mark.
constexpr char MENU_CHECK = static_cast<char>(0xFB);
constexpr const char *MENU_CHECK_GLYPH = "\u221A";

// An item's operation. It gets the running menu's close flag (1 at the start) and sets it
// to 0 when it has redrawn the screen itself, so the menu does not restore what was under
// it. A result of 27 keeps the menu open on the item.
using MenuAction = int16_t (*)(int16_t &close_flag);

constexpr int MENU_TEXT_MAX = 160; // bytes: a rule of 50 box-drawing characters fits

// A row of a static menu table; the table ends with a row whose text is empty.
// MenuItem::hot for "the first capital letter".
constexpr int16_t MENU_HOT_FIRST_CAPITAL = -1;

struct MenuItem {
    int16_t flags;
    int16_t hot;                 // byte index of the hot letter in text; -1 the first capital
    char text[MENU_TEXT_MAX];    // UTF-8 as shown, blanks included; toggles change byte 1
    const char *help;            // not shown
    MenuAction action;           // an item without one is left out
};

// The item text as the menu shows it (the check mark as its glyph) and its width in columns.
std::string menu_item_text(const MenuItem &item);
int menu_item_width(const MenuItem &item);

// Runs a menu with its frame's top left at (top, left) in colour slot `color` with the
// given border, the `bar` slot for the highlight and the hot letters, and a shadow of slot
// `shadow` when it is not 0 (a pop-up). `first` is the 1-based item highlighted at the
// start (another value: the first). Returns the result of the last operation run, 27 when
// the menu was left with Esc or a right click before any.
int16_t menu_run(int top, int left, uint8_t color, int first, const BorderStyle *border,
                 uint8_t shadow, uint8_t bar, MenuItem *items, const char *title);

struct Menu;

// The menu state.
struct MenuState {
    // The close flag of the menu that ended last, for an operation that runs a submenu and
    // hands its flag back to its own menu.
    int16_t menu_last_close_flag = 1;
    // The menus open now, the innermost last (each owned by its menu_run).
    std::vector<Menu *> open_menus;
};
extern MenuState menu_state;

// Puts the menu state back to its start values (no menu open).
void menu_reset_state();

// The bar colour of menus and the colour of entry fields: "Reverse" on a colour display,
// "Shadow" otherwise.
uint8_t menu_bar_slot();
