// The directory tree of the current drive: every directory in depth-first order with its
// depth, scanned from the root (and, later, cached in a tree log for the run).
#pragma once

#include "base/start.h"

#include <cstdint>

struct TreeNode {
    int16_t level;    // 0 for the root
    char *path;       // from the drive root, without drive letter ("\" for the root)
    TreeNode *prev;
    TreeNode *next;
};

extern TreeNode *tree_head;
extern TreeNode *tree_tail;

// tree_flag, whether the main loop loads the tree, is part of the start state.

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

// Lets the list view load the tree when tree_flag asks for it and the scan drop it when
// the drive changes.
void tree_install_list_ops();
