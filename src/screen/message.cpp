// The message line and the message box.
#include "screen/message.h"

#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cstring>
#include <string>

int16_t msg_prompt_len = 0;
int16_t msg_box_offset = 0;

// The one message box: it is up while its window is in client mode.
static Window box_window = {};
static Popup *box_popup = nullptr;
static std::string last_text;

// Writes a row's worth of text (no more columns than the screen has) on the message line.
static void put_message_row(const std::string &text, uint8_t attribute)
{
    scr_put_text(screen_window.bottom, 0, attribute, static_cast<int>(text.size()), text.data());
}

// Reads one key; -1 once input has ended for good (a hung-up terminal, a spent test
// script), so that the waits for a particular key below end instead of spinning.
static int read_key_or_end()
{
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return -1;
    return keyboard_key_of(key);
}

static void blank_message_line()
{
    std::string blanks(static_cast<size_t>(std::max<int>(scr.cols, 0)), ' ');
    put_message_row(blanks, color_attr(screen_window.color));
}

void msg_show(uint8_t attribute, const char *text)
{
    scr_ensure_init();
    // The text in whole characters as far as the row takes it; the cells behind it hold
    // character 0, which shows as a blank. The length kept is the text's width in columns.
    int cols = std::max<int>(scr.cols, 0);
    std::string row;
    if (text) {
        size_t len = strlen(text);
        msg_prompt_len = static_cast<int16_t>(utext_width(text, utext_fit(text, len, MSG_LINE_MAX)));
        row.assign(text, utext_fit(text, len, std::min(cols, MSG_LINE_MAX)));
    }
    row.append(static_cast<size_t>(cols - utext_width(row)), '\0');
    put_message_row(row, attribute);
}

void msg_pause(uint8_t attribute, const char *text)
{
    scr_ensure_init();
    static const char suffix[] = ": [KEY <sp>] ";
    int keep = std::max(scr.cols - 15, 0);
    std::string line(text ? text : "", text ? utext_fit(text, strlen(text), keep) : 0);
    line += suffix;
    msg_show(attribute, line.c_str());
    int key;
    do {
        scr_beep();
        key = read_key_or_end();
    } while (key != 32 && key != -1);
    blank_message_line();
}

int msg_choice(const char *letters)
{
    scr_ensure_init();
    int col = std::clamp<int>(msg_prompt_len, 0, std::max(scr.cols - 1, 0));
    win_goto_show(screen_window.bottom - screen_window.top, col, screen_window);
    kbd_flush_buffer();
    int found = 0;
    while (!found) {
        int key = read_key_or_end();
        if (key == -1)
            break;
        // A character key, upper-cased; an extended key matches no letter.
        uint32_t c = key > 0 ? utext_upper_char(static_cast<uint32_t>(key)) : 0;
        size_t len = letters ? strlen(letters) : 0;
        for (size_t at = 0, i = 1; c != 0 && at < len; ++i) {
            uint32_t letter = 0;
            at += utext_next(letters + at, len - at, &letter);
            if (letter == c) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (!found)
            scr_beep();
    }
    blank_message_line();
    cur_normal();
    return found;
}

int msg_wait_key()
{
    return keyboard_get();
}

void msg_box(int16_t seconds, int16_t color, int16_t shadow, const char *text)
{
    scr_ensure_init();
    mouse_hide();
    if (box_window.client_mode == 1 || box_popup) {
        popup_close(box_window, box_popup);
        box_popup = nullptr;
    }
    if (text && *text) {
        last_text = text;
        int n = utext_width(text, strlen(text));
        cur_hide();
        int top = (screen_window.bottom - 5) / 2 + msg_box_offset;
        int left = (scr.cols - 1 - n - 10) / 2;
        win_define_box(top, left, 5, n + 10, BORDER_DOUBLE, box_window);
        box_window.color = static_cast<uint8_t>(color);
        box_window.border_color = static_cast<uint8_t>(color);
        box_window.restore_on_close = 1;
        box_popup = popup_open(static_cast<uint8_t>(shadow), box_window);
        // A box that could not be drawn shows nothing; the wait still runs.
        if (box_popup && box_window.client_mode == 1)
            win_write(text, box_window);
        if (seconds >= 0) {
            scr_beep();
            keyboard_pause(static_cast<uint32_t>(seconds) * 1000u, 1);
            if (box_popup) {
                popup_close(box_window, box_popup);
                box_popup = nullptr;
            }
        }
        cur_normal();
    }
    mouse_show();
}

const std::string &msg_box_last_text()
{
    return last_text;
}

void msg_box_clear_last()
{
    last_text.clear();
}
