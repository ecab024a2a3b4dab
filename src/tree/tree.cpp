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
#include "screen/listcode.h"
#include "screen/mainmenu.h"
#include "screen/progress.h"

#include <cstdlib>
#include <cstring>

TreeState tree;

// The progress box looks at the keyboard once per so many files; a tree of directories
// without files would never get there, so the scan looks itself every so many directories.
constexpr unsigned DIRS_PER_KEY_CHECK = 64;

static bool scan_stopped()
{
    return tree.scan_escaped || kbd_break_flag();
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
    node->prev = tree.tree_tail;
    if (tree.tree_tail)
        tree.tree_tail->next = node;
    else
        tree.tree_head = node;
    tree.tree_tail = node;
    return node;
}

// Counts one directory read; true when the scan is to stop.
static bool count_directory()
{
    if (progress_count(FILE_DIRECTORY))
        tree.scan_escaped = true;
    if (++tree.dirs_unchecked >= DIRS_PER_KEY_CHECK) {
        tree.dirs_unchecked = 0;
        if (keyboard_peek() == KEY_ESC) {
            keyboard_get();
            tree.scan_escaped = true;
        }
    }
    return scan_stopped();
}

// Reads the open directory `dir`, whose path ends in a backslash as `prefix`.
static void scan_open_dir(HDirRead dir, char *prefix, size_t prefix_len)
{
    ++tree.scan_depth;
    if (!count_directory()) {
        DirReadEntry e;
        while (!scan_stopped() && dos_dir_read_next(dir, &e) == NO_ERROR) {
            if (!(e.attr & FILE_DIRECTORY)) {
                if (progress_count(static_cast<uint8_t>(e.attr)))
                    tree.scan_escaped = true;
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
            if (!tree_append(tree.scan_depth, prefix)) {
                dos_dir_read_close(child);
                tree.scan_escaped = true; // out of memory: the tree stays as far as it came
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
    --tree.scan_depth;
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
        ++tree.scan_depth;
        count_directory();
        --tree.scan_depth;
        return;
    }
    scan_open_dir(dir, prefix, n);
    dos_dir_read_close(dir);
}

int tree_read_disk(const char *root)
{
    tree_free();
    tree.scan_depth = 0;
    tree.scan_escaped = false;
    tree.dirs_unchecked = 0;
    kbd_clear_break();
    progress_open(CLR_WINDOWS, TREE_SCAN_MESSAGE);
    tree_append(0, root);
    tree_scan_dir(root);
    progress_close();
    int aborted = scan_stopped() ? 1 : 0;
    tree.tree_complete = !aborted && tree.tree_head;
    return aborted;
}

void tree_free()
{
    for (TreeNode *node = tree.tree_tail; node;) {
        TreeNode *prev = node->prev;
        std::free(node->path);
        std::free(node);
        node = prev;
    }
    tree.tree_head = tree.tree_tail = nullptr;
    tree.scan_depth = 0;
    tree.tree_complete = false;
}

void tree_reset_state()
{
    tree_free();
    tree = TreeState{};
    tree_window_reset_state();
}

// The tree log of the drive when there is one, else a scan of the whole drive that is
// then logged (unless it was aborted: a part of a tree is no log of it).
static void load_tree()
{
    int16_t from_log = start_state.tree_flag;
    if (!tree_log_read(&from_log)) {
        static_cast<void>(tree_read_disk("\\")); // As far as it came, the tree is shown.
        static_cast<void>(tree_log_write());      // Without a log it is scanned next time.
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
    static_cast<void>(tree_window(0)); // The list is synchronised whatever the window did.
    return static_cast<int16_t>(ListCode::SYNC);
}

void tree_install_list_ops()
{
    list_ops.load_tree = load_tree;
    scan_ops.drive_changed = tree_free;
    main_menu_ops.tree = tree_menu;
}
