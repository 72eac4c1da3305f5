#pragma once
// How many threads a search uses: the configured count, or an automatic choice when it is 0.

namespace talvek::search {

// Stores the configured count (0 = automatic), clamped to 0..64.
void set_thread_count(int count);
int configured_thread_count();
// The configured count when above 0, otherwise the hardware threads clamped to 1..4.
int effective_thread_count();

}  // namespace talvek::search
