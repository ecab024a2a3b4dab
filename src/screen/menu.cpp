// Pop-up menus run from static item tables.
#include "screen/menu.h"

#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

int16_t menu_last_close_flag = 1;

namespace {

// An item taken into the running menu; its position is also its client row.
struct MenuNode {
    int position;
    int hot;          // resolved on first drawing; -2 until then
    int16_t flags;
    MenuAction action;
    char *text;
    const char *help;
};

struct Menu {
    Window win = {};
    std::vector<MenuNode> nodes;
    uint8_t color = 0;
    uint8_t bar = 0;
    bool drawn = false;
    int width = 0;    // client width
};

int hot_index(MenuNode &node)
{
    if (node.hot == -2) {
        int n = static_cast<int>(strnlen(node.text, MENU_TEXT_MAX));
        node.hot = n;
        for (int i = 0; i < n; ++i) {
            if (node.text[i] >= 'A' && node.text[i] <= 'Z') {
                node.hot = i;
                break;
            }
        }
    }
    return node.hot;
}

// The hot letter in upper case, 0 when the node has none.
int hot_letter(MenuNode &node)
{
    int i = hot_index(node);
    if (i < 0 || i >= static_cast<int>(strnlen(node.text, MENU_TEXT_MAX)))
        return 0;
    int c = static_cast<unsigned char>(node.text[i]);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int upper_key(int16_t key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// Draws a node's row: highlighted in the bar colour with the hot letter in the menu colour,
// or the other way round.
void draw_node(Menu &m, MenuNode &node, bool highlighted)
{
    if (!m.drawn)
        return;
    Window &w = m.win;
    uint8_t saved = w.color;
    w.color = highlighted ? m.bar : m.color;
    win_goto(node.position, 0, w);
    win_write(node.text, w);
    w.color = saved;
    int hot = hot_index(node);
    if (hot >= 0 && hot < m.width) {
        win_goto(node.position, hot, w);
        win_set_attr(highlighted ? m.color : m.bar, REGION_CELL, w);
    }
}

// The node under the pointer while the left button is down, or -1.
int node_at_pointer(const Menu &m)
{
    const Window &w = m.win;
    if (!m.drawn || mouse_event.col < w.left || mouse_event.col > w.right)
        return -1;
    int row = mouse_event.row - w.top;
    if (row < 0 || row >= static_cast<int>(m.nodes.size()))
        return -1;
    return row;
}

}  // namespace

uint8_t menu_bar_slot()
{
    scr_ensure_init();
    return scr.color_display ? CLR_REVERSE : CLR_SHADOW;
}

int16_t menu_run(int top, int left, uint8_t color, int first, const BorderStyle *border,
                 uint8_t shadow, uint8_t bar, MenuItem *items, const char *title)
{
    scr_ensure_init();
    Menu m;
    m.color = color;
    m.bar = bar;
    int longest = 0;
    for (MenuItem *it = items; it && it->text[0]; ++it) {
        if (it->flags == MI_HIDDEN || !it->action)
            continue;
        m.nodes.push_back({.position = static_cast<int>(m.nodes.size()),
                           .hot = it->hot >= 0 ? it->hot : -2,
                           .flags = it->flags,
                           .action = it->action,
                           .text = it->text,
                           .help = it->help});
        longest = std::max(longest, static_cast<int>(strnlen(it->text, MENU_TEXT_MAX)));
    }
    int n = static_cast<int>(m.nodes.size());
    bool has_title = title && *title;
    int w = std::max(has_title ? static_cast<int>(strlen(title)) + 2 : 0, longest);
    m.width = w;
    if (shadow != 0)
        win_define(top, top + n + 3, left, left + w + 7, 0, 0, border, m.win);
    else
        win_define(top, top + n + 1, left, left + w + 1, 0, 0, border, m.win);
    m.win.color = color;
    m.win.border_color = color;
    m.win.write_flags |= WF_NO_ADVANCE;
    m.win.title = has_title ? title : nullptr;
    m.win.restore_on_close = 1;

    cur_hide();
    mou_hide();
    Popup *popup = nullptr;
    if (shadow != 0) {
        popup = popup_open(shadow, m.win);
        m.drawn = popup && m.win.client_mode == 1;
    } else {
        m.drawn = win_open(m.win) == 1;
    }
    mou_show();
    for (MenuNode &node : m.nodes)
        draw_node(m, node, false);

    int16_t close_flag = 1;
    int16_t result = KEY_ESC;
    int cur = first >= 1 && first <= n ? first - 1 : 0;
    bool running = n > 0;
    while (running) {
        draw_node(m, m.nodes[static_cast<size_t>(cur)], true);
        kbd_idle_reset();
        int chosen = -1;
        bool leave = false;
        while (chosen < 0 && !leave) {
            int next = cur;
            // Without a mouse the read itself waits (and gives Esc once input has ended).
            if (mouse_handle == MOUSE_NO_HANDLE || kbd_key_ready() || kbd_input_ended()) {
                int16_t key = static_cast<int16_t>(kbd_get());
                if (key == KEY_ENTER) {
                    chosen = cur;
                } else if (key == KEY_ESC) {
                    leave = true;
                } else if (key == KEY_DOWN || key == KEY_RIGHT) {
                    next = (cur + 1) % n;
                } else if (key == KEY_UP || key == KEY_LEFT) {
                    next = (cur + n - 1) % n;
                } else {
                    int want = upper_key(key);
                    for (MenuNode &node : m.nodes) {
                        if (hot_letter(node) != 0 && hot_letter(node) == want) {
                            next = chosen = node.position;
                            break;
                        }
                    }
                    if (chosen < 0)
                        scr_beep();
                }
            } else {
                int buttons = mou_read();
                if (buttons > 0 && (buttons & 0x06)) {
                    int at = node_at_pointer(m);
                    if (at >= 0)
                        next = at;
                    kbd_idle_wait();
                } else if (buttons > 0 && (buttons & 0x18)) {
                    leave = true;
                } else if (mou_click(0) == 1 &&
                           ((m.nodes[static_cast<size_t>(cur)].flags & MI_TOGGLE) ||
                            double_click)) {
                    chosen = cur;
                } else {
                    kbd_idle_wait();
                }
            }
            if (next != cur) {
                draw_node(m, m.nodes[static_cast<size_t>(cur)], false);
                cur = next;
                draw_node(m, m.nodes[static_cast<size_t>(cur)], true);
            }
        }
        if (leave)
            break;
        MenuNode &node = m.nodes[static_cast<size_t>(chosen)];
        int16_t r = node.action(close_flag);
        if (r == KEY_ESC)
            continue;
        result = r;
        if (node.flags & MI_TOGGLE) {
            if (strnlen(node.text, MENU_TEXT_MAX) >= 2)
                node.text[1] = r != 0 ? MENU_CHECK : ' ';
            draw_node(m, node, true);
            result = KEY_ESC;
        } else if (node.flags & MI_CLOSE) {
            break;
        }
    }

    mou_hide();
    if (popup) {
        popup_close(m.win, popup);
    } else if (shadow == 0 && close_flag == 1) {
        win_close(m.win);
    } else {
        // The operation redrew the screen: what was saved under the menu is stale.
        win_set_client_mode(0, m.win);
        CellBuffer().swap(m.win.save_under);
    }
    if (mouse_handle != MOUSE_NO_HANDLE)
        mou_flush_que(mouse_handle);
    mou_show();
    cur_normal();
    menu_last_close_flag = close_flag;
    return result;
}
