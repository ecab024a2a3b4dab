// Function-key definitions, the Enter rules of each listing kind and the function-key
// label line at the bottom of the list. The profile and the SET command fill the tables;
// the command runner reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One set per ListMode: 0 directory listing, 1 ARC, 2 ZIP, 3 LZH, 4 ZOO.
constexpr int PF_MODES = 5;
// Slots 1-12 F1-F12, 13-24 with Shift, 25-36 with Ctrl, 37-48 with Alt.
constexpr int PF_SLOTS = 48;
constexpr int PF_SHIFT_OFFSET = 12;
constexpr int PF_CTRL_OFFSET = 24;
constexpr int PF_ALT_OFFSET = 36;

// A slot: empty, or a label of at most 3 columns (UTF-8, whole characters) and the
// definition text.
struct PfKeySlot {
    bool defined = false;
    char label[16] = {};
    std::string text;
};

struct PfKeyTable {
    PfKeySlot sets[PF_MODES][PF_SLOTS + 1]; // index 0 of each set is unused
};

// The slot of a ListMode (0-4) and number (1-48), or null when it is empty or out of range.
const PfKeySlot *pf_slot(int mode, int slot);

// Parses a function-key definition ("S4 (ED) EDIT", "7 COPYALL", "S4" to empty a slot) and
// stores it in the set of `mode`. Returns 0, or 1 when the key or label is invalid (nothing
// changes then).
[[nodiscard]] int pf_define(int mode, const char *value);

// Empties every slot of every set (for tests and a fresh start).
void pf_clear_all();

// An Enter rule: the first rule of the list's mode whose pattern matches a file's name
// gives the command Enter runs for it.
struct ExecuteRule {
    std::string pattern;
    std::string command;
};

// The shift class pf_set_shown holds to make the next pf_label_line rebuild the line.
constexpr int16_t PF_SET_REFRESH = 255;

// The function keys, the Enter rules, the label line and the flush switch.
struct PfState {
    PfKeyTable pf_key_table;
    // The rules of each ListMode, in profile order.
    std::vector<ExecuteRule> execute_rules[PF_MODES];
    // The shift class the label line was built for (PF_SET_REFRESH: none yet).
    int16_t pf_set_shown = PF_SET_REFRESH;
    // Blanks between two labels of the line last built; a click at column x (from 1) hits
    // label (x - 1) / (pf_gap + 5) + 1 when (x - 1) % (pf_gap + 5) < 5.
    int16_t pf_gap = 2;
    // The text of the line last built (UTF-8; the control bytes 0x18 and 0x19 show as the
    // arrows).
    std::string pf_line;
    // On: the first failure of a command run ends the run. Toggled by the flush key.
    int16_t flush_mode = 1;
};
extern PfState pf;

// Puts the keys, rules, label line and flush switch back to their start.
void pf_reset_state();

// Gap between labels on a screen of `columns` columns (2 at 80 columns, 7 at 132).
int pf_label_gap(int columns);

// A label as the label line and the key list show it: three columns, right-aligned.
std::string pf_label_cell(const char *label);

// The label line for shift class `shift_class` (0 none, 1 Shift, 2 Ctrl, 3 Alt, 4 Caps
// Lock), the set of `mode`, a screen of `columns` columns and the flush state.
std::string pf_label_text(int shift_class, int mode, int columns, bool flush_on);

// What the label line needs from the keyboard and the screen; the defaults report no shift
// key, 80 columns and draw nothing until the start-up connects its own.
struct PfLineOps {
    // Returns the shift class and stores the raw shift byte.
    int (*shift_state)(uint8_t *raw);
    int (*columns)();
    void (*draw)(const std::string &line);
};
extern PfLineOps pf_line_ops;

// Rebuilds the label line into `pf.pf_line` unless `redraw` is 1 and the shift class is the
// one shown; with `redraw` 1 and a changed class it is drawn at once. Returns the raw
// shift byte.
uint8_t pf_label_line(int redraw, int mode);
