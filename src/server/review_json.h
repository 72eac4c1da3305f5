#pragma once
// The play page's JSON of a game review.

#include <nlohmann/json.hpp>

#include "server/review_session.h"

namespace talvek::server {

// The game's positions and moves, what the review has found so far, and the rules it judges
// by: the search depth, the loss thresholds and the score clamp.
nlohmann::json reviewJson(const ReviewSnapshot& shot);

}  // namespace talvek::server
