// The directory tree: the scan of a drive from its root with the progress box, the release
// of the tree, and the automatic build that the main loop and the whole-disk listing ask for.
#include "tree/tree.h"

#include "tree/tree_internal.h"

#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/dirread.h"
#include "platform/kbd.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/progress.h"

#include <cstdlib>
#include <cstring>

TreeNode *tree_head = nullptr;
TreeNode *tree_tail = nullptr;

// The level given to the directories the scan finds.
static int16_t scan_depth = 0;
// Set by Esc in the progress box; Ctrl+Break sets the platform's break flag.
static bool scan_escaped = false;
// Directories counted since the keyboard was last looked at.
static unsigned dirs_unchecked = 0;
bool tree_complete = false;

// The progress box looks at the keyboard once per so many files; a tree of directories
// without files would never get there, so the scan looks itself every so many directories.
constexpr unsigned DIRS_PER_KEY_CHECK = 64;

static bool scan_stopped()
{
    return scan_escaped || kbd_break_flag();
}

TreeNode *tree_new_node(int16_t level, const char *path)
{
    auto *node = static_cast<TreeNode *>(std::calloc(1, sizeof(TreeNode)));
    size_t n = strnlen(path, PATH_MAX_LEN);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (!node || !copy) {
        std::free(node);
        std::free(copy);
        return nullptr;
    }
    std::memcpy(copy, path, n);
    copy[n] = '\0';
    node->level = level;
    node->path = copy;
    return node;
}

TreeNode *tree_append(int16_t level, const char *path)
{
    TreeNode *node = tree_new_node(level, path);
    if (!node)
        return nullptr;
    node->prev = tree_tail;
    if (tree_tail)
        tree_tail->next = node;
    else
        tree_head = node;
    tree_tail = node;
    return node;
}

// Counts one directory read; true when the scan is to stop.
static bool count_directory()
{
    if (progress_count(FILE_DIRECTORY))
        scan_escaped = true;
    if (++dirs_unchecked >= DIRS_PER_KEY_CHECK) {
        dirs_unchecked = 0;
        if (keyboard_peek() == KEY_ESC) {
            keyboard_get();
            scan_escaped = true;
        }
    }
    return scan_stopped();
}

// Reads the open directory `dir`, whose path ends in a backslash as `prefix`.
static void scan_open_dir(HDirRead dir, char *prefix, size_t prefix_len)
{
    ++scan_depth;
    if (!count_directory()) {
        DirReadEntry e;
        while (!scan_stopped() && dos_dir_read_next(dir, &e) == NO_ERROR) {
            if (!(e.attr & FILE_DIRECTORY)) {
                if (progress_count(static_cast<uint8_t>(e.attr)))
                    scan_escaped = true;
                continue;
            }
            // Names beginning with '.' are passed by, as hidden directories are.
            if (e.name[0] == '.' || (e.attr & (FILE_HIDDEN | FILE_SYSTEM)))
                continue;
            size_t n = std::strlen(e.name);
            // A path longer than a path can be is not part of the tree, nor a name holding a
            // backslash: its path would name a directory below another one.
            if (prefix_len + n > PATH_MAX_LEN || std::strchr(e.name, '\\'))
                continue;
            HDirRead child = DIR_READ_NONE;
            uint16_t attr = 0;
            uint16_t rc = dos_dir_read_enter(dir, &child, &attr);
            if ((attr & (FILE_HIDDEN | FILE_SYSTEM)) || rc == ERROR_PATH_NOT_FOUND ||
                rc == ERROR_INVALID_HANDLE) {
                dos_dir_read_close(child);
                continue;
            }
            std::memcpy(prefix + prefix_len, e.name, n + 1);
            if (!tree_append(scan_depth, prefix)) {
                dos_dir_read_close(child);
                scan_escaped = true; // out of memory: the tree stays as far as it came
                break;
            }
            // Directories that cannot be read, other file systems and loops are listed but
            // not entered.
            if (rc == NO_ERROR && prefix_len + n + 1 <= PATH_MAX_LEN) {
                prefix[prefix_len + n] = '\\';
                prefix[prefix_len + n + 1] = '\0';
                scan_open_dir(child, prefix, prefix_len + n + 1);
            }
            dos_dir_read_close(child);
            prefix[prefix_len] = '\0';
        }
    }
    --scan_depth;
}

void tree_scan_dir(const char *path)
{
    char prefix[PATH_BUF + 1];
    size_t n = strnlen(path, PATH_MAX_LEN);
    std::memcpy(prefix, path, n);
    prefix[n] = '\0';
    if (n == 0 || prefix[n - 1] != '\\') {
        prefix[n++] = '\\';
        prefix[n] = '\0';
    }
    HDirRead dir = DIR_READ_NONE;
    if (dos_dir_read_open(path, &dir) != NO_ERROR) {
        // The directory contributes no subdirectories, but it was looked at.
        ++scan_depth;
        count_directory();
        --scan_depth;
        return;
    }
    scan_open_dir(dir, prefix, n);
    dos_dir_read_close(dir);
}

int tree_read_disk(const char *root)
{
    tree_free();
    scan_depth = 0;
    scan_escaped = false;
    dirs_unchecked = 0;
    kbd_clear_break();
    progress_open(CLR_WINDOWS, TREE_SCAN_MESSAGE);
    tree_append(0, root);
    tree_scan_dir(root);
    progress_close();
    int aborted = scan_stopped() ? 1 : 0;
    tree_complete = !aborted && tree_head;
    return aborted;
}

void tree_free()
{
    for (TreeNode *node = tree_tail; node;) {
        TreeNode *prev = node->prev;
        std::free(node->path);
        std::free(node);
        node = prev;
    }
    tree_head = tree_tail = nullptr;
    scan_depth = 0;
    tree_complete = false;
}

// The tree log of the drive when there is one, else a scan of the whole drive that is
// then logged (unless it was aborted: a part of a tree is no log of it).
static void load_tree()
{
    int16_t from_log = tree_flag;
    if (!tree_log_read(&from_log)) {
        tree_read_disk("\\");
        tree_log_write();
    }
}

int16_t tree_command()
{
    return tree_window(1);
}

int16_t tree_rescan_command()
{
    tree_free();
    return tree_window(0);
}

// The main menu's "Directory Tree": the list is synchronised afterwards whatever happened.
static int16_t tree_menu(int16_t &close_flag)
{
    close_flag = 0;
    tree_window(0);
    return -10;
}

void tree_install_list_ops()
{
    list_ops.load_tree = load_tree;
    scan_ops.drive_changed = tree_free;
    main_menu_ops.tree = tree_menu;
}
