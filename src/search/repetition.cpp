/*
 * Keeps a per-thread stack of position keys, the game's first and then the searched line's, and
 * scans it backwards for repeats. Each push needs its matching pop, because the scan starts from
 * the last entry.
 */
#include "search/repetition.h"

#include <algorithm>

#include "search/search_types.h"

namespace talvek::search {

using namespace core;

KeyHistory& keyHistory() {
  static thread_local KeyHistory history;
  return history;
}

void seed_key_history(const std::vector<uint64_t>& game_keys, uint64_t root_key) {
  KeyHistory& history = keyHistory();
  history.key_history.reserve(game_keys.size() + SEARCH_STACK_SIZE + 1);
  history.key_history.assign(game_keys.begin(), game_keys.end());
  if (history.key_history.empty() || history.key_history.back() != root_key)
    history.key_history.push_back(root_key);
  history.null_boundary = 0;
  history.root_index = int(history.key_history.size()) - 1;
}

int push_null_move_key(uint64_t key) {
  KeyHistory& history = keyHistory();
  const int previous = history.null_boundary;
  history.key_history.push_back(key);
  // The null move's own key becomes the boundary, so later positions can still match it but
  // nothing earlier.
  history.null_boundary = int(history.key_history.size()) - 1;
  return previous;
}

void pop_null_move_key(int previous_boundary) {
  KeyHistory& history = keyHistory();
  history.key_history.pop_back();
  history.null_boundary = previous_boundary;
}

bool is_repetition(const Position& pos) {
  const KeyHistory& history = keyHistory();
  const int last = int(history.key_history.size()) - 1;
  // With last at 20, the boundary at 0 and a halfmove clock of 5, the limit is 5 and only indices
  // 18 and 16 are compared.
  const int limit = std::min(last - history.null_boundary, int(pos.halfmoveClock));
  bool seenBeforeRoot = false;
  for (int i = 2; i <= limit; i += 2) {
    const int j = last - i;
    if (history.key_history[j] != pos.key) continue;
    if (j >= history.root_index || seenBeforeRoot) return true;
    seenBeforeRoot = true;
  }
  return false;
}

}  // namespace talvek::search
