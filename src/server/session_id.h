#pragma once
// Names for what the server holds per visitor (games, reviews).

#include <string>

namespace talvek::server {

// 16 random lower-case hex digits: not guessable, so one visitor cannot reach another's game
// or review by counting.
std::string randomSessionId();

}  // namespace talvek::server
