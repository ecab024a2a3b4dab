// The main menu and its "Files" submenu: the tables of items that start the program's
// functions. The operations live in the modules that own them; each module installs its
// operation in main_menu_ops, and an operation not installed yet beeps and keeps the menu
// open.
#pragma once

#include "screen/listcode.h"
#include "screen/menu.h"

#include <cstdint>

// The state of the list's command line that the menu's operations may change: the text
// cursor column, the field end, the changed flag and the field width (the list view's own
// variables, handed in by reference).
struct MainMenuRefs {
    int16_t *edit_col;
    int16_t *field_end;
    int16_t *changed;
    int16_t *field_width;
};

// The operations behind the items. Each gets the close flag of the menu it runs in; see
// MenuAction. A null entry, or one left at its default, beeps and returns 27.
struct MainMenuOps {
    MenuAction change_drive;  // ask_drive, select the drive: -10; Esc: 27
    MenuAction line_mode;     // the line-mode switch; sets close_flag to 0
    MenuAction colors;        // the colour dialog: 27 when nothing changed, else close 0, -10
    MenuAction keyboard;      // the key-assignment dialog: 27
    MenuAction pf_keys;       // the PF-key list: 27
    MenuAction space;         // the space utilization window: 27
    MenuAction tree;          // the directory tree: close 0, -10
    MenuAction shell;         // an OS/2 command session: close 0, -10
    MenuAction exit;          // ends the program
    // The Files submenu.
    MenuAction sort;
    MenuAction tag;
    MenuAction find;          // success: close 0, -3; else 27
    MenuAction attributes;    // 27 unless the operation reported -1
    MenuAction copy;
    MenuAction erase;
    MenuAction rename;

    // The VGAMODE fonts, for the line-mode item: how many are configured, and the menu text
    // of the font after the current one. Null while the video modes have no fonts.
    int (*font_count)();
    const char *(*next_font_text)();
};
extern MainMenuOps main_menu_ops;

// A main-menu operation hands the list a list code as its menu result; 27 (Esc) keeps the
// menu open instead. These convert between the two.
constexpr int16_t MAIN_MENU_STAY = 27;
constexpr int16_t main_menu_code(ListCode code) { return static_cast<int16_t>(code); }
// The list code of a menu result: none when the menu was left with Esc.
constexpr ListCode main_menu_list_code(int16_t result)
{
    return result == MAIN_MENU_STAY ? ListCode::NONE : static_cast<ListCode>(result);
}

// The operation every entry of main_menu_ops starts with: beeps, returns 27.
int16_t main_menu_not_ready(int16_t &close_flag);

// Runs the main menu with item `first` (1-based) highlighted. Returns the list code of the
// chosen item, NONE when the menu was left with Esc (or an operation ended with 27).
ListCode main_menu(int first, const MainMenuRefs &refs);

// The screen column of the main menu's right frame as it is drawn (its widest item decides),
// so that windows opened from it can keep the frame in view.
int main_menu_frame_right();

// The main menu state: the references of the main menu that runs (or ran last) and the
// two tables, each ended by an item with an empty text. Row 2 of the main menu is the
// line-mode item whose text main_menu prepares.
struct MainMenuState {
    MainMenuRefs main_menu_refs;
    MenuItem main_menu_items[11];
    MenuItem files_menu_items[8];
};
extern MainMenuState main_menu_state;

// Puts the references and both tables back as the program starts.
void main_menu_reset_state();
