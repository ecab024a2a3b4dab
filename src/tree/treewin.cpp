// The tree window: the tree of the current drive at the right edge of the screen, drawn with
// line characters, a bar on one directory that the cursor keys and the mouse move, and the
// keys that change to, make and remove the marked directory or switch the drive.
#include "tree/tree.h"

#include "tree/tree_internal.h"

#include "base/path.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/tag.h"
#include "platform/cp437.h"
#include "filelist/view.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// dir_op stays null until a higher layer sets it, so each use in this file tests it first.
TreeOps tree_ops = {.dir_op = nullptr};

namespace {

// Line characters, as code page 437 glyph bytes (put_cell and win_put_run take those).
constexpr uint8_t GLYPH_TEE = 0xC3;        // ├
constexpr uint8_t GLYPH_CORNER = 0xC0;     // └
constexpr uint8_t GLYPH_HORIZONTAL = 0xC4; // ─
constexpr uint8_t GLYPH_VERTICAL = 0xB3;   // │

// Lower limit of the window width that tree_window computes from the deepest level and the longest
// label.
constexpr int MIN_WIDTH = 25;
// One horizontal rule and three lines of help text below the tree.
constexpr int FOOTER_ROWS = 4;
constexpr int MAKE_BOX_HEIGHT = 9;
constexpr int MAKE_BOX_WIDTH = 36;
constexpr int NAME_MAX = 12;

// The open window's area, and what it changed for the list behind it.
struct TreeWindowState {
    Window tree_area{};
    int tree_rows = 0;   // R: rows 0 to R - 1 of the tree area show nodes
    // Directories the window made or removed: the list behind it is brought up to date and
    // redrawn once the window has closed, as drawing it now would write over the window.
    bool list_touched = false;
    std::vector<std::string> removed_paths;
};
TreeWindowState tree_win;

// The listed directory without its drive prefix ("\" at the root).
const char *listed_path()
{
    // With "C:\WORK" this gives "\WORK", the form in which the nodes keep their paths. Testing
    // p[0] first keeps p[1] from being read behind an empty string.
    const char *p = start_state.listed_dir;
    return p[0] && p[1] == ':' ? p + 2 : p;
}

bool is_current(const TreeNode *node)
{
    const char *listed = listed_path();
    return utext_icmp(node->path, listed[0] ? listed : "\\") == 0;
}

// The label of a node: the drive root for the root, else its last name.
std::string label_of(const TreeNode *node)
{
    // The root's own path is just "\", so its label comes from the first three characters of the
    // listed directory, such as "C:\".
    if (node->level == 0)
        return std::string(start_state.listed_dir, strnlen(start_state.listed_dir, 3));
    const char *path = node->path;
    if (path[0] && path[1] == ':')
        path += 2;
    // "\SRC\LIB" gives "LIB". The fallback below keeps a label from being empty when nothing
    // follows the last backslash.
    const char *slash = std::strrchr(path, '\\');
    const char *name = slash ? slash + 1 : path;
    return *name ? name : "\\";
}

// Each level moves the label three columns right: 8 for level 1, 11 for level 2. tree_draw_line
// puts the two line characters at 3 * level + 2 and + 3, which leaves one blank before the label.
// Change both together.
int label_col(const TreeNode *node)
{
    return node->level == 0 ? 2 : 3 * node->level + 5;
}

// The bar's column (one left of the label, as tree_mark marks from the next column) and width.
void bar_of(const TreeNode *node, int *col, int *width)
{
    *col = label_col(node) - 1;
    *width = utext_width(label_of(node));
}

// One cell of the tree area (a code page 437 glyph byte), clipped to it.
void put_cell(Window &area, int row, int col, uint8_t c, uint8_t slot)
{
    if (row < 0 || col < 0 || area.top + row > area.bottom || area.left + col > area.right)
        return;
    scr_put_cell(area.top + row, area.left + col, cp437_to_unicode(c), color_attr(slot));
}

// A label at (row, col) of the tree area, cut between characters at its right edge.
void put_label(Window &area, int row, int col, const std::string &label, uint8_t slot)
{
    int room = area.right - (area.left + col) + 1;
    if (row < 0 || col < 0 || area.top + row > area.bottom || room <= 0)
        return;
    size_t n = utext_fit(label.data(), label.size(), room);
    scr_put_text(area.top + row, area.left + col, color_attr(slot), static_cast<int>(n),
                 label.data());
}

void blank_row(Window &area, int row)
{
    for (int c = 0; area.left + c <= area.right; ++c)
        put_cell(area, row, c, ' ', CLR_DEFAULT);
}

void scroll_area(Window &area, bool up)
{
    if (tree_win.tree_rows < 2)
        return;
    VioCell cell = {' ', color_attr(CLR_DEFAULT)};
    auto top = static_cast<uint16_t>(area.top);
    auto bottom = static_cast<uint16_t>(area.top + tree_win.tree_rows - 1);
    auto left = static_cast<uint16_t>(area.left);
    auto right = static_cast<uint16_t>(area.right);
    if (up)
        static_cast<void>(vio_scroll_up(top, left, bottom, right, 1, &cell)); // Inside the screen.
    else
        static_cast<void>(vio_scroll_dn(top, left, bottom, right, 1, &cell)); // The same.
}

// marked is the node drawn on row `row`, and the two must change together. row stays within 0 to
// tree_rows - 1, and col is one left of the label, as bar_of gives it.
struct Browse {
    TreeNode *marked;
    int row, col, width;
};

// Puts the bar on the node whose path is `path` (letter case ignored), walking down from the
// root drawn on row 0; the root when there is none.
void position(Browse &b, const char *path)
{
    b.marked = tree.tree_head;
    b.row = 0;
    bar_of(b.marked, &b.col, &b.width);
    int end = 0;
    while (!end && utext_icmp(b.marked->path, path) != 0)
        b.marked = tree_move_down(&end, tree_win.tree_area, b.marked, &b.row, &b.col, &b.width);
}

// Puts the bar on `node`, redrawing from the root first.
void position_on(Browse &b, const TreeNode *node)
{
    tree_draw(0);
    tree.tree_top = tree.tree_head;
    b.marked = tree.tree_head;
    b.row = 0;
    bar_of(b.marked, &b.col, &b.width);
    int end = 0;
    while (!end && b.marked != node)
        b.marked = tree_move_down(&end, tree_win.tree_area, b.marked, &b.row, &b.col, &b.width);
}

// A name that makes one directory right below the marked one.
bool plain_name(const char *name)
{
    // "." and ".." name existing directories, and a separator or colon would lead to another place
    // than right below the marked node, where tree_make_dir inserts the new one.
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return !std::strpbrk(name, "\\/:");
}

void make_directory(Browse &b)
{
    Window box{};
    win_define_box((scr.screen_window.bottom - MAKE_BOX_HEIGHT) / 2 + 1,
                   (scr.cols - MAKE_BOX_WIDTH) / 2, MAKE_BOX_HEIGHT, MAKE_BOX_WIDTH,
                   BORDER_SINGLE, box);
    box.color = box.border_color = CLR_WINDOWS;
    box.restore_on_close = 1;
    Popup *popup = popup_open(CLR_SHADOW, box);
    if (popup && box.client_mode == 1)
        win_write_at(1, -1, box, "Enter name of directory:");
    char name[NAME_MAX + 1] = {};
    int key = edit_line(3, 6, NAME_MAX, menu_bar_slot(), EF_REQUIRED, NAME_MAX, name, box);
    popup_close(box, popup);
    if (key == KEY_ESC)
        return;
    char path[PATH_BUF];
    TreeNode *made = nullptr;
    if (plain_name(name) && path_join(b.marked->path, name, path) == 0)
        made = tree_make_dir(path, b.marked);
    if (!made) {
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Make Directory Error");
        return;
    }
    tree_win.list_touched = true;
    position_on(b, made);
}

void remove_directory(Browse &b)
{
    std::string path = b.marked->path;
    TreeNode *next = tree_remove_dir(b.marked);
    if (next) {
        tree_win.removed_paths.push_back(path);
        tree_win.list_touched = true;
    }
    if (!next) {
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Remove Directory Error");
        return;
    }
    position_on(b, next);
}

// Takes the removed directories out of the list and redraws it.
void update_list()
{
    for (const std::string &path : tree_win.removed_paths) {
        // Tree paths have no drive; a root's parent is its backslash.
        char parent[PATH_BUF];
        dir_of(path.c_str(), parent);
        if (!parent[0] || std::strlen(parent) == 2)
            std::strcat(parent, "\\");
        const char *listed = start_state.listed_dir;
        const char *listed_tail = listed[0] && listed[1] == ':' ? listed + 2 : listed;
        if (utext_icmp(parent[1] == ':' ? parent + 2 : parent, listed_tail) != 0)
            continue;
        const char *name = name_of(path.c_str());
        for (int32_t i = 1; i <= entry_list.last; ++i) {
            const FileEntry &e = entry_list.entries[i];
            if (e.name && e.mark != MARK_REMOVED && (e.attr & FILE_DIRECTORY) &&
                utext_icmp(e.name, name) == 0) {
                static_cast<void>(tag_exclude(i)); // i is a listed entry
                break;
            }
        }
    }
    tree_win.removed_paths.clear();
    if (list_view.top + list_view.row - 1 > entry_list.last && entry_list.last > 0)
        list_view.row = static_cast<int16_t>(std::max(1, entry_list.last - list_view.top + 1));
    if (!list_layout_state.list_screen_stale) {
        for (int16_t row = 1; row <= video.list_rows; ++row) {
            int index = list_view.top + row - 1;
            if (index <= entry_list.last)
                list_build_row(0, row, &entry_list.entries[index]);
            else
                list_row_empty(0, row);
        }
        list_redraw_all();
        list_draw_row(entry_list.last >= list_view.top + list_view.row - 1
                          ? entry_list.entries[list_view.top + list_view.row - 1].mark
                          : MARK_UNTAGGED,
                      list_view.row, 1);
    }
}

// Waits for the next key or mouse event. False once input has ended for good (a hung-up
// terminal, a used-up test script): the window is then left as with Esc.
bool wait_input()
{
    // A signal (a resized window) ends one wait without input; a wait that ends so twice in
    // a row had no input to wait for.
    for (int tries = 0; tries < 2; ++tries)
        if (kbd_wait_input(-1) || keyboard_key_ready() || mou_queued() > 0)
            return true;
    return false;
}

// The key of the next input, or 0 for a click that was handled (`result` set when it ends
// the window).
int next_input(Browse &b, int16_t *result)
{
    for (;;) {
        if (keyboard_peek())
            return keyboard_get();
        if (mouse.mouse_handle == MOUSE_NO_HANDLE)
            return keyboard_get();
        int buttons = mouse_read();
        int down = mouse_button_down(buttons);
        if (down == 2) {
            *result = TREE_UNCHANGED;
            return 0;
        }
        if (down != 1) {
            if (!wait_input())
                return KEY_ESC;
            continue;
        }
        int row = mouse.mouse_event.row, col = mouse.mouse_event.col;
        if (col < tree_win.tree_area.left || col > tree_win.tree_area.right) {
            scr_beep();
            if (!wait_input())
                return KEY_ESC;
            continue;
        }
        if (row < tree_win.tree_area.top) {
            dos_sleep(30);
            return KEY_UP;
        }
        if (row >= tree_win.tree_area.top + tree_win.tree_rows) {
            dos_sleep(30);
            return KEY_DOWN;
        }
        TreeNode *node = tree.tree_top;
        for (int i = tree_win.tree_area.top; node && i < row; ++i)
            node = node->next;
        if (!node) {
            scr_beep();
            if (!wait_input())
                return KEY_ESC;
            continue;
        }
        b.marked = node;
        b.row = row - tree_win.tree_area.top;
        bar_of(node, &b.col, &b.width);
        return KEY_ENTER;
    }
}

int16_t browse()
{
    Browse b{};
    const char *listed = listed_path();
    position(b, listed[0] ? listed : "\\");
    for (;;) {
        tree_mark(CLR_REVERSE, b.row, b.col, b.width, tree_win.tree_area);
        int16_t result = 0;
        int key = next_input(b, &result);
        tree_mark(is_current(b.marked) ? CLR_TAG : CLR_DEFAULT, b.row, b.col, b.width,
                  tree_win.tree_area);
        if (result)
            return result;
        int end = 0;
        switch (key) {
        case KEY_ENTER:
            if (is_current(b.marked))
                return TREE_UNCHANGED;
            if (!tree_ops.dir_op || tree_ops.dir_op(TREE_OP_CD, b.marked->path) != 0) {
                scr_beep();
                break;
            }
            list_view.row = 1;
            return TREE_CHANGED;
        case KEY_ESC:
            return TREE_UNCHANGED;
        case 'L':
        case 'l': {
            char letter = 0;
            if (ask_drive(letter) == KEY_ESC || !letter)
                break;
            int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
            if (drive < 0 || drive > 25 || scan_select_drive(drive) != 0) {
                scr_beep();
                break;
            }
            return TREE_CHANGED;
        }
        case 'M':
        case 'm':
            make_directory(b);
            break;
        case 'R':
        case 'r':
            remove_directory(b);
            break;
        case KEY_DOWN:
        case KEY_RIGHT:
            b.marked = tree_move_down(&end, tree_win.tree_area, b.marked, &b.row, &b.col, &b.width);
            break;
        case KEY_UP:
        case KEY_LEFT:
            b.marked = tree_move_up(&end, tree_win.tree_area, b.marked, &b.row, &b.col, &b.width);
            break;
        case KEY_PGDN:
            for (int i = 0; i < tree_win.tree_rows - 1 && !end; ++i)
                b.marked = tree_move_down(&end, tree_win.tree_area, b.marked, &b.row, &b.col,
                                          &b.width);
            break;
        case KEY_PGUP:
            for (int i = 0; i < tree_win.tree_rows - 1 && !end; ++i)
                b.marked = tree_move_up(&end, tree_win.tree_area, b.marked, &b.row, &b.col,
                                        &b.width);
            break;
        case KEY_END:
            while (!end)
                b.marked = tree_move_down(&end, tree_win.tree_area, b.marked, &b.row, &b.col,
                                          &b.width);
            break;
        case KEY_HOME:
            if (b.marked != tree.tree_head)
                position_on(b, tree.tree_head);
            break;
        default:
            break;
        }
    }
}

}  // namespace

