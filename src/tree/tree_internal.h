// Helpers shared by the files of the tree module; not part of its interface.
#pragma once

#include "tree/tree.h"

// False once a scan was aborted: such a tree is not logged.
extern bool tree_complete;

// A new node with a copy of `path` (cut at 255 characters), linked to nothing; null when
// there is no memory.
TreeNode *tree_new_node(int16_t level, const char *path);
// Appends a new node at tree_tail; null when there is no memory.
TreeNode *tree_append(int16_t level, const char *path);
