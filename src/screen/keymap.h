// The key functions of the file list and the KeyMap that binds key codes -132..127 to
// them: the default map, changes by the key-assignment dialog and the number form kept in
// the configuration file.
#pragma once

#include "screen/listcode.h"

#include <array>
#include <cstdint>

// The operation of a key function; it returns a list-view code. Filled in by the modules
// that implement them (null until then).
using KeyOperation = ListCode (*)();

constexpr int KEY_FUNCTION_COUNT = 28;   // row 0 is "[UNSET KEYSTROKE]  "

// The key functions by number: the row of `key_functions` and the number MERVO.CNF stores
// for a bound key, so the values never change.
enum class KeyFn : uint8_t {
    UNSET = 0,
    ENTER = 1,
    CURSOR_DOWN = 2,
    CURSOR_UP = 3,
    PAGE_DOWN = 4,
    PAGE_UP = 5,
    CURSOR_LEFT = 6,
    CURSOR_RIGHT = 7,
    BACKSPACE = 8,
    TAG_ENTRY = 9,
    ESC = 10,
    DEL = 11,
    INS = 12,
    ERASE_EOF = 13,
    END = 14,
    HOME = 15,
    SET_COLORS = 16,
    TOGGLE_DATE = 17,
    TAB = 18,
    BACKTAB = 19,
    TOP_OF_LIST = 20,
    BOTTOM_OF_LIST = 21,
    SET_KEYBOARD = 22,
    TOGGLE_EGA = 23,
    TAG_MENU = 24,
    EXCLUDE_ENTRY = 25,
    ATTRIBUTES_MENU = 26,
    TOGGLE_FLUSH = 27,
    COUNT = 28,
};
static_assert(static_cast<int>(KeyFn::COUNT) == KEY_FUNCTION_COUNT,
              "one number for every row of the key-function table");
// The row of `fn` in `key_functions`.
constexpr int key_fn_index(KeyFn fn) { return static_cast<int>(fn); }
constexpr int KEY_NAME_LEN = 19;

// One row of the key-function table: a name of 19 columns (UTF-8, blank-padded), the default key
// code (0 for none) and the operation.
// Row i is function i.
struct KeyFunction {
    KeyFn fn;
    const char *name;
    int16_t default_key;
    KeyOperation operation = nullptr;
};

// The names and default keys of the key functions (operations null); row i is function i,
// the number MERVO.CNF stores.
extern const std::array<KeyFunction, KEY_FUNCTION_COUNT> KEY_FUNCTION_DEFAULTS;

// Key codes the map can bind, and the size of the map (entry index = code + 132).
constexpr int KEYMAP_FIRST = -132;
constexpr int KEYMAP_LAST = 127;
constexpr int KEYMAP_SIZE = KEYMAP_LAST - KEYMAP_FIRST + 1;
static_assert(KEYMAP_SIZE == 260);

// Each entry holds the number of the bound function (1-27), or 0 when empty.
struct KeyMap {
    uint8_t function[KEYMAP_SIZE];
};

// Refusal of keymap_set.
constexpr int KEYMAP_REFUSED = -1;

// The map with the default key of each function 1-27 bound, everything else empty.
KeyMap keymap_default_map();

// The key-map state: the map (the default until the configuration file is read) and the
// key-function table, whose operations the modules that implement them fill in (null
// until then).
struct KeymapState {
    KeyMap key_map = keymap_default_map();
    std::array<KeyFunction, KEY_FUNCTION_COUNT> key_functions = KEY_FUNCTION_DEFAULTS;
};
extern KeymapState keymap;

// Puts the map back to the default and the operations to null.
void keymap_reset_state();

// The number of the function bound to a code (0 when none or the code cannot be bound).
int keymap_function(int code);
// The operation bound to a code, or null (also for codes outside -132..127 and functions
// whose operation is not there yet).
KeyOperation keymap_lookup(int code);
// Binds a code to function 1-27; function 0 removes the binding. Returns 0, or -1 for a
// code that cannot be bound or a function number outside 0-27 (nothing changes).
[[nodiscard]] int keymap_set(int code, int function);
// Removes a code's binding.
void keymap_clear(int code);
// The default map: the default key of each function 1-27 bound, everything else empty.
void keymap_reset();
// The 260 function numbers of the configuration file, from code -132 up.
void keymap_to_numbers(uint16_t numbers[KEYMAP_SIZE]);
// Reads them back; a number outside 1-27 leaves its entry empty.
void keymap_from_numbers(const uint16_t numbers[KEYMAP_SIZE]);
