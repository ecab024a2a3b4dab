// The key-function table and the KeyMap.
#include "screen/keymap.h"

#include "screen/keyboard.h"

// The key-function table in function order: declared in the header, so every module
// reads the one table.
constexpr std::array<KeyFunction, KEY_FUNCTION_COUNT> KEY_FUNCTION_DEFAULTS = {{
    {.fn = KeyFn::UNSET, .name = "[UNSET KEYSTROKE]  ", .default_key = 0},
    // An arrow into a corner after the word, as the dialog has always shown it.
    {.fn = KeyFn::ENTER, .name = "Enter ◄─┘          ", .default_key = KEY_ENTER},
    {.fn = KeyFn::CURSOR_DOWN, .name = "Cursor Down        ", .default_key = KEY_DOWN},
    {.fn = KeyFn::CURSOR_UP, .name = "Cursor Up          ", .default_key = KEY_UP},
    {.fn = KeyFn::PAGE_DOWN, .name = "Page Down          ", .default_key = KEY_PGDN},
    {.fn = KeyFn::PAGE_UP, .name = "Page Up            ", .default_key = KEY_PGUP},
    {.fn = KeyFn::CURSOR_LEFT, .name = "Cursor Left        ", .default_key = KEY_LEFT},
    {.fn = KeyFn::CURSOR_RIGHT, .name = "Cursor Right       ", .default_key = KEY_RIGHT},
    {.fn = KeyFn::BACKSPACE, .name = "Backspace          ", .default_key = KEY_BACKSPACE},
    {.fn = KeyFn::TAG_ENTRY, .name = "Tag Entry          ", .default_key = '`'},
    {.fn = KeyFn::ESC, .name = "Esc                ", .default_key = KEY_ESC},
    {.fn = KeyFn::DEL, .name = "Del                ", .default_key = KEY_DEL},
    {.fn = KeyFn::INS, .name = "Ins                ", .default_key = KEY_INS},
    {.fn = KeyFn::ERASE_EOF, .name = "Erase EOF          ", .default_key = KEY_CTRL_END},
    {.fn = KeyFn::END, .name = "End                ", .default_key = KEY_END},
    {.fn = KeyFn::HOME, .name = "Home               ", .default_key = KEY_HOME},
    {.fn = KeyFn::SET_COLORS, .name = "Set Colors         ", .default_key = KEY_ALT_C},
    {.fn = KeyFn::TOGGLE_DATE, .name = "Toggle Date/Time   ", .default_key = KEY_ALT_S},
    {.fn = KeyFn::TAB, .name = "Tab                ", .default_key = KEY_TAB},
    {.fn = KeyFn::BACKTAB, .name = "Backtab            ", .default_key = KEY_SHIFT_TAB},
    {.fn = KeyFn::TOP_OF_LIST, .name = "Top of List        ", .default_key = KEY_CTRL_PGUP},
    {.fn = KeyFn::BOTTOM_OF_LIST, .name = "Bottom of List     ", .default_key = KEY_CTRL_PGDN},
    {.fn = KeyFn::SET_KEYBOARD, .name = "Set Keyboard       ", .default_key = KEY_ALT_K},
    {.fn = KeyFn::TOGGLE_EGA, .name = "Toggle EGA Mode    ", .default_key = KEY_ALT_E},
    {.fn = KeyFn::TAG_MENU, .name = "Tag Menu           ", .default_key = KEY_ALT_T},
    {.fn = KeyFn::EXCLUDE_ENTRY, .name = "Exclude Entry      ", .default_key = KEY_ALT_X},
    {.fn = KeyFn::ATTRIBUTES_MENU, .name = "Attributes Menu    ", .default_key = KEY_ALT_A},
    {.fn = KeyFn::TOGGLE_FLUSH, .name = "Toggle Flush       ", .default_key = KEY_ALT_F},
}};

// Compares each row's `fn` with its own index while the program is built, so a row inserted,
// dropped or swapped stops the build. Otherwise names and default keys would slide against the
// numbers stored for bound keys. A dropped row is caught too: the last row would then be
// zero-filled, and its `fn` would be UNSET rather than 27.
static constexpr bool key_rows_in_function_order()
{
    for (int i = 0; i < KEY_FUNCTION_COUNT; ++i)
        if (KEY_FUNCTION_DEFAULTS[static_cast<size_t>(i)].fn != static_cast<KeyFn>(i))
            return false;
    return true;
}
static_assert(key_rows_in_function_order(), "row i of the key-function table is function i");

// Its initialisers copy the default table and call keymap_default_map. The table is constexpr, so
// it has its values before this object is built.
KeymapState keymap;

// Guards the index into the map: for a code that passes, `code - KEYMAP_FIRST` lies in 0..259.
// Ctrl+PgUp (-132) is the lowest code and gives index 0; F11 (-133) is already outside.
static bool bindable(int code) { return code >= KEYMAP_FIRST && code <= KEYMAP_LAST; }

int keymap_function(int code)
{
    // Enter (13) reads index 145. A code outside the range gives the same 0 as an empty entry, so
    // a caller that must tell them apart checks the range itself, as the key dialog does.
    return bindable(code) ? keymap.key_map.function[code - KEYMAP_FIRST] : 0;
}

KeyOperation keymap_lookup(int code)
{
    int f = keymap_function(code);
    // The number indexes the table unchecked, which holds because keymap_set and
    // keymap_from_numbers store nothing above 27.
    return f ? keymap.key_functions[f].operation : nullptr;
}

int keymap_set(int code, int function)
{
    if (!bindable(code) || function < 0 || function >= KEY_FUNCTION_COUNT)
        return KEYMAP_REFUSED;
    // An earlier binding of the code is replaced without notice; the dialog therefore asks for an
    // unset first. Other codes bound to the same function keep their entries, so one function may
    // have several keys.
    keymap.key_map.function[code - KEYMAP_FIRST] = static_cast<uint8_t>(function);
    return 0;
}

void keymap_clear(int code)
{
    static_cast<void>(keymap_set(code, 0)); // A code that cannot be bound has no binding.
}

KeyMap keymap_default_map()
{
    KeyMap map = {};
    // Starts at 1 because row 0 stands for no function, and its default key 0 means no key
    // although 0 is a code within the map's range.
    for (int f = 1; f < KEY_FUNCTION_COUNT; ++f) {
        int code = KEY_FUNCTION_DEFAULTS[static_cast<size_t>(f)].default_key;
        if (bindable(code))
            map.function[code - KEYMAP_FIRST] = static_cast<uint8_t>(f);
    }
    return map;
}

void keymap_reset()
{
    // Replaces the bindings only; the operations filled into `key_functions` stay, unlike in
    // keymap_reset_state.
    keymap.key_map = keymap_default_map();
}

void keymap_reset_state()
{
    // The operations must be filled in again after this, or keymap_lookup gives null for every
    // code.
    keymap = KeymapState{};
}

void keymap_to_numbers(uint16_t numbers[KEYMAP_SIZE])
{
    for (int i = 0; i < KEYMAP_SIZE; ++i)
        numbers[i] = keymap.key_map.function[i];
}

void keymap_from_numbers(const uint16_t numbers[KEYMAP_SIZE])
{
    // The range is tested on the 16-bit number before it is narrowed: 257 cut to a byte would
    // become 1 and bind Enter.
    for (int i = 0; i < KEYMAP_SIZE; ++i)
        keymap.key_map.function[i] = (numbers[i] >= 1 && numbers[i] < KEY_FUNCTION_COUNT)
                                  ? static_cast<uint8_t>(numbers[i])
                                  : 0;
}
