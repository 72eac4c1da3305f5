#pragma once
// Where UCI output goes, and the lock that keeps lines of different threads apart.

#include <mutex>
#include <ostream>

std::ostream& uciOut();
void setUciOut(std::ostream* out);
std::mutex& outputMutex();
