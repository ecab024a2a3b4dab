// The key-function table and the KeyMap.
#include "screen/keymap.h"

#include "screen/keyboard.h"

#include <cstring>

KeyFunction key_functions[KEY_FUNCTION_COUNT] = {
    {"[UNSET KEYSTROKE]  ", 0, nullptr},
    // An arrow into a corner after the word, as the dialog has always shown it.
    {"Enter ◄─┘          ", KEY_ENTER, nullptr},
    {"Cursor Down        ", KEY_DOWN, nullptr},
    {"Cursor Up          ", KEY_UP, nullptr},
    {"Page Down          ", KEY_PGDN, nullptr},
    {"Page Up            ", KEY_PGUP, nullptr},
    {"Cursor Left        ", KEY_LEFT, nullptr},
    {"Cursor Right       ", KEY_RIGHT, nullptr},
    {"Backspace          ", KEY_BACKSPACE, nullptr},
    {"Tag Entry          ", '`', nullptr},
    {"Esc                ", KEY_ESC, nullptr},
    {"Del                ", KEY_DEL, nullptr},
    {"Ins                ", KEY_INS, nullptr},
    {"Erase EOF          ", KEY_CTRL_END, nullptr},
    {"End                ", KEY_END, nullptr},
    {"Home               ", KEY_HOME, nullptr},
    {"Set Colors         ", KEY_ALT_C, nullptr},
    {"Toggle Date/Time   ", KEY_ALT_S, nullptr},
    {"Tab                ", KEY_TAB, nullptr},
    {"Backtab            ", KEY_SHIFT_TAB, nullptr},
    {"Top of List        ", KEY_CTRL_PGUP, nullptr},
    {"Bottom of List     ", KEY_CTRL_PGDN, nullptr},
    {"Set Keyboard       ", KEY_ALT_K, nullptr},
    {"Toggle EGA Mode    ", KEY_ALT_E, nullptr},
    {"Tag Menu           ", KEY_ALT_T, nullptr},
    {"Exclude Entry      ", KEY_ALT_X, nullptr},
    {"Attributes Menu    ", KEY_ALT_A, nullptr},
    {"Toggle Flush       ", KEY_ALT_F, nullptr},
};

KeyMap key_map = {};

static bool bindable(int code) { return code >= KEYMAP_FIRST && code <= KEYMAP_LAST; }

int keymap_function(int code)
{
    return bindable(code) ? key_map.function[code - KEYMAP_FIRST] : 0;
}

KeyOperation keymap_lookup(int code)
{
    int f = keymap_function(code);
    return f ? key_functions[f].operation : nullptr;
}

int keymap_set(int code, int function)
{
    if (!bindable(code) || function < 0 || function >= KEY_FUNCTION_COUNT)
        return -1;
    key_map.function[code - KEYMAP_FIRST] = static_cast<uint8_t>(function);
    return 0;
}

void keymap_clear(int code)
{
    keymap_set(code, 0);
}

void keymap_reset()
{
    std::memset(key_map.function, 0, sizeof key_map.function);
    for (int f = 1; f < KEY_FUNCTION_COUNT; ++f)
        keymap_set(key_functions[f].default_key, f);
}

void keymap_to_numbers(uint16_t numbers[KEYMAP_SIZE])
{
    for (int i = 0; i < KEYMAP_SIZE; ++i)
        numbers[i] = key_map.function[i];
}

void keymap_from_numbers(const uint16_t numbers[KEYMAP_SIZE])
{
    for (int i = 0; i < KEYMAP_SIZE; ++i)
        key_map.function[i] = (numbers[i] >= 1 && numbers[i] < KEY_FUNCTION_COUNT)
                                  ? static_cast<uint8_t>(numbers[i])
                                  : 0;
}

// The program starts with the default map until the configuration file is read.
static const bool keymap_ready = (keymap_reset(), true);
