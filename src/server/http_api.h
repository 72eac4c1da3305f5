#pragma once
// The play page's HTTP routes: the JSON API over the game registry, and the static files of
// the web folder.

#include <string>

namespace httplib {
class Server;
}
class GameRegistry;

// Largest request body accepted; every API body is a few hundred bytes.
constexpr size_t MAX_REQUEST_BYTES = 16 * 1024;

// Installs the routes, limits and error answers; false when the web folder cannot be served.
bool installRoutes(httplib::Server& server, GameRegistry& games, const std::string& webDir);
