// Pop-up menus run from static item tables.
#include "screen/menu.h"

#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <algorithm>
#include <cstring>
#include <vector>

// An item taken into the running menu; its position is also its client row.
struct MenuNode {
    int position;
    int hot;          // resolved on first drawing; HOT_UNRESOLVED until then
    int16_t flags;
    MenuAction action;
    char *text;
    const char *help;
};

// A menu while it runs (the open menus of MenuState).
struct Menu {
    Window win = {};
    std::vector<MenuNode> nodes;
    uint8_t color = 0;
    uint8_t bar = 0;
    bool drawn = false;
    int width = 0;    // client width
    int cur = 0;      // the highlighted node
    // How it was opened, so it can be opened again over a repainted screen.
    int top = 0, left = 0;
    const BorderStyle *border = nullptr;
    uint8_t shadow = 0;
    const char *title = nullptr;
    int longest = 0;
    Popup *popup = nullptr;
};

MenuState menu_state;

void menu_reset_state()
{
    menu_state = MenuState{};
}

namespace {

// How often a wait for a key without a mouse looks at a shift state that must be polled.
constexpr int MENU_POLL_MS = 50;
// No node: none under the pointer, none chosen, or the menu left.
constexpr int NO_NODE = -1;
// MenuNode::hot before the first drawing resolves it.
constexpr int HOT_UNRESOLVED = -2;


// The first `n` bytes of a node's text as shown: the check-mark byte becomes its glyph.
std::string shown_text(const char *text, size_t n = MENU_TEXT_MAX)
{
    std::string out;
    n = strnlen(text, n);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == MENU_CHECK)
            out += MENU_CHECK_GLYPH;
        else
            out += text[i];
    }
    return out;
}

