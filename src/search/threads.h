#pragma once
// The one entry point of a search: installs the limits, runs helper threads that share the
// transposition table, and completes the result of the main thread.

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/position.h"
#include "search/search_request.h"
#include "search/search_result.h"

namespace talvek::search {

void run_search(SearchResult& result, const core::Position& pos, const SearchRequest& request,
                const std::vector<uint64_t>& gameKeys, std::ostream& out);

// Ends the running search as soon as every thread polls the flag.
void stop_search();

}  // namespace talvek::search
