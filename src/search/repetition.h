#pragma once
// The calling search thread's history of position keys along the game and the current line,
// and the repetition test built on it.

#include <cstdint>
#include <vector>

#include "core/position.h"

namespace talvek::search {

struct KeyHistory {
  std::vector<uint64_t> key_history;  // game order, ending with the current position
  int root_index = 0;                 // index of the root position of the current search
  int null_boundary = 0;              // first index after the latest null move on the line
};

KeyHistory& keyHistory();

// Start of a search: the game's keys, with the root's key appended unless it is already the
// last one; the root is the last entry and no null move is on the line.
void seed_key_history(const std::vector<uint64_t>& game_keys, uint64_t root_key);

inline void push_key(uint64_t key) { keyHistory().key_history.push_back(key); }
inline void pop_key() { keyHistory().key_history.pop_back(); }
// A null move hides everything before it from the repetition test while its subtree is
// searched: push returns the boundary to hand back to pop.
int push_null_move_key(uint64_t key);
void pop_null_move_key(int previous_boundary);

// A draw by repetition: the current position (the last key) already occurred at or after the
// root, or occurred twice in the game before the root. Only positions with the same side to
// move count, never across an irreversible move or a null move.
bool is_repetition(const core::Position& pos);

}  // namespace talvek::search
