// The directory tree of the current drive: every directory in depth-first order with its
// depth, scanned from the root or loaded from the drive's tree log (a cache valid for one
// run of the program), the tree window that shows it, and the whole-disk listing built on it.
#pragma once

#include "base/start.h"
#include "screen/window.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TreeNode {
    int16_t level;    // 0 for the root
    char *path;       // from the drive root, without drive letter ("\" for the root)
    TreeNode *prev;
    TreeNode *next;
};

// The tree module's state: the node list, the scan in progress and the window's first row.
struct TreeState {
    TreeNode *tree_head = nullptr;
    TreeNode *tree_tail = nullptr;
    // The node drawn on the first row of the tree area while the tree window is open.
    TreeNode *tree_top = nullptr;
    // False once a scan was aborted: such a tree is not logged.
    bool tree_complete = false;
    // The level given to the directories the scan finds.
    int16_t scan_depth = 0;
    // Set by Esc in the progress box; Ctrl+Break sets the platform's break flag.
    bool scan_escaped = false;
    // Directories counted since the keyboard was last looked at.
    unsigned dirs_unchecked = 0;
};
extern TreeState tree;

// Frees the tree and puts the tree module (list, scan and window) back to its start state.
void tree_reset_state();

// tree_flag, whether the main loop loads the tree, is part of the start state.

// The message of the progress box of a scan.
constexpr char TREE_SCAN_MESSAGE[] = "Reading Disk Information . . .";

// Replaces the tree with one scanned from `root` (every caller passes "\"). Returns 0
// when the scan completed, 1 when it was aborted (Esc in the progress box, or Ctrl+Break);
// the directories found until then stay in the tree.
[[nodiscard]] int tree_read_disk(const char *root);

// The recursive step of tree_read_disk: appends the directories below `path` (a path from
// the drive root) at tree_tail. Links, pseudo file systems, other mounted file systems and
// loops are not entered; a directory that cannot be read contributes nothing.
void tree_scan_dir(const char *path);

// Writes the tree log of the current drive (drives from C: up, and only a tree whose scan
// was not aborted). Returns 0 when it was written (or the drive keeps no log),
// TREE_LOG_NO_TREE when there is no complete tree to write, else the negated errno of the
// write; nothing is reported.
[[nodiscard]] int tree_log_write();
constexpr int TREE_LOG_NO_TREE = -1;

// Loads the tree log of the current drive when `*flag` is nonzero (and the drive is C: or
// later). Returns the tree head (the current one when no log was loaded); `*flag` is 1 on
// return exactly when the tree came from the log. A log of another run, or a damaged or
// truncated one, is ignored.
TreeNode *tree_log_read(int16_t *flag);

// Releases every node; tree_head and tree_tail become null.
void tree_free();

// ---- The tree log's layout ----

// 8 bytes of start stamp, then per node: level (int16), L (uint16, the path's length with its
// NUL) and the path with its NUL, little-endian, until the end of the file.
constexpr size_t TREE_LOG_STAMP = 8;
constexpr size_t TREE_LOG_RECORD_HEAD = 4;
constexpr size_t TREE_LOG_PATH_MAX = 256;   // L at most
// A log larger than this is no log of a real tree.
constexpr size_t TREE_LOG_LIMIT = 64u << 20;

struct TreeLogRecord {
    int16_t level;
    std::string path;
};

// Results of tree_log_parse.
constexpr int TREE_LOG_OK = 0;
constexpr int TREE_LOG_STALE = 1;    // the stamp of another run
constexpr int TREE_LOG_DAMAGED = 2;  // truncated, or records that no tree has

// Parses a tree log (any bytes). TREE_LOG_OK with `out` set only for a whole log of `stamp`
// whose records form a tree: the root first, each level at most one deeper than the one
// before, each path its parent's path and one more name.
[[nodiscard]] int tree_log_parse(const uint8_t *data, size_t size, const uint8_t stamp[8],
                                 std::vector<TreeLogRecord> &out);

// The tree log of the current tree with `stamp`.
std::string tree_log_format(const uint8_t stamp[8]);

// The cache file name of a drive's tree log: the letter and a hash of its host directory.
std::string tree_log_name(int drive);

// ---- The tree window ----

// Results of tree_window.
constexpr int16_t TREE_UNCHANGED = 2;
constexpr int16_t TREE_CHANGED = 34;

// Shows the tree window. `may_read_log` 1 lets a missing tree come from the log. Returns 2
// (nothing changed, or the scan was aborted) or 34 (the current directory or drive changed:
// the list must be read again).
[[nodiscard]] int16_t tree_window(int16_t may_read_log);

// Draws the tree from tree_head on the tree area (blanked first unless `keep_area` is 1).
TreeNode *tree_draw(int keep_area);
// Draws `node` (the root at *row, any other node one row further); gives the label's column
// and width for the bar.
void tree_draw_line(Window &area, TreeNode *node, int *row, int *col, int *width);
// 1 when a node of `level` follows `node` before any node of a smaller level.
int tree_has_later_sibling(int level, const TreeNode *node);
// Moves the bar one node down (up), scrolling the tree area when needed. Sets *end (and
// stays) at the last (first) node. Returns the marked node.
TreeNode *tree_move_down(int *end, Window &area, TreeNode *node, int *row, int *col, int *width);
TreeNode *tree_move_up(int *end, Window &area, TreeNode *node, int *row, int *col, int *width);
// Gives `width` cells of `row` from column `col` + 1 on the attribute of `slot`.
void tree_mark(uint8_t slot, int row, int col, int width, Window &area);
// Makes the directory `path` below `parent`; returns the new node, inserted behind `parent`,
// or null (the tree is unchanged).
TreeNode *tree_make_dir(const char *path, TreeNode *parent);
// Removes the directory of `node` and its node; returns the node that preceded it (the one
// that followed for the first), or null when it could not be removed.
TreeNode *tree_remove_dir(TreeNode *node);

// ---- Hooks and commands ----

// The operations of higher layers the tree window uses: the directory operations MD, CD and
// RD on a path (0 or a negative code).
struct TreeOps {
    int (*dir_op)(int op, const char *path);
};
extern TreeOps tree_ops;
// The values of `op` (those of the command window's directory operations).
constexpr int TREE_OP_MD = 0;
constexpr int TREE_OP_CD = 1;
constexpr int TREE_OP_RD = 2;

// The internal commands TREE (the tree window, the log may be read) and RTREE (the tree
// dropped and scanned again). Both return tree_window's result, 2 or 34.
[[nodiscard]] int16_t tree_command();
[[nodiscard]] int16_t tree_rescan_command();

// Lets the list view load the tree when tree_flag asks for it, the scan drop it when the
// drive changes, and the main menu open the tree window.
void tree_install_list_ops();
