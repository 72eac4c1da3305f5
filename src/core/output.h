#pragma once
// Where the engine's output goes (standard output, or a test's stream), and the lock that keeps
// lines of different threads apart.

#include <mutex>
#include <ostream>

namespace talvek::core {

std::ostream& uciOut();
void setUciOut(std::ostream* out);
std::mutex& outputMutex();

}  // namespace talvek::core
