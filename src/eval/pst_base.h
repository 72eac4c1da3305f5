#pragma once
// The base piece-square tables the weight registry scales and shapes into the working tables.

#include <cstdint>

namespace talvek::eval {

// Indexed [piece kind][sq ^ 56]: written rank 8 first, as published.
extern const int16_t PST_BASE_MG[6][64];
extern const int16_t PST_BASE_EG[6][64];

}  // namespace talvek::eval
