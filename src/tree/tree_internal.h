// Helpers shared by the files of the tree module; not part of its interface.
#pragma once

#include "tree/tree.h"

// Puts the tree window's own state back to its start (tree_reset_state calls it).
void tree_window_reset_state();

// A new node with a copy of `path` (cut at 255 characters), linked to nothing; null when
// there is no memory.
TreeNode *tree_new_node(int16_t level, const char *path);
// Appends a new node at tree_tail; null when there is no memory.
TreeNode *tree_append(int16_t level, const char *path);
