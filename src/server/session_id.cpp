/*
 * Takes one 64-bit draw from a per-thread generator and writes its 16 hex digits, lowest four bits
 * first.
 */
#include "server/session_id.h"

#include <cstdint>
#include <random>

namespace talvek::server {

std::string randomSessionId() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id;
  for (uint64_t bits = generator(); id.size() < 16; bits >>= 4) id += HEX[bits & 15];
  return id;
}

}  // namespace talvek::server
