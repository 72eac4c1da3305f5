#pragma once
// The 960 start positions of Chess960, numbered as usual: 518 is the standard position.

#include <string>

namespace talvek::core {

constexpr int CHESS960_POSITIONS = 960;
constexpr int CHESS960_STANDARD_NUMBER = 518;

// The X-FEN of start position `number` (0..959; other numbers are taken modulo 960).
std::string chess960StartFen(int number);

}  // namespace talvek::core
