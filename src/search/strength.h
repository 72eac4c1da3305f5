#pragma once
// How the strength handicaps act inside a search: evaluation noise, and the final move choice
// with move noise and blunders. Each search thread draws from its own generator.

#include <random>
#include <vector>

#include "core/move.h"

// The calling thread's generator, seeded with a fixed value at first use.
std::mt19937& search_rng();
void reseed_search_rng(uint32_t seed);

constexpr uint32_t SEARCH_RNG_SEED = 20260101;

// Uniform in -noise..noise when the eval noise is at least 1, else 0 without drawing.
int eval_noise();

// May replace the best move: a blunder picks any root move, move noise any root move scoring
// within the noise of the best. Returns the move to play.
Move strength_choice(const std::vector<Move>& rootMoves, const std::vector<int>& rootScores,
                     int bestScore, Move bestMove);
