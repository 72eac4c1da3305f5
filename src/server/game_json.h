#pragma once
// The play page's JSON: the bot list, the game state, and reading a new-game request.

#include <nlohmann/json.hpp>
#include <string>

#include "server/game_session.h"

namespace talvek::server {

// "white" or "black".
const char* colorWord(int color);
// The text, or null for an empty one.
nlohmann::json nullIfEmpty(const std::string& text);
nlohmann::json botListJson();
nlohmann::json stateJson(const GameSnapshot& shot);
// Turns a new-game request into a setup; false with a one-line reason for bad fields.
// `randomColor` decides "random". An optional "prior": {"elo", "sigma"}, whole numbers on the
// estimate's scale, is the player's strength from earlier games, stated to the engine.
bool readGameRequest(const nlohmann::json& request, bool randomColor, GameSetup& setup,
                     std::string& error);

}  // namespace talvek::server
