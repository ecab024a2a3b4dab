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
#include <vector>

MsgState msg;

void msg_reset_state()
{
    delete msg.box_popup;
    msg = MsgState{};
}

// What read_key_or_end gives once input has ended.
constexpr int INPUT_ENDED = -1;

// Writes a row's worth of text (no more columns than the screen has) on the message line.
static void put_message_row(const std::string &text, uint8_t attribute)
{
    scr_put_text(scr.screen_window.bottom, 0, attribute, static_cast<int>(text.size()), text.data());
}

// Reads one key; -1 once input has ended for good (a hung-up terminal, a spent test
// script), so that the waits for a particular key below end instead of spinning.
static int read_key_or_end()
{
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return INPUT_ENDED;
    return keyboard_key_of(key);
}

static void blank_message_line()
{
    std::string blanks(static_cast<size_t>(std::max<int>(scr.cols, 0)), ' ');
    put_message_row(blanks, color_attr(scr.screen_window.color));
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
        msg.msg_prompt_len = static_cast<int16_t>(utext_width(text, utext_fit(text, len, MSG_LINE_MAX)));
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
    } while (key != 32 && key != INPUT_ENDED);
    blank_message_line();
}

int msg_choice(const char *letters)
{
    scr_ensure_init();
    int col = std::clamp<int>(msg.msg_prompt_len, 0, std::max(scr.cols - 1, 0));
    win_goto_show(scr.screen_window.bottom - scr.screen_window.top, col, scr.screen_window);
    static_cast<void>(kbd_flush_buffer()); // Nothing queued is nothing to drop.
    int found = 0;
    while (!found) {
        int key = read_key_or_end();
        if (key == INPUT_ENDED)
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

// `word` cut at its start to at most `cols` columns (at least 4) behind the marker "...",
// so that a path keeps its last components; a character is never split.
static std::string cut_start(const std::string &word, int cols)
{
    int width = utext_width(word);
    cols = std::max(cols, 4);
    if (width <= cols)
        return word;
    int from_col = width - (cols - 3);
    size_t at = utext_offset_at_col(word.data(), word.size(), from_col);
    // A wide character that starts before the column is left out whole.
    if (at < word.size() && utext_col_of(word.data(), word.size(), at) < from_col) {
        uint32_t c = 0;
        at += utext_next(word.data() + at, word.size() - at, &c);
    }
    return "..." + word.substr(at);
}

// A box's text that would be wider than `cols` columns with its paths (words holding a
// backslash or a slash) cut at their start until it fits or none can give more: the
// widest gives first, down to the next widest, so that several paths keep alike. The box
// shows one row: a text too wide for it would wrap and show only its first words.
static std::string fit_paths(const std::string &text, int cols)
{
    if (utext_width(text) <= cols)
        return text;
    std::vector<std::string> words;
    for (size_t at = 0;;) {
        size_t blank = text.find(' ', at);
        words.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    // The columns each word may take; -1 for a word that is no path.
    std::vector<int> room(words.size(), -1);
    int total = static_cast<int>(words.size()) - 1;
    for (size_t i = 0; i < words.size(); ++i) {
        int w = utext_width(words[i]);
        total += w;
        if (words[i].find_first_of("\\/") != std::string::npos)
            room[i] = w;
    }
    while (total > cols) {
        size_t widest = words.size();
        int next = 4;
        for (size_t i = 0; i < words.size(); ++i) {
            if (room[i] <= 4)
                continue;
            if (widest == words.size() || room[i] > room[widest]) {
                if (widest != words.size())
                    next = std::max(next, room[widest]);
                widest = i;
            } else {
                next = std::max(next, room[i]);
            }
        }
        if (widest == words.size())
            break;
        int to = std::max(room[widest] - (total - cols), next);
        if (to >= room[widest])
            to = room[widest] - 1;
        total -= room[widest] - to;
        room[widest] = to;
    }
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += ' ';
        out += room[i] < 0 ? words[i] : cut_start(words[i], room[i]);
    }
    return out;
}

void msg_box(int16_t seconds, int16_t color, int16_t shadow, const char *text)
{
    scr_ensure_init();
    mouse_hide();
    if (msg.box_window.client_mode == 1 || msg.box_popup) {
        popup_close(msg.box_window, msg.box_popup);
        msg.box_popup = nullptr;
    }
    if (text && *text) {
        msg.last_text = text;
        // The text row of the box takes the screen's width less its frame and margins.
        std::string shown = fit_paths(text, scr.cols - 10);
        text = shown.c_str();
        int n = utext_width(text, strlen(text));
        cur_hide();
        int top = (scr.screen_window.bottom - 5) / 2 + msg.msg_box_offset;
        int left = (scr.cols - 1 - n - 10) / 2;
        win_define_box(top, left, 5, n + 10, BORDER_DOUBLE, msg.box_window);
        msg.box_window.color = static_cast<uint8_t>(color);
        msg.box_window.border_color = static_cast<uint8_t>(color);
        msg.box_window.restore_on_close = 1;
        msg.box_popup = popup_open(static_cast<uint8_t>(shadow), msg.box_window);
        // A box that could not be drawn shows nothing; the wait still runs.
        if (msg.box_popup && msg.box_window.client_mode == 1)
            win_write(text, msg.box_window);
        if (seconds >= 0) {
            scr_beep();
            keyboard_pause(static_cast<uint32_t>(seconds) * 1000u, 1);
            if (msg.box_popup) {
                popup_close(msg.box_window, msg.box_popup);
                msg.box_popup = nullptr;
            }
        }
        cur_normal();
    }
    mouse_show();
}

const std::string &msg_box_last_text()
{
    return msg.last_text;
}

void msg_box_clear_last()
{
    msg.last_text.clear();
}
