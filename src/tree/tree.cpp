// The directory tree. FIXME: waiting for the tree issue: this is a plain recursive walk
// without progress box or tree log, enough for the whole-disk listing.
#include "tree/tree.h"

#include "base/path.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/dos.h"

#include <cstdlib>
#include <cstring>

TreeNode *tree_head = nullptr;
TreeNode *tree_tail = nullptr;

static int16_t scan_depth = 0;

static TreeNode *tree_append(int16_t level, const char *path)
{
    auto *node = static_cast<TreeNode *>(std::calloc(1, sizeof(TreeNode)));
    char *copy = entry_copy_text(path);
    if (!node || !copy) {
        std::free(node);
        std::free(copy);
        return nullptr;
    }
    node->level = level;
    node->path = copy;
    node->prev = tree_tail;
    if (tree_tail)
        tree_tail->next = node;
    else
        tree_head = node;
    tree_tail = node;
    return node;
}

static void tree_scan_dir(const char *path)
{
    char prefix[PATH_BUF];
    char pattern[PATH_BUF];
    copy_bounded(sizeof prefix, path, prefix);
    size_t n = std::strlen(prefix);
    if (n == 0 || prefix[n - 1] != '\\') {
        if (n + 1 >= sizeof prefix)
            return;
        prefix[n++] = '\\';
        prefix[n] = '\0';
    }
    if (path_join(prefix, "*.*", pattern) != 0)
        return;
    // The level of the directories found here; given back on the one way out below.
    ++scan_depth;
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    // Hidden and system directories (symbolic links, kernel trees) are not found.
    if (scan_find_first(pattern, &hdir, 0x31, &buf) == 0) {
        do {
            if ((buf.attrFile & FILE_DIRECTORY) && buf.achName[0] != '.') {
                char child[PATH_BUF];
                if (path_join(prefix, buf.achName, child) == 0 && tree_append(scan_depth, child))
                    tree_scan_dir(child);
            }
            uint16_t count = 1;
            if (dos_find_next(hdir, &buf, &count) != 0 || count == 0)
                break;
        } while (true);
    }
    dos_find_close(hdir);
    --scan_depth;
}

int tree_read_disk(const char *root)
{
    tree_free();
    scan_depth = 0;
    if (!tree_append(0, root))
        return 1;
    tree_scan_dir(root);
    return 0;
}

int tree_log_write()
{
    return 0;
}

TreeNode *tree_log_read(int16_t *flag)
{
    if (flag)
        *flag = 0;
    return nullptr;
}

void tree_free()
{
    for (TreeNode *node = tree_head; node;) {
        TreeNode *next = node->next;
        std::free(node->path);
        std::free(node);
        node = next;
    }
    tree_head = tree_tail = nullptr;
    scan_depth = 0;
}

// The tree log of the drive when there is one, else a scan of the whole drive that is
// then logged.
static void load_tree()
{
    int16_t from_log = 1;
    if (!tree_log_read(&from_log)) {
        tree_read_disk("\\");
        tree_log_write();
    }
}

void tree_install_list_ops()
{
    list_ops.load_tree = load_tree;
    scan_hooks.drive_changed = tree_free;
}
