// The directory tree of the current drive: every directory in depth-first order with its
// depth, scanned from the root (and, later, cached in a tree log for the run).
#pragma once

#include <cstdint>

struct TreeNode {
    int16_t level;    // 0 for the root
    char *path;       // from the drive root, without drive letter ("\" for the root)
    TreeNode *prev;
    TreeNode *next;
};

extern TreeNode *tree_head;
extern TreeNode *tree_tail;

// 1: load the tree at the next pass of the main loop; -1: loaded (or not wanted until the
// next drive change); 0: not wanted.
extern int16_t tree_flag;

// Replaces the tree with one scanned from `root` (every caller passes "\"). Returns 0
// when the scan completed, 1 when it was aborted.
int tree_read_disk(const char *root);

// Writes the tree log of the current drive; returns the handle (>= 0) or a negative value.
int tree_log_write();

// Loads the tree log of the current drive when `*flag` is nonzero. Returns the tree head
// or null; `*flag` is 1 on return exactly when the tree came from the log.
TreeNode *tree_log_read(int16_t *flag);

// Releases every node.
void tree_free();
