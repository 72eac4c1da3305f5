#pragma once
// The play page's HTTP routes: the JSON API over the games and the reviews, and the static
// files of the web folder.

#include <string>

namespace httplib {
class Server;
}

namespace talvek::server {

class GameRegistry;
class ReviewRegistry;

// Largest request body accepted: room for a pasted PGN with its comments (a long game with
// clock and score comments takes some 20 kB); every other body is a few hundred bytes.
constexpr size_t MAX_REQUEST_BYTES = 64 * 1024;

// Installs the routes, limits and error answers; false when the web folder cannot be served.
// A server on loopback only answers requests addressed to a loopback name, so a web page
// elsewhere cannot reach it through a rebound DNS name.
bool installRoutes(httplib::Server& server, GameRegistry& games, ReviewRegistry& reviews,
                   const std::string& webDir, bool loopbackOnly);
// True when the Host header names this machine's loopback interface (any port).
bool isLoopbackHostHeader(const std::string& host);

}  // namespace talvek::server
