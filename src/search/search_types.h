#pragma once
// Score conventions and limits shared by every part of the search.

#include <cstdint>

namespace talvek::search {

// Scores are centipawns from the side to move's view. A side that is checkmated at ply p
// scores p - MATE_SCORE, so a mate delivered n plies from the root scores MATE_SCORE - n.
constexpr int MATE_SCORE = 31000;
constexpr int MATE_BOUND = 30000;   // beyond +-MATE_BOUND a score is a mate score
constexpr int SCORE_NONE = -32000;  // no score; also the search's minus infinity
constexpr int SCORE_DRAW = 0;

// The search stops descending at this ply and returns the static evaluation.
constexpr int MAX_PLY = 127;
// Per-ply stack entries: enough for MAX_PLY and the child that returns at once beyond it.
constexpr int SEARCH_STACK_SIZE = 132;
// Longest principal variation kept per ply.
constexpr int MAX_PV = 16;
// Depths stored in the transposition table fit in six bits.
constexpr int MAX_TT_DEPTH = 63;

enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

constexpr bool isMateScore(int score) { return score > MATE_BOUND || score < -MATE_BOUND; }
constexpr int matedAt(int ply) { return ply - MATE_SCORE; }

}  // namespace talvek::search
