/*
 * Maps HTTP requests onto the game registry and its sessions. A game route finds its session by
 * the id in the path, calls the session and answers with a fresh snapshot as JSON, or with PGN
 * text for a download. The helpers that can refuse a request send the error answer themselves, so
 * their callers just return. The handlers keep a reference to the registry, which must therefore
 * outlive the server.
 */
#include "server/http_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <random>

#include "server/game_json.h"
#include "server/game_registry.h"

namespace talvek::server {

using nlohmann::json;

namespace {

// Game ids are 16 lower-case hex digits; anything else cannot name a game.
const char* GAME_PATH = R"(/api/games/([0-9a-f]{16}))";
// Used alike for reading, writing and keeping an idle connection open, so a stalled client gives
// its server thread back.
constexpr int REQUEST_TIMEOUT_SECONDS = 5;

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, {{"error", message}});
}

// The request body as a JSON object; false (with the answer sent) when it is not one.
bool readBody(const httplib::Request& req, httplib::Response& res, json& body) {
  // The last argument turns parse exceptions off: broken JSON yields a discarded value. Valid JSON
  // that is not an object, such as [1], is refused as well.
  body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    sendError(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// The game the path names; nullptr (with 404 sent) when there is none.
std::shared_ptr<GameSession> findGame(GameRegistry& games, const httplib::Request& req,
                                      httplib::Response& res) {
  // Group 1 is the id; group 0 would be the whole path. The returned pointer keeps the game alive
  // for this request even if a sweep drops it from the registry meanwhile.
  auto game = games.find(req.matches[1]);
  if (!game) sendError(res, 404, "no such game");
  return game;
}

void newGame(GameRegistry& games, const httplib::Request& req, httplib::Response& res) {
  json body;
  if (!readBody(req, res, body)) return;
  // One generator per server thread, so concurrent requests need no lock for it. Its lowest bit is
  // the coin toss.
  static thread_local std::mt19937 coin{std::random_device{}()};
  GameSetup setup;
  std::string error;
  if (!readGameRequest(body, coin() & 1, setup, error)) return sendError(res, 400, error);
  std::shared_ptr<GameSession> game;
  // The status tells whose problem it is: 503 when all slots are taken, 400 for a start position
  // the client sent, 500 when our engine would not start.
  switch (games.create(setup, game, error)) {
    case CreateOutcome::Busy:
      return sendError(res, 503, "server busy");
    case CreateOutcome::BadPosition:
      return sendError(res, 400, error);
    case CreateOutcome::EngineFailed:
      return sendError(res, 500, error);
    case CreateOutcome::Created:
      return sendJson(res, 201, stateJson(game->snapshot()));
  }
}

void playMove(GameRegistry& games, const httplib::Request& req, httplib::Response& res) {
  auto game = findGame(games, req, res);
  if (!game) return;
  json body;
  if (!readBody(req, res, body)) return;
  const auto move = body.find("move");
  // Checked before get<std::string>(), which throws for any other JSON type.
  if (move == body.end() || !move->is_string())
    return sendError(res, 400, "field 'move' must be a string such as \"e2e4\"");
  // 400 means the move itself is wrong; 409 means it clashes with the state of the game, whatever
  // its text.
  switch (game->playerMove(move->get<std::string>())) {
    case MoveOutcome::Played:
      // Usually taken while the engine is still thinking, so its reply shows up only in a later
      // GET of the game.
      return sendJson(res, 200, stateJson(game->snapshot()));
    case MoveOutcome::Malformed:
      return sendError(res, 400, "not a move in UCI notation (such as e2e4 or e7e8q)");
    case MoveOutcome::Illegal:
      return sendError(res, 400, "illegal move");
    case MoveOutcome::NotPlayersTurn:
      return sendError(res, 409, "it is not your turn");
    case MoveOutcome::GameOver:
      return sendError(res, 409, "the game is over");
  }
}

}  // namespace

// For "localhost:8080" the last colon starts the port and "localhost" is compared. In "[::1]" a
// bracket follows the last colon, so there is no port and the whole text is compared; "[::1]:8080"
// is cut to "[::1]". An empty header matches nothing.
bool isLoopbackHostHeader(const std::string& host) {
  // The port follows the last colon unless that colon is inside an IPv6 "[...]".
  const size_t colon = host.rfind(':');
  const bool hasPort = colon != std::string::npos && host.find(']', colon) == std::string::npos;
  const std::string name = hasPort ? host.substr(0, colon) : host;
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool installRoutes(httplib::Server& server, GameRegistry& games, const std::string& webDir,
                   bool loopbackOnly) {
  server.set_payload_max_length(MAX_REQUEST_BYTES);
  server.set_read_timeout(REQUEST_TIMEOUT_SECONDS);
  server.set_write_timeout(REQUEST_TIMEOUT_SECONDS);
  server.set_keep_alive_timeout(REQUEST_TIMEOUT_SECONDS);
  server.set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

  if (loopbackOnly)
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      // Unhandled lets normal routing go on, while Handled ends the request with the 403. This
      // runs before routing, so it covers the static files as well as the API. A request without a
      // Host header gives an empty string and is refused.
      if (isLoopbackHostHeader(req.get_header_value("Host")))
        return httplib::Server::HandlerResponse::Unhandled;
      sendError(res, 403, "requests must be addressed to 127.0.0.1 or localhost");
      return httplib::Server::HandlerResponse::Handled;
    });
  server.Get("/api/bots", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, botListJson());
  });
  server.Post("/api/games", [&games](const httplib::Request& req, httplib::Response& res) {
    newGame(games, req, res);
  });
  // The pattern has to match the whole path, so "/move", "/resign" and "/pgn" do not land here.
  server.Get(GAME_PATH, [&games](const httplib::Request& req, httplib::Response& res) {
    if (auto game = findGame(games, req, res)) sendJson(res, 200, stateJson(game->snapshot()));
  });
  server.Post(
      std::string(GAME_PATH) + "/move",
      [&games](const httplib::Request& req, httplib::Response& res) { playMove(games, req, res); });
  server.Post(std::string(GAME_PATH) + "/resign",
              [&games](const httplib::Request& req, httplib::Response& res) {
                auto game = findGame(games, req, res);
                if (!game) return;
                // False covers a game that ended earlier and one whose time ran out just as the
                // request came in.
                if (!game->resign()) return sendError(res, 409, "the game is over");
                sendJson(res, 200, stateJson(game->snapshot()));
              });
  server.Get(std::string(GAME_PATH) + "/pgn",
             [&games](const httplib::Request& req, httplib::Response& res) {
               auto game = findGame(games, req, res);
               if (!game) return;
               res.set_content(game->pgn(), "text/plain; charset=utf-8");
               // The id can go into the quoted file name as it is, since the route pattern admits
               // only hex digits.
               res.set_header("Content-Disposition",
                              "attachment; filename=\"talvek-" + req.matches[1].str() + ".pgn\"");
             });

  // Every error without its own body gets a one-line JSON reason.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for errors the handlers sent themselves; their more exact
    // message must not be overwritten.
    if (!res.body.empty()) return;
    const char* reason = res.status == 404   ? "not found"
                         : res.status == 413 ? "request body too large"
                         : res.status == 405 ? "method not allowed"
                                             : "bad request";
    sendError(res, res.status, reason);
  });
  // The client gets a fixed text, and the exception's own message stays out of the answer.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                  std::exception_ptr) { sendError(res, 500, "internal error"); });
  // The library refuses paths that climb out of the mounted folder.
  return server.set_mount_point("/", webDir);
}

}  // namespace talvek::server