void tree_window_reset_state()
{
    tree_win = TreeWindowState{};
}

// Relies on the depth-first order. With levels 1, 2, 2, 1, the first level 2 node has a later
// sibling at level 2. The second has none, because the level 1 node comes first, but at level 1 it
// does get 1.
int tree_has_later_sibling(int level, const TreeNode *node)
{
    for (const TreeNode *n = node ? node->next : nullptr; n; n = n->next) {
        if (n->level == level)
            return 1;
        if (n->level < level)
            return 0;
    }
    return 0;
}

void tree_draw_line(Window &area, TreeNode *node, int *row, int *col, int *width)
{
    if (node->level > 0) {
        ++*row;
        int n = node->level;
        bool later = tree_has_later_sibling(n, node);
        put_cell(area, *row, 3 * n + 2, later ? GLYPH_TEE : GLYPH_CORNER, CLR_DEFAULT);
        put_cell(area, *row, 3 * n + 3, GLYPH_HORIZONTAL, CLR_DEFAULT);
        for (int i = n - 1; i >= 1; --i)
            if (tree_has_later_sibling(i, node))
                put_cell(area, *row, 3 * i + 2, GLYPH_VERTICAL, CLR_DEFAULT);
    }
    std::string label = label_of(node);
    uint8_t slot = is_current(node) ? CLR_TAG : CLR_DEFAULT;
    put_label(area, *row, label_col(node), label, slot);
    bar_of(node, col, width);
}

