#pragma once
// Principal-variation alpha-beta below the root, with pruning, reductions and extensions.

#include "core/position.h"

namespace talvek::search {

// Fail-soft search of pos to the given depth; pos is never modified (copy-make).
int search(const core::Position& pos, int depth, int alpha, int beta, int ply, bool cutNode,
           bool allowNull);

// Few pieces and pawns: null moves and pre-move pruning are unsafe here.
bool zugzwang_prone(const core::Position& pos);

// Late-move reductions by depth and move number, built once at start-up.
void init_reduction_table();
int reduction(int depth, int moveNumber);

}  // namespace talvek::search
