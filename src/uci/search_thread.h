#pragma once
// The body of the thread every "go" starts: search, choose the move to report, print it.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/position.h"
#include "search/search_request.h"

namespace talvek::uci {

void search_thread(search::SearchRequest request, core::Position pos,
                   std::vector<uint64_t> gameKeys, std::atomic<bool>* started);

}  // namespace talvek::uci