TreeNode *tree_draw(int keep_area)
{
    if (keep_area != 1)
        for (int r = 0; r < tree_win.tree_rows; ++r)
            blank_row(tree_win.tree_area, r);
    int row = 0, col = 0, width = 0;
    for (TreeNode *node = tree.tree_head; node; node = node->next) {
        if (node != tree.tree_head && row >= tree_win.tree_rows - 1)
            break;
        tree_draw_line(tree_win.tree_area, node, &row, &col, &width);
    }
    return tree.tree_head;
}

void tree_mark(uint8_t slot, int row, int col, int width, Window &area)
{
    if (row < 0 || area.top + row > area.bottom)
        return;
    int first = col + 1;
    int last = std::min(col + width, area.right - area.left);
    if (first > last)
        return;
    uint8_t attr = color_attr(slot);
    // The row lies inside the tree window, so the write cannot miss the screen.
    static_cast<void>(vio_wrt_n_attr(&attr, static_cast<uint16_t>(last - first + 1),
                                     static_cast<uint16_t>(area.top + row),
                                     static_cast<uint16_t>(area.left + first)));
}

TreeNode *tree_move_down(int *end, Window &area, TreeNode *node, int *row, int *col, int *width)
{
    if (!node->next) {
        *end = 1;
        return node;
    }
    node = node->next;
    if (*row + 1 >= tree_win.tree_rows) {
        scroll_area(area, true);
        blank_row(area, tree_win.tree_rows - 1);
        int r = tree_win.tree_rows - 2;
        tree_draw_line(area, node, &r, col, width);
        *row = tree_win.tree_rows - 1;
        if (tree.tree_top && tree.tree_top->next)
            tree.tree_top = tree.tree_top->next;
    } else {
        ++*row;
        bar_of(node, col, width);
    }
    return node;
}

