// The colour table: the attribute of every colour slot, looked up at drawing time, with the
// built-in monochrome and colour defaults and the nine roles the user edits.
#pragma once

#include <cstdint>

constexpr int CLR_SLOTS = 43;

// Slots with a meaning of their own.
constexpr uint8_t CLR_STARTUP = 0;
constexpr uint8_t CLR_NEW_WINDOW = 1;       // colour of a newly defined window
constexpr uint8_t CLR_SCRATCH_STATUS = 8;
constexpr uint8_t CLR_SCRATCH_REVERSE = 9;
constexpr uint8_t CLR_SAMPLE = 10;
constexpr uint8_t CLR_SCREEN_BORDER = 32;
constexpr uint8_t CLR_DEFAULT = 33;
constexpr uint8_t CLR_TOP_STATUS = 34;
constexpr uint8_t CLR_WINDOWS = 36;
constexpr uint8_t CLR_SHADOW = 37;
constexpr uint8_t CLR_MESSAGES = 38;
constexpr uint8_t CLR_BOTTOM_STATUS = 39;
constexpr uint8_t CLR_REVERSE = 40;
constexpr uint8_t CLR_TAG = 41;

// The attribute of each slot.
struct ColorTable {
    uint8_t slot[CLR_SLOTS];
};

// For each slot the pair (monochrome attribute, colour attribute): 86 bytes, stored as such
// in the configuration file, which replaces them at start.
struct ColorDefaults {
    uint8_t pair[CLR_SLOTS][2];
};
static_assert(sizeof(ColorDefaults) == 86, "the configuration file stores 86 bytes");
// The built-in values.
extern const ColorDefaults COLOR_BUILTIN;

// The colour state: the table in use and the defaults it is loaded from.
struct ColorState {
    ColorTable color_table = {};
    ColorDefaults color_defaults = COLOR_BUILTIN;
};
extern ColorState color_state;

// Puts the table back to zero and the defaults to the built-in values.
void color_reset_state();

// The user-visible colour roles, in the order the colour dialog lists them.
struct ColorRole {
    const char *name;   // 15 characters, trailing blanks included
    uint8_t slot;
};
constexpr int COLOR_ROLE_COUNT = 9;
extern const ColorRole color_roles[COLOR_ROLE_COUNT];

// Copies a column of color_defaults (0 monochrome, 1 colour) into color_table, then sets
// slot 0 to the start attribute. Any other column is taken as colour.
void color_load(int column);

// The attribute of a slot (0 for a slot number out of range).
uint8_t color_attr(int slot);
