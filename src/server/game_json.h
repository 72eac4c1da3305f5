#pragma once
// The play page's JSON: the bot list, the game state, and reading a new-game request.

#include <nlohmann/json.hpp>
#include <string>

#include "server/game_session.h"

namespace talvek::server {

nlohmann::json botListJson();
nlohmann::json stateJson(const GameSnapshot& shot);
// Turns a new-game request into a setup; false with a one-line reason for bad fields.
// `randomColor` decides "random".
bool readGameRequest(const nlohmann::json& request, bool randomColor, GameSetup& setup,
                     std::string& error);

}  // namespace talvek::server
