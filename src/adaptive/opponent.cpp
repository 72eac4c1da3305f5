/*
 * Turns a UCI_Opponent value into an Opponent and holds one process-wide Elo for the player.
 * Parsing does not store the Elo: a caller has to pass it to set_stated_opponent_elo before
 * follow_player can read it as the level's prior.
 */
#include "adaptive/opponent.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "bots/label_map.h"

namespace talvek::adaptive {

namespace {

std::optional<int> statedElo;

const char* const TITLES[] = {"GM", "IM", "FM", "WGM", "WIM", "none"};

bool readElo(const std::string& word, std::optional<int>& elo) {
  if (word == "none") {
    elo.reset();
    return true;
  }
  // The length cap comes before std::stoi, so the conversion cannot overflow, and allowing digits
  // only refuses a sign: "-5" and "12000" both fail here.
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int value = std::stoi(word);
  if (value > bots::LABEL_ELO_MAX) return false;
  elo = value;
  return true;
}

}  // namespace

bool parse_uci_opponent(const std::string& value, Opponent& opponent, std::string& error) {
  std::istringstream words(value);
  std::string title, elo, kind, name;
  words >> title >> elo >> kind;
  // Takes the rest of the line, so a name may contain spaces; with nothing left it stays empty and
  // is refused below.
  std::getline(words >> std::ws, name);
  // Filled apart from the output, so a refused value leaves the caller's opponent as it was.
  Opponent parsed;
  if (std::find(std::begin(TITLES), std::end(TITLES), title) == std::end(TITLES)) {
    error = "title '" + title + "' is not GM, IM, FM, WGM, WIM or none";
    return false;
  }
  if (!readElo(elo, parsed.elo)) {
    error = "elo '" + elo + "' is not a whole number from 0 to " +
            std::to_string(bots::LABEL_ELO_MAX) + " or none";
    return false;
  }
  if (kind != "computer" && kind != "human") {
    error = "'" + kind + "' is not computer or human";
    return false;
  }
  if (name.empty()) {
    error = "no name";
    return false;
  }
  parsed.title = title;
  parsed.computer = kind == "computer";
  parsed.name = name;
  opponent = parsed;
  return true;
}

void set_stated_opponent_elo(std::optional<int> elo) { statedElo = elo; }

std::optional<int> stated_opponent_elo() { return statedElo; }

}  // namespace talvek::adaptive
