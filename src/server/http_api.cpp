/*
 * Turns HTTP requests into calls on the two registries and answers with JSON, or with plain PGN
 * text for a game download. The find and read helpers either deliver what was asked for or have
 * already sent the error answer, so a handler whose helper fails just returns. Answers about a
 * game or a review are built from a snapshot taken after the action. The routes hold both
 * registries by reference, so the registries must outlive the server.
 */
#include "server/http_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <random>

#include "server/game_json.h"
#include "server/game_registry.h"
#include "server/review_json.h"
#include "server/review_registry.h"

namespace talvek::server {

using nlohmann::json;

namespace {

// Game ids are 16 lower-case hex digits; anything else cannot name a game.
const char* GAME_PATH = R"(/api/games/([0-9a-f]{16}))";
// The one capture group is what handlers read as req.matches[1]. httplib matches a pattern against
// the whole path, so this one does not also catch the longer path ending in "/cancel".
const char* REVIEW_PATH = R"(/api/reviews/([0-9a-f]{16}))";
constexpr const char* REVIEWS_PATH = "/api/reviews";
constexpr int REQUEST_TIMEOUT_SECONDS = 5;

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  // nlohmann reads a braced list of pairs that each begin with a string as an object, so this
  // becomes {"error": "..."}.
  sendJson(res, status, {{"error", message}});
}

// The request body as a JSON object; false (with the answer sent) when it is not one.
bool readBody(const httplib::Request& req, httplib::Response& res, json& body) {
  // The last argument turns parse exceptions off: malformed text yields a discarded value instead
  // of a throw.
  body = json::parse(req.body, nullptr, false);
  // Valid JSON of another kind, such as an array or a number, is refused too, because callers go
  // on to look up fields by name.
  if (body.is_discarded() || !body.is_object()) {
    sendError(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// The game the path names; nullptr (with 404 sent) when there is none.
std::shared_ptr<GameSession> findGame(GameRegistry& games, const httplib::Request& req,
                                      httplib::Response& res) {
  // The shared pointer keeps the session alive for the rest of this request, even if the registry
  // lets go of it meanwhile.
  auto game = games.find(req.matches[1]);
  if (!game) sendError(res, 404, "no such game");
  return game;
}

void newGame(GameRegistry& games, const httplib::Request& req, httplib::Response& res) {
  json body;
  if (!readBody(req, res, body)) return;
  // Requests run on several threads and a generator must not be shared between them unguarded, so
  // each thread seeds its own once.
  static thread_local std::mt19937 coin{std::random_device{}()};
  GameSetup setup;
  std::string error;
  if (!readGameRequest(body, coin() & 1, setup, error)) return sendError(res, 400, error);
  std::shared_ptr<GameSession> game;
  // The session pointer is used only in the Created case. Busy has a fixed text; the other two
  // failures pass on the reason that create() wrote.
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
  // A missing field and one of the wrong type get the same answer. Without the type check,
  // get<std::string>() would throw and the client would see a 500.
  const auto move = body.find("move");
  if (move == body.end() || !move->is_string())
    return sendError(res, 400, "field 'move' must be a string such as \"e2e4\"");
  // 400 is for text or a move that the position does not allow, 409 for a request that conflicts
  // with the state of the game and might have been fine at another time.
  switch (game->playerMove(move->get<std::string>())) {
    case MoveOutcome::Played:
      // The snapshot is a separate call after the move, so it may already show what happened in
      // between, such as the engine's reply.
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

// The game a review request names: {"pgn": "<the text of one game>"} or {"game": "<id>"} of a
// game played here that has ended. False with the answer sent when there is none.
bool readReviewRequest(GameRegistry& games, const json& body, httplib::Response& res,
                       ReviewGame& game) {
  // When both fields are given, a string "pgn" wins. A "pgn" of another type is passed over and
  // "game" is tried.
  const auto pgn = body.find("pgn");
  const auto played = body.find("game");
  std::string error;
  if (pgn != body.end() && pgn->is_string()) {
    if (readReviewGame(pgn->get<std::string>(), game, error)) return true;
    sendError(res, 400, "cannot review that PGN: " + error);
    return false;
  }
  if (played == body.end() || !played->is_string()) {
    sendError(res, 400,
              "give 'pgn', the text of one game, or 'game', the id of a game played here");
    return false;
  }
  // Unlike an id in a path, this one has passed no pattern; a string that names no game simply
  // finds nothing and gets the 404.
  const auto session = games.find(played->get<std::string>());
  if (!session) {
    sendError(res, 404, "no such game");
    return false;
  }
  if (!session->over()) {
    sendError(res, 409, "the game is still in progress; review it once it has ended");
    return false;
  }
  if (!readReviewGame(session->pgn(), game, error)) {
    sendError(res, 400, error);  // our own PGN: only a game without moves
    return false;
  }
  // Set last, because readReviewGame() replaces the whole of `game` and leaves the player unset: a
  // PGN alone does not say which side was the player here.
  game.player = session->snapshot().setup.playerColor;
  return true;
}

void newReview(GameRegistry& games, ReviewRegistry& reviews, const httplib::Request& req,
               httplib::Response& res) {
  json body;
  ReviewGame game;
  // The order matters: the second call needs the parsed body, and short-circuiting ensures that a
  // failed read sends only one error answer.
  if (!readBody(req, res, body) || !readReviewRequest(games, body, res, game)) return;
  const auto review = reviews.create(std::move(game));
  if (!review)
    return sendError(res, 503, "the server is running " + std::to_string(reviews.maxRunning()) +
                                   " reviews already; try again when one has ended");
  sendJson(res, 201, reviewJson(review->snapshot()));
}

// The review the path names; nullptr (with 404 sent) when there is none.
std::shared_ptr<ReviewSession> findReview(ReviewRegistry& reviews, const httplib::Request& req,
                                          httplib::Response& res) {
  auto review = reviews.find(req.matches[1]);
  if (!review) sendError(res, 404, "no such review");
  return review;
}

}  // namespace

// Examples: "localhost:8080" is cut at its colon to "localhost"; "[::1]:8080" has no "]" after its
// last colon and is cut to "[::1]"; a bare "[::1]" has its last colon inside the brackets and
// stays whole. A request without a Host header gives an empty name and is refused.
bool isLoopbackHostHeader(const std::string& host) {
  // The port follows the last colon unless that colon is inside an IPv6 "[...]".
  const size_t colon = host.rfind(':');
  const bool hasPort = colon != std::string::npos && host.find(']', colon) == std::string::npos;
  const std::string name = hasPort ? host.substr(0, colon) : host;
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool installRoutes(httplib::Server& server, GameRegistry& games, ReviewRegistry& reviews,
                   const std::string& webDir, bool loopbackOnly) {
  // The library itself answers a longer body with 413, before a handler sees it; the error handler
  // below supplies the text.
  server.set_payload_max_length(MAX_REQUEST_BYTES);
  // A connection occupies one of the library's worker threads while it waits, so each wait on a
  // silent client is bounded.
  server.set_read_timeout(REQUEST_TIMEOUT_SECONDS);
  server.set_write_timeout(REQUEST_TIMEOUT_SECONDS);
  server.set_keep_alive_timeout(REQUEST_TIMEOUT_SECONDS);
  // Game and review states change between two identical requests, so no answer may be stored;
  // "nosniff" holds the browser to the declared content type.
  server.set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

  // This runs ahead of route matching and static files alike, so the check covers both. Handled
  // ends the request with the 403; Unhandled lets it go on to the routes.
  if (loopbackOnly)
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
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
  server.Get(GAME_PATH, [&games](const httplib::Request& req, httplib::Response& res) {
    // A null game needs no else branch, since findGame() has sent the 404.
    if (auto game = findGame(games, req, res)) sendJson(res, 200, stateJson(game->snapshot()));
  });
  server.Post(
      std::string(GAME_PATH) + "/move",
      [&games](const httplib::Request& req, httplib::Response& res) { playMove(games, req, res); });
  server.Post(std::string(GAME_PATH) + "/resign",
              [&games](const httplib::Request& req, httplib::Response& res) {
                auto game = findGame(games, req, res);
                if (!game) return;
                if (!game->resign()) return sendError(res, 409, "the game is over");
                sendJson(res, 200, stateJson(game->snapshot()));
              });
  server.Get(std::string(GAME_PATH) + "/pgn",
             [&games](const httplib::Request& req, httplib::Response& res) {
               auto game = findGame(games, req, res);
               if (!game) return;
               res.set_content(game->pgn(), "text/plain; charset=utf-8");
               // The id can go into the quoted file name as it is: the path pattern admits only
               // hex digits there.
               res.set_header("Content-Disposition",
                              "attachment; filename=\"talvek-" + req.matches[1].str() + ".pgn\"");
             });

  // A review searches on its own thread; these answer at once with what it has found.
  server.Post(REVIEWS_PATH,
              [&games, &reviews](const httplib::Request& req, httplib::Response& res) {
                newReview(games, reviews, req, res);
              });
  // The page polls this route. Each snapshot also renews the review's last-touched time, which
  // keeps the registry from cancelling it as idle.
  server.Get(REVIEW_PATH, [&reviews](const httplib::Request& req, httplib::Response& res) {
    if (auto review = findReview(reviews, req, res))
      sendJson(res, 200, reviewJson(review->snapshot()));
  });
  server.Post(std::string(REVIEW_PATH) + "/cancel",
              [&reviews](const httplib::Request& req, httplib::Response& res) {
                auto review = findReview(reviews, req, res);
                if (!review) return;
                // The result is ignored on purpose: cancelling a review that has already ended
                // changes nothing, and the answer shows the state it ended in.
                review->cancel();
                sendJson(res, 200, reviewJson(review->snapshot()));
              });

  // Every error without its own body gets a one-line JSON reason.
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // The library calls this for error answers sent by the handlers too; without this test their
    // specific reasons would be overwritten.
    if (!res.body.empty()) return;
    // An oversized body never reaches newReview(), so the path is the only sign that it was a
    // review request. The limit of 64 * 1024 bytes is reported as 64 kB.
    const bool pgnTooLong = res.status == 413 && req.path == REVIEWS_PATH;
    const std::string reason =
        pgnTooLong ? "the PGN is too long to review: at most " +
                         std::to_string(MAX_REQUEST_BYTES / 1024) + " kB"
        : res.status == 404 ? "not found"
        : res.status == 413 ? "request body too large"
        : res.status == 405 ? "method not allowed"
                            : "bad request";
    sendError(res, res.status, reason);
  });
  // The client learns only that something failed; the exception's own text is not passed on.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                  std::exception_ptr) { sendError(res, 500, "internal error"); });
  // The library refuses paths that climb out of the mounted folder.
  return server.set_mount_point("/", webDir);
}

}  // namespace talvek::server
