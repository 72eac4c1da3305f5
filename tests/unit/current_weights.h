#pragma once
// Every evaluation weight's current value, for comparing the weights in force before and after.

#include <vector>

#include "eval/weights.h"

inline std::vector<int> currentWeights() {
  std::vector<int> values;
  for (int i = 0; i < talvek::eval::weight_count(); ++i) values.push_back(talvek::eval::weight_current(i));
  return values;
}
