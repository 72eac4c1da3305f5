/*
 * Holds the process-wide output stream, standard output until replaced, and the mutex shared by
 * its writers.
 */
#include "core/output.h"

#include <iostream>

namespace talvek::core {

namespace {
std::ostream* currentOut = &std::cout;
}

std::ostream& uciOut() { return *currentOut; }
void setUciOut(std::ostream* out) { currentOut = out; }
std::mutex& outputMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace talvek::core
