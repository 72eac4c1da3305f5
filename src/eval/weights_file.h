#pragma once
// Weights files: "name = value" lines that override registry values, the listing of every
// weight in the same format, and saving that listing as a file.

#include <string>

namespace talvek::eval {

// Applies every assignment of the file in order. On failure `message` is the error
// ("cannot open '<path>'" or "line <n>: expected 'name = value'") and the weights set by
// earlier lines stay set. On success `message` names unknown weights, or is empty.
bool loadWeightsFile(const std::string& path, std::string& message);

// One line per weight in registry order: "name = value   # min..max, default d".
std::string weightsText();

// Writes a header line and the listing; false with "cannot write '<path>'" on failure.
bool saveWeightsFile(const std::string& path, std::string& error);

}  // namespace talvek::eval
