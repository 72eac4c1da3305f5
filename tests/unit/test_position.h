#pragma once
// Positions from FEN for the unit tests; a FEN the reader rejects fails the test.

#include <gtest/gtest.h>

#include <string>

#include "core/position.h"

inline Position fromFen(const std::string& fen) {
  Position pos;
  std::string error;
  EXPECT_TRUE(parseFen(pos, fen, error)) << fen << ": " << error;
  return pos;
}