int hot_index(MenuNode &node)
{
    if (node.hot == HOT_UNRESOLVED) {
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

// The hot letter in upper case (a code point), 0 when the node has none.
int hot_letter(MenuNode &node)
{
    int i = hot_index(node);
    int n = static_cast<int>(strnlen(node.text, MENU_TEXT_MAX));
    if (i < 0 || i >= n)
        return 0;
    uint32_t c = 0;
    utext_next(node.text + i, static_cast<size_t>(n - i), &c);
    if (c >= UTEXT_RAW_BASE)
        return 0;
    return static_cast<int>(utext_upper_char(c));
}

int upper_key(int key)
{
    return key > 0 ? static_cast<int>(utext_upper_char(static_cast<uint32_t>(key))) : key;
}

// The column of the node's hot letter (its byte index counted in columns).
int hot_column(MenuNode &node)
{
    int i = hot_index(node);
    if (i < 0)
        return i;
    return utext_width(shown_text(node.text, static_cast<size_t>(i)));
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
    win_write(shown_text(node.text).c_str(), w);
    w.color = saved;
    // A menu cut by the screen's edge colours no hot letter outside its client area: the
    // cell there is the frame's, or not the menu's at all.
    int hot = hot_column(node);
    if (hot >= 0 && hot < m.width && hot <= w.right - w.left &&
        node.position <= w.bottom - w.top) {
        win_goto(node.position, hot, w);
        win_set_attr(highlighted ? m.color : m.bar, REGION_CELL, w);
    }
}

// The node under the pointer while the left button is down, or NO_NODE.
int node_at_pointer(const Menu &m)
{
    const Window &w = m.win;
    if (!m.drawn || mouse.mouse_event.col < w.left || mouse.mouse_event.col > w.right)
        return NO_NODE;
    int row = mouse.mouse_event.row - w.top;
    if (row < 0 || row >= static_cast<int>(m.nodes.size()))
        return NO_NODE;
    return row;
}

// Takes the shown items of a table into the menu; returns the longest item text.
int take_items(Menu &m, MenuItem *items)
{
    int longest = 0;
    for (MenuItem *it = items; it && it->text[0]; ++it) {
        if (it->flags == MI_HIDDEN || !it->action)
            continue;
        m.nodes.push_back({.position = static_cast<int>(m.nodes.size()),
                           .hot = it->hot >= 0 ? it->hot : HOT_UNRESOLVED,
                           .flags = it->flags,
                           .action = it->action,
                           .text = it->text,
                           .help = it->help});
        longest = std::max(longest, menu_item_width(*it));
    }
    return longest;
}

// Defines the menu's window around its items and title and opens it (as a pop-up with a
// shadow when `shadow` is a colour slot). Returns the pop-up, or null.
Popup *open_menu(Menu &m, int top, int left, const BorderStyle *border, uint8_t shadow,
                 const char *title, int longest)
{
    int n = static_cast<int>(m.nodes.size());
    bool has_title = title && *title;
    int w = std::max(has_title ? utext_width(title, strlen(title)) + 2 : 0, longest);
    m.width = w;
    if (shadow != 0)
        win_define(top, top + n + 3, left, left + w + 7, 0, 0, border, m.win);
    else
        win_define(top, top + n + 1, left, left + w + 1, 0, 0, border, m.win);
    m.win.color = m.color;
    m.win.border_color = m.color;
    m.win.write_flags |= WF_NO_ADVANCE;
    m.win.title = has_title ? title : nullptr;
    m.win.restore_on_close = 1;

    cur_hide();
    mouse_hide();
    Popup *popup = nullptr;
    if (shadow != 0) {
        popup = popup_open(shadow, m.win);
        m.drawn = popup && m.win.client_mode == 1;
    } else {
        m.drawn = win_open(m.win) == 1;
    }
    mouse_show();
    for (MenuNode &node : m.nodes)
        draw_node(m, node, false);
    return popup;
}

// What one key or mouse read asks of the menu.
struct MenuStep {
    int next;           // the item to highlight
    int chosen = NO_NODE; // the item to run, or NO_NODE
    bool leave = false; // the menu closes
};

MenuStep key_step(Menu &m, int cur, int key)
{
    int n = static_cast<int>(m.nodes.size());
    MenuStep step{.next = cur};
    if (key == KEY_ENTER) {
        step.chosen = cur;
    } else if (key == KEY_ESC) {
        step.leave = true;
    } else if (key == KEY_DOWN || key == KEY_RIGHT) {
        step.next = (cur + 1) % n;
    } else if (key == KEY_UP || key == KEY_LEFT) {
        step.next = (cur + n - 1) % n;
    } else {
        int want = upper_key(key);
        for (MenuNode &node : m.nodes) {
            if (hot_letter(node) != 0 && hot_letter(node) == want) {
                step.next = step.chosen = node.position;
                break;
            }
        }
        if (step.chosen < 0)
            scr_beep();
    }
    return step;
}

// True while the pointer lies on the menu's frame or inside it.
bool pointer_on_menu(const Menu &m)
{
    const Window &w = m.win;
    int border = w.client_mode == 1 && w.border ? 1 : 0;
    return m.drawn && mouse.mouse_event.row >= w.top - border && mouse.mouse_event.row <= w.bottom + border &&
           mouse.mouse_event.col >= w.left - border && mouse.mouse_event.col <= w.right + border;
}

// Button 1 held down moves the bar with the pointer, button 2 leaves, and a click of
// button 1 on an item chooses a toggle at once and any other item on a double click. A
// click beside the menu leaves it, as button 2 does: the highlighted item is never run by
// a click that was not on it (a double click on the list behind the menu opened on Exit
// would end the program).
MenuStep mouse_step(Menu &m, int cur)
{
    MenuStep step{.next = cur};
    int button = mouse_button_down(mouse_read());
    if (button == 1) {
        int at = node_at_pointer(m);
        if (at >= 0)
            step.next = at;
        keyboard_idle_wait();
    } else if (button == 2) {
        step.leave = true;
    } else if (mouse_click(0) == 1) {
        int at = node_at_pointer(m);
        if (!pointer_on_menu(m))
            step.leave = true;
        else if (at == cur &&
                 ((m.nodes[static_cast<size_t>(cur)].flags & MI_TOGGLE) || mouse.double_click))
            step.chosen = cur;
    } else {
        keyboard_idle_wait();
    }
    return step;
}

// Opens a menu again over what the screen shows now: what it saved under it is stale and
// is dropped, not restored.
void reopen(Menu &m)
{
    delete m.popup;
    m.popup = nullptr;
    win_set_client_mode(0, m.win);
    CellBuffer().swap(m.win.save_under);
    m.popup = open_menu(m, m.top, m.left, m.border, m.shadow, m.title, m.longest);
    if (m.cur >= 0 && m.cur < static_cast<int>(m.nodes.size()))
        draw_node(m, m.nodes[static_cast<size_t>(m.cur)], true);
}

// Takes up a resized screen at once: what lies under the menus is drawn again (by whoever
// filled vid_list_ops.menu_resized), then every open menu over it, the outermost first. True
// when the screen was resized.
bool take_resize()
{
    bool resized = vid_list_ops.menu_resized ? vid_list_ops.menu_resized()
                                           : vid_check_resize() != ListCode::NONE;
    if (!resized)
        return false;
    for (Menu *open : menu_state.open_menus)
        reopen(*open);
    return true;
}

// Without a mouse: waits for a key or a resized screen. True when a key is there to read,
// also once input has ended for good (the read then gives Esc).
bool wait_for_key()
{
    while (!keyboard_key_ready()) {
        if (take_resize())
            continue;
        if (kbd_wait_idle(-1, MENU_POLL_MS) < 0)
            return true;
    }
    return true;
}

// Moves the bar over the items until one is chosen (returned) or the menu is left (NO_NODE).
int choose(Menu &m, int &cur)
{
    draw_node(m, m.nodes[static_cast<size_t>(cur)], true);
    keyboard_idle_reset();
    for (;;) {
        m.cur = cur;
        take_resize();
        // Without a mouse the wait itself ends once input has ended (the read then gives Esc).
        bool key = mouse.mouse_handle == MOUSE_NO_HANDLE ? wait_for_key()
                                                   : keyboard_key_ready() != 0 || kbd_input_ended();
        MenuStep step = key ? key_step(m, cur, keyboard_get())
                            : mouse_step(m, cur);
        if (step.next != cur) {
            draw_node(m, m.nodes[static_cast<size_t>(cur)], false);
            cur = step.next;
            draw_node(m, m.nodes[static_cast<size_t>(cur)], true);
        }
        if (step.leave)
            return NO_NODE;
        if (step.chosen >= 0)
            return step.chosen;
    }
}

// Closes the menu's window. When the chosen operation redrew the screen (close flag not
// 1), what was saved under the menu is stale and is dropped instead of restored.
void close_menu(Menu &m, Popup *popup, uint8_t shadow, int16_t close_flag)
{
    mouse_hide();
    if (popup) {
        popup_close(m.win, popup);
    } else if (shadow == 0 && close_flag == 1) {
        win_close(m.win);
    } else {
        win_set_client_mode(0, m.win);
        CellBuffer().swap(m.win.save_under);
    }
    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        // An open mouse handle does not refuse this.
        static_cast<void>(mou_flush_que(mouse.mouse_handle));
    mouse_show();
    cur_normal();
}

}  // namespace

std::string menu_item_text(const MenuItem &item)
{
    return shown_text(item.text);
}

int menu_item_width(const MenuItem &item)
{
    std::string t = shown_text(item.text);
    return utext_width(t.data(), t.size());
}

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
    int longest = take_items(m, items);
    m.top = top;
    m.left = left;
    m.border = border;
    m.shadow = shadow;
    m.title = title;
    m.longest = longest;
    m.popup = open_menu(m, top, left, border, shadow, title, longest);
    menu_state.open_menus.push_back(&m);

    int n = static_cast<int>(m.nodes.size());
    int16_t close_flag = 1;
    int16_t result = KEY_ESC;
    int cur = first >= 1 && first <= n ? first - 1 : 0;
    while (n > 0) {
        int chosen = choose(m, cur);
        if (chosen < 0)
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

    menu_state.open_menus.pop_back();
    close_menu(m, m.popup, shadow, close_flag);
    menu_state.menu_last_close_flag = close_flag;
    return result;
}
