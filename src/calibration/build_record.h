#pragma once
// What a game log records of the engine that played it: the source revision it was built
// from and a hash of each parameter file it found, so a figure can be traced to the code and
// the parameters behind it.

#include <string>
#include <vector>

#include "calibration/campaign.h"

namespace talvek::calibration {

// `git describe --tags --always --dirty` of the source tree at build time, "unknown" outside a
// git checkout.
std::string engine_revision();

// "<file>:<16 hex digits of its 64-bit FNV-1a hash>" for each parameter file the engine finds,
// space-separated, "<file>:none" for one it does not find.
std::string parameter_file_hashes();

// parameter_file_hashes() and, for each participant that plays a form of its own (an
// AdaptiveFile option), " <path>:<hash>" of that file.
std::string played_parameter_hashes(const std::vector<const Participant*>& players);

// The 64-bit FNV-1a hash of `bytes`, as 16 lower-case hex digits.
std::string fnv1a_hex(const std::string& bytes);

}  // namespace talvek::calibration
