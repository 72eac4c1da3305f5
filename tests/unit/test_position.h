#pragma once
// Positions from FEN for the unit tests; a FEN the reader rejects fails the test.

#include <gtest/gtest.h>

#include <string>

#include "core/position.h"

inline talvek::core::Position fromFen(const std::string& fen) {
  talvek::core::Position pos;
  std::string error;
  EXPECT_TRUE(talvek::core::parseFen(pos, fen, error)) << fen << ": " << error;
  return pos;
}
