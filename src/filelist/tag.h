// Tagging and exclusion: the Tag Entry and Exclude Entry key functions, the " Tag " menu
// with its rules, and the status line's byte total that follows the tags.
#pragma once

#include <cstdint>

// Sets displayed_total and tag_total_active from the marks: the tagged entries' sizes while
// any entry is tagged, else the sizes of every listed entry. Draws nothing.
void tag_recount();

// Like tag_recount, then redraws the status total.
void tag_update_total();

// The tag-menu rules, by the item's hot letter (M, T, N, I, C, U, S). Each returns its
// item's menu result: the list code REDRAW, TOP for Select Tagged (as main_menu_code),
// MAIN_MENU_STAY when by Name was left with Esc, and 0 for a letter that names no rule.
int16_t tag_rule(char letter);

// Runs the " Tag " menu centred on the screen. Returns the chosen rule's code, or 27 when the
// menu was left with Esc.
int16_t tag_menu(int16_t &close_flag);

// Takes entry `index` out of the list: the slot is removed (the entries behind it move up
// with their tags), the counts and totals drop by it. Returns 0, or 1 when there is no such
// entry.
[[nodiscard]] int tag_exclude(int32_t index);

// Puts Tag Entry, Tag Menu and Exclude Entry into the key-function table.
void tag_register_keys();
