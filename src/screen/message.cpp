// The message line and the message box.
#include "screen/message.h"

#include "platform/kbd.h"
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

// Writes `count` cells of `text` on the message line; rows wider than one direct write
// takes are written in pieces.
static void put_message_row(const char *text, int count, uint8_t attribute)
{
    int row = screen_window.bottom;
    for (int done = 0; done < count;) {
        int n = std::min(count - done, MAX_COLS);
        scr_put_text(row, done, attribute, n, text + done);
        done += n;
    }
}

// Reads one key; -1 once input has ended for good (a hung-up terminal, a spent test
// script), so that the waits for a particular key below end instead of spinning.
static int read_key_or_end()
{
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return -1;
    return keyboard_key_code(key.chChar, key.chScan);
}

static void blank_message_line()
{
    std::string blanks(static_cast<size_t>(std::max<int>(scr.cols, 0)), ' ');
    put_message_row(blanks.data(), scr.cols, color_attr(screen_window.color));
}

void msg_show(uint8_t attribute, const char *text)
{
    scr_ensure_init();
    // The cells behind the text hold character 0, which shows as a blank.
    std::string row(static_cast<size_t>(std::max<int>(scr.cols, 0)), '\0');
    if (text) {
        size_t n = strnlen(text, MSG_LINE_MAX);
        msg_prompt_len = static_cast<int16_t>(n);
        memcpy(row.data(), text, std::min(n, row.size()));
    }
    put_message_row(row.data(), scr.cols, attribute);
}

void msg_pause(uint8_t attribute, const char *text)
{
    scr_ensure_init();
    static const char suffix[] = ": [KEY <sp>] ";
    size_t keep = static_cast<size_t>(std::max(scr.cols - 15, 0));
    std::string line(text ? text : "", text ? strnlen(text, keep) : 0);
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
        int c = key & 0xFF;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        for (int i = 0; c != 0 && letters && letters[i]; ++i) {
            if (static_cast<unsigned char>(letters[i]) == c) {
                found = i + 1;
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

int16_t msg_wait_key()
{
    return static_cast<int16_t>(keyboard_get());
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
        int n = static_cast<int>(strlen(text));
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
