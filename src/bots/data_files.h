#pragma once
// The text data files written from the compiled-in tables: weights_default.txt, styles.txt,
// elo_profile.txt, bots.txt and bots.json.

#include <string>

namespace talvek::bots {

std::string defaultWeightsText();
std::string stylesText();
std::string eloProfileText();
std::string botsText();
std::string botsJson();

// Writes `text` as the file `name` of an existing directory; false with "cannot write <path>".
bool writeDataFile(const std::string& directory, const std::string& name, const std::string& text,
                   std::string& error);
// Writes the five files into an existing directory; returns 5, or -1 with the error text.
int generateDataFiles(const std::string& directory, std::string& error);

}  // namespace talvek::bots
