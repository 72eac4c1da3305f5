#pragma once
// The "go" command: parses the limits and starts the search thread.

#include <istream>

#include "core/position.h"
#include "search/search_request.h"

namespace talvek::uci {

// Parses the words after "go" against the position; reports illegal search moves.
search::SearchRequest parseGo(std::istream& words, const core::Position& pos, bool adaptive,
                              bool limitStrength, int multiPvOption, int moveOverhead);

void goCommand(std::istream& words);

}  // namespace talvek::uci
