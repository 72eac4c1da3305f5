#pragma once
// The opponent as a GUI names it (UCI_Opponent), and the Elo it states for the player.

#include <optional>
#include <string>

namespace talvek::adaptive {

// The UCI_Opponent value: "<title> <elo> <computer|human> <name...>", title one of GM, IM, FM,
// WGM, WIM or none, elo a whole number up to 4000 or none. False with the reason otherwise.
struct Opponent {
  std::string title;
  std::optional<int> elo;
  bool computer = false;
  std::string name;
};
bool parse_uci_opponent(const std::string& value, Opponent& opponent, std::string& error);

// The Elo a GUI stated for the player (UCI_Opponent), none for the neutral start.
void set_stated_opponent_elo(std::optional<int> elo);
std::optional<int> stated_opponent_elo();

}  // namespace talvek::adaptive