TreeNode *tree_move_up(int *end, Window &area, TreeNode *node, int *row, int *col, int *width)
{
    if (!node->prev) {
        *end = 1;
        return node;
    }
    node = node->prev;
    if (*row - 1 < 0) {
        scroll_area(area, false);
        blank_row(area, 0);
        int r = node->level == 0 ? 0 : -1;
        tree_draw_line(area, node, &r, col, width);
        *row = 0;
        tree.tree_top = node;
    } else {
        --*row;
        bar_of(node, col, width);
    }
    return node;
}

TreeNode *tree_make_dir(const char *path, TreeNode *parent)
{
    if (!tree.tree_head || !parent || !tree_ops.dir_op)
        return nullptr;
    if (tree_ops.dir_op(TREE_OP_MD, path) != 0)
        return nullptr;
    TreeNode *node = tree_new_node(static_cast<int16_t>(parent->level + 1), path);
    if (!node)
        return nullptr;
    // The new directory goes behind the parent's older subdirectories, where a scan of the
    // disk in the order the directories were made would put it.
    TreeNode *after = parent;
    while (after->next && after->next->level > parent->level)
        after = after->next;
    node->prev = after;
    node->next = after->next;
    if (after->next)
        after->next->prev = node;
    else
        tree.tree_tail = node;
    after->next = node;
    // The log of this run keeps up with the tree.
    if (start_state.tree_flag != TREE_NOT_WANTED)
        static_cast<void>(tree_log_write()); // The log only saves a later scan.
    return node;
}

TreeNode *tree_remove_dir(TreeNode *node)
{
    if (!node || node == tree.tree_head || !tree_ops.dir_op)
        return nullptr;
    if (tree_ops.dir_op(TREE_OP_RD, node->path) != 0)
        return nullptr;
    TreeNode *prev = node->prev;
    TreeNode *next = node->next;
    if (prev)
        prev->next = next;
    else
        tree.tree_head = next;
    if (next)
        next->prev = prev;
    else
        tree.tree_tail = prev;
    std::free(node->path);
    std::free(node);
    if (start_state.tree_flag != TREE_NOT_WANTED)
        static_cast<void>(tree_log_write()); // The log only saves a later scan.
    return prev ? prev : next;
}

int16_t tree_window(int16_t may_read_log)
{
    scr_ensure_init();
    if (!tree.tree_head) {
        tree_log_read(&may_read_log);
        if (!tree.tree_head) {
            may_read_log = 0;
            if (tree_read_disk("\\") != 0) {
                tree_free();
                return TREE_UNCHANGED;
            }
        }
    }
    if (!tree.tree_head)
        return TREE_UNCHANGED;
    int deepest = 0, longest = 0;
    for (const TreeNode *n = tree.tree_head; n; n = n->next) {
        deepest = std::max(deepest, static_cast<int>(n->level));
        longest = std::max(longest, utext_width(label_of(n)));
    }
    int width = std::max(MIN_WIDTH, 3 * deepest + longest + 9);
    int last_col = scr.cols - 1;
    Window w{};
    win_define(0, scr.rows - 1, std::max(0, last_col - width), last_col,
               0, 0, BORDER_SINGLE, w);
    w.color = CLR_DEFAULT;
    w.border_color = CLR_TOP_STATUS;
    w.write_flags = WF_NO_PAD;
    w.restore_on_close = 1;
    w.title = " Directory Tree ";
    mouse_hide();
    if (!win_open(w)) {
        mouse_show();
        return TREE_UNCHANGED;
    }
    win_set_client_mode(1, w);
    int client_rows = w.bottom - w.top + 1;
    int client_cols = w.right - w.left + 1;
    w.color = CLR_TOP_STATUS;
    win_goto(client_rows - FOOTER_ROWS, 0, w);
    win_put_run(GLYPH_HORIZONTAL, client_cols, w);
    win_set_attr(CLR_TOP_STATUS, REGION_ROW, w);
    static const char *const FOOTER[] = {"(L)og (M)kdir (R)mdir", "Enter to Select", "Esc to Quit"};
    for (int i = 0; i < 3; ++i) {
        int row = client_rows - FOOTER_ROWS + 1 + i;
        win_write_at(row, -1, w, FOOTER[i]);
        win_goto(row, 0, w);
        win_set_attr(CLR_TOP_STATUS, REGION_ROW, w);
    }
    w.color = CLR_DEFAULT;

    win_copy(w, tree_win.tree_area);
    win_set_rect(w.top, w.left, client_rows - 3, client_cols, tree_win.tree_area);
    // A screen too small for the footer still shows one node.
    tree_win.tree_rows = std::max(1, tree_win.tree_area.bottom - tree_win.tree_area.top);
    tree_draw(1);
    tree.tree_top = tree.tree_head;
    if (start_state.tree_flag != TREE_NOT_WANTED && may_read_log == 0)
        static_cast<void>(tree_log_write()); // The log only saves a later scan.
    mouse_show();

    // The list must not draw over the window while a directory is made or removed.
    int16_t stale = list_layout_state.list_screen_stale;
    list_layout_state.list_screen_stale = 1;
    tree_win.list_touched = false;
    tree_win.removed_paths.clear();
    int16_t result = browse();
    list_layout_state.list_screen_stale = stale;

    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        static_cast<void>(mou_flush_que(mouse.mouse_handle)); // An open handle always flushes.
    mouse_hide();
    win_set_client_mode(0, w);
    win_close(w);
    if (tree_win.list_touched)
        update_list();
    mouse_show();
    tree.tree_top = nullptr;
    return result;
}
