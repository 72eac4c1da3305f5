// The real `talvek --serve` over HTTP on loopback: a whole game as the page plays it, every
// kind of bad request, the busy limit, a flood of requests, and a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine_process.h"
#include "serve_process.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// White mates with Ra8 because Black's own pawns on f7, g7 and h7 shut in the king on g8. The
// string is also compared with the start_fen and the FEN tag the server sends back, so its spacing
// and counters must stay exactly as the server writes them.
const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
// Morphy's opera game: 33 plies to a mate, with a long castling and a queen given up.
const char* OPERA_GAME =
    "[White \"Morphy\"]\n[Black \"Duke Karl / Count Isouard\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 "
    "9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 "
    "15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0";

// Binds one HTTP client to one server port and turns each exchange into a status and a JSON value.
// Status 0 stands for a request that got no HTTP answer, so a lost connection shows up as a failed
// status check and not as a read of an empty result.
struct Api {
  httplib::Client client;
  explicit Api(int port) : client("127.0.0.1", port) {
    // The arguments are seconds and microseconds. A request that overruns either timeout comes
    // back from get and post as status 0.
    client.set_read_timeout(10, 0);
    client.set_connection_timeout(5, 0);
  }
  // Status and parsed body (null when the body is no JSON).
  std::pair<int, json> get(const std::string& path) {
    auto res = client.Get(path.c_str());
    if (!res) return {0, nullptr};
    // Exceptions are off, so a body that does not parse gives a discarded value instead of
    // throwing. is_object() is false for it, which is what expectOneLineError checks first.
    return {res->status, json::parse(res->body, nullptr, false)};
  }
  std::pair<int, json> post(const std::string& path, const std::string& body) {
    auto res = client.Post(path.c_str(), body, "application/json");
    if (!res) return {0, nullptr};
    return {res->status, json::parse(res->body, nullptr, false)};
  }
  std::pair<int, json> newGame(const json& request) { return post("/api/games", request.dump()); }
  // Builds the body through json, so it is well-formed whatever text is passed. Tests that need a
  // broken body call post directly.
  std::pair<int, json> move(const std::string& id, const std::string& move) {
    return post("/api/games/" + id + "/move", json{{"move", move}}.dump());
  }
  std::pair<int, json> newReview(const json& request) {
    return post("/api/reviews", request.dump());
  }
  // Polls the review until it has ended (at most 5 min); its state then.
  json awaitReview(const std::string& id) {
    for (int i = 0; i < 3000; ++i) {
      auto [status, review] = get("/api/reviews/" + id);
      if (status != 200) return nullptr;
      // Anything other than "running" counts as ended, including a cancelled review, so callers
      // still have to check the status. A null result means a failed request or a timeout, which
      // callers catch with is_object().
      if (review["status"] != "running") return review;
      std::this_thread::sleep_for(100ms);
    }
    return nullptr;
  }
  // Polls the game until the engine has answered (at most 30 s); its state then.
  json awaitPlayerTurn(const std::string& id) {
    for (int i = 0; i < 600; ++i) {
      auto [status, state] = get("/api/games/" + id);
      if (status != 200) return nullptr;
      // get<bool>() throws when the field is missing or not a boolean, so a changed reply format
      // ends the test at once instead of polling until the limit.
      if (!state["thinking"].get<bool>()) return state;
      std::this_thread::sleep_for(50ms);
    }
    return nullptr;
  }
};

// A game of many plies with no end: both sides' knights go out and back.
std::string longShuffle(int cycles) {
  // One cycle is 8 plies and ends on the starting position, so cycles can be chained without limit
  // and stay legal. 50 cycles make 400 plies, the longest game a review accepts, and 51 make 408,
  // which it refuses.
  std::string pgn;
  for (int i = 0; i < cycles; ++i) pgn += "Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 ";
  return pgn;
}

// A quick opponent for games whose engine moves are not the point.
json gameRequest(const std::string& color, const std::string& clock = "untimed") {
  // A list of pairs that each begin with a string becomes a JSON object. nlohmann's default object
  // keeps its keys sorted, so dump() writes clock, color, opponent and not the order seen here.
  return {{"opponent", "v700-normal"}, {"color", color}, {"clock", clock}};
}

// Checks the shape that refusals share: an object whose "error" is one non-empty line. The ASSERTs
// leave only this helper, so the calling test goes on to its next case, and the context text is
// what tells the cases apart in the output.
void expectOneLineError(const json& body, const std::string& context) {
  ASSERT_TRUE(body.is_object()) << context;
  ASSERT_TRUE(body.contains("error")) << context << ' ' << body.dump();
  // The conversion throws if "error" holds something other than a string.
  const std::string error = body["error"];
  EXPECT_FALSE(error.empty()) << context;
  EXPECT_EQ(error.find('\n'), std::string::npos) << context;
}

// Follows one game from page load to PGN download. The state returned by each call feeds the next
// step, since the moves played are picked from the server's own legal list.
TEST(ServeHttp, PlaysAGameAsThePageDoes) {
  ServeProcess server;
  ASSERT_GT(server.port(), 0) << server.banner();
  Api api(server.port());

  // Uses the raw client because the page is HTML, which Api::get would try to parse as JSON.
  auto page = api.client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");

  auto [botsStatus, bots] = api.get("/api/bots");
  ASSERT_EQ(botsStatus, 200);
  // These counts, and the index of the "Normal" style below, are tied to the bot data, so adding
  // or reordering entries there means changing them here.
  EXPECT_EQ(bots["bots"].size(), 215u);
  EXPECT_EQ(bots["styles"].size(), 5u);
  // The page speaks English, whatever the data files say.
  EXPECT_EQ(bots["styles"][2]["name"], "Normal");
  EXPECT_EQ(bots["styles"][2]["description"], "The reference style: every weight at its default");
  EXPECT_EQ(bots["special"].size(), 2u);
  const json first = bots["bots"][0];
  for (const char* field : {"id", "elo", "style", "name"})
    EXPECT_TRUE(first.contains(field)) << field;

  auto [created, state] = api.newGame(
      {{"opponent", "v1200-normal"}, {"color", "white"}, {"clock", "3+2"}, {"estimate", true}});
  ASSERT_EQ(created, 201) << state.dump();
  const std::string id = state["id"];
  EXPECT_EQ(state["player"], "white");
  EXPECT_EQ(state["opponent"]["name"], "Waage 1200");
  EXPECT_EQ(state["clock"]["running"], "white");
  // The starting position has 16 pawn moves and 4 knight moves.
  EXPECT_EQ(state["legal"].size(), 20u);

  // Here ply counts White's moves, not half-moves. Each pass adds the player's move and the
  // engine's reply, so the list holds 2 * ply + 2 moves: 2 after the first pass and 8 after the
  // last.
  for (int ply = 0; ply < 4; ++ply) {
    // Taking the first legal move keeps the loop valid whatever the engine answers, as no fixed
    // line could.
    const std::string move = state["legal"][0];
    auto [status, after] = api.move(id, move);
    ASSERT_EQ(status, 200) << after.dump();
    EXPECT_EQ(after["last_move"], move);
    EXPECT_EQ(after["legal"].size(), 0u);  // the engine's turn now
    state = api.awaitPlayerTurn(id);
    ASSERT_TRUE(state.is_object());
    ASSERT_EQ(state["moves"].size(), size_t(2 * ply + 2)) << state.dump();
    EXPECT_EQ(state["san"].size(), state["moves"].size());
    EXPECT_EQ(state["turn"], "white");
    EXPECT_EQ(state["clock"]["running"], "white");
    // Black starts with 180000 ms and gains 2000 ms a move, so the clock can show at most 182000
    // after one reply and 188000 after four. Time spent thinking only lowers it, hence an upper
    // bound and no exact value.
    EXPECT_LE(state["clock"]["black_ms"].get<int>(), 180000 + 2000 * (ply + 1));
  }
  EXPECT_TRUE(state["estimate"].is_object()) << state.dump();
  EXPECT_GE(state["estimate"]["history"].size(), 1u);

  // The player has White, so resigning gives the win to Black.
  auto [resigned, over] = api.post("/api/games/" + id + "/resign", "");
  ASSERT_EQ(resigned, 200);
  EXPECT_EQ(over["result"], "0-1");
  EXPECT_EQ(over["end"]["reason"], "resignation");
  EXPECT_EQ(over["clock"]["running"], nullptr);
  // A finished game answers 409, a conflict with its state, and not the 400 that an illegal move
  // gets in a running game.
  EXPECT_EQ(api.move(id, "e2e4").first, 409);

  auto pgn = api.client.Get(("/api/games/" + id + "/pgn").c_str());
  ASSERT_TRUE(pgn);
  EXPECT_EQ(pgn->status, 200);
  EXPECT_NE(pgn->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
  // The clock "3+2" is given in minutes and seconds but the tag is in seconds, 180+2. Date and
  // PlayerEstimate are matched only up to the opening quote because their values change from run
  // to run.
  for (std::string tag :
       {"[White \"Player\"]", "[Black \"v1200-normal (Waage 1200)\"]", "[Result \"0-1\"]",
        "[TimeControl \"180+2\"]", "[Date \"", "[PlayerEstimate \""})
    EXPECT_NE(pgn->body.find(tag), std::string::npos) << tag << '\n' << pgn->body;
  EXPECT_NE(pgn->body.find("1. " + over["san"][0].get<std::string>() + ' '), std::string::npos)
      << pgn->body;
}

// Asks for no estimate and still expects a live one, so the adaptive opponent has to override the
// request's "estimate" field. The prior must come back unchanged, while the estimate stays null
// until moves have been rated.
TEST(ServeHttp, TheAdaptivePartnerAlwaysShowsTheLiveEstimate) {
  ServeProcess server;
  Api api(server.port());
  const json prior = {{"elo", 1560}, {"sigma", 140}};
  auto [created, state] = api.newGame({{"opponent", "adaptive"},
                                       {"color", "white"},
                                       {"clock", "3+2"},
                                       {"estimate", false},
                                       {"prior", prior}});
  ASSERT_EQ(created, 201) << state.dump();
  EXPECT_EQ(state["opponent"]["name"], "Adaptive sparring");
  EXPECT_TRUE(state["live_estimate"].get<bool>());
  EXPECT_EQ(state["prior"], prior);
  EXPECT_EQ(state["estimate"], nullptr);  // nothing rated yet
  const std::string id = state["id"];
  // The engine's replies are not fixed, so a planned move may turn out illegal, for example when
  // White is in check. The loop variable is a copy, which lets the first legal move take its
  // place.
  for (std::string move : {"e2e4", "g1f3", "f1c4"}) {
    // This refers into state, so it must not be used after state is reassigned at the end of the
    // pass.
    const json& legal = state["legal"];
    if (std::find(legal.begin(), legal.end(), move) == legal.end()) move = legal[0];
    ASSERT_EQ(api.move(id, move).first, 200);
    state = api.awaitPlayerTurn(id);
    ASSERT_TRUE(state.is_object());
  }
  ASSERT_TRUE(state["estimate"].is_object()) << state.dump();
  const json& estimate = state["estimate"];
  EXPECT_GT(estimate["elo"].get<int>(), 0);
  EXPECT_GE(estimate["samples"].get<int>(), 1);
  EXPECT_FALSE(estimate["history"].empty());
  // The range must enclose the estimate but may touch it, so low, elo and high can be equal.
  EXPECT_LE(estimate["low"].get<int>(), estimate["elo"].get<int>());
  EXPECT_GE(estimate["high"].get<int>(), estimate["elo"].get<int>());
  EXPECT_GE(estimate["moves"].get<int>(), 1);
  // The engine's sigma and the population it was calibrated on: the estimate says something
  // about the player exactly when its sigma is below the population's.
  ASSERT_TRUE(estimate["sigma"].is_number_integer()) << state.dump();
  ASSERT_TRUE(state["population"].is_object()) << state.dump();
  const json& population = state["population"];
  EXPECT_GT(population["sigma"].get<double>(), 0);
  EXPECT_GT(population["range_z"].get<double>(), 0);
  // The comparison is strict: a sigma equal to the population's counts as not informative.
  EXPECT_EQ(estimate["informative"].get<bool>(),
            estimate["sigma"].get<double>() < population["sigma"].get<double>())
      << state.dump();
  const std::string pgn = api.client.Get(("/api/games/" + id + "/pgn").c_str())->body;
  // The tag must carry the label of the last polled state. That holds because no move is made
  // between the poll and the download.
  EXPECT_NE(pgn.find("[PlayerEstimate \"" + state["estimate"]["label"].get<std::string>() + "\"]"),
            std::string::npos)
      << pgn;
}

// Covers a game that starts from a given FEN and ends on the player's first move. The reply to
// that move already holds the result, so there is no engine turn to wait for.
TEST(ServeHttp, MateFromAPreparedPositionEndsTheGame) {
  ServeProcess server;
  Api api(server.port());
  json request = gameRequest("white");
  request["fen"] = MATE_IN_ONE;
  auto [created, state] = api.newGame(request);
  ASSERT_EQ(created, 201) << state.dump();
  const std::string id = state["id"];
  EXPECT_EQ(state["start_fen"], MATE_IN_ONE);
  auto [status, over] = api.move(id, "a1a8");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(over["result"], "1-0");
  EXPECT_EQ(over["end"]["reason"], "checkmate");
  EXPECT_EQ(over["san"][0], "Ra8#");
  EXPECT_TRUE(over["check"].get<bool>());
  EXPECT_EQ(over["legal"].size(), 0u);
  const std::string pgn = api.client.Get(("/api/games/" + id + "/pgn").c_str())->body;
  // A PGN reader assumes the usual starting position unless SetUp and FEN say otherwise, so
  // without these tags Ra8 could not be replayed.
  EXPECT_NE(pgn.find("[FEN \"" + std::string(MATE_IN_ONE) + "\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[SetUp \"1\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("1. Ra8# 1-0"), std::string::npos) << pgn;
}

// Sends the bad requests while one game is open, then compares that game with its state at
// creation. The cases share the game, so a single request that slipped through would show in its
// FEN or move list.
TEST(ServeHttp, BadRequestsGetAClearAnswerAndLeaveTheGameAsItWas) {
  ServeProcess server;
  Api api(server.port());
  auto [created, state] = api.newGame(gameRequest("white"));
  ASSERT_EQ(created, 201);
  const std::string id = state["id"];
  const std::string game = "/api/games/" + id;

  // The first field only labels the case in failure messages; path and body are sent as they
  // stand, and status is the exact code expected.
  struct Case {
    const char* what;
    std::string path, body;
    int status;
  };
  // Moves fail at different stages: "e9e4" names no square, "e2e5" is well formed but illegal, and
  // "e2e4q" promotes a pawn that is not on the last rank. Size has its own limit: 5000 characters
  // are merely a bad move (400), while 64 * 1024 characters plus the JSON around them get 413. The
  // FEN that is already mate is the position MATE_IN_ONE reaches after Ra8, with Black to move.
  const Case cases[] = {
      {"broken JSON", game + "/move", "{\"move\": ", 400},
      {"JSON that is no object", game + "/move", "[\"e2e4\"]", 400},
      {"no move field", game + "/move", "{\"mvoe\":\"e2e4\"}", 400},
      {"move that is no string", game + "/move", "{\"move\":1234}", 400},
      {"malformed move", game + "/move", "{\"move\":\"e9e4\"}", 400},
      {"long text as move", game + "/move", json{{"move", std::string(5000, 'x')}}.dump(), 400},
      {"illegal move", game + "/move", "{\"move\":\"e2e5\"}", 400},
      {"promotion that is no move", game + "/move", "{\"move\":\"e2e4q\"}", 400},
      {"unknown game", "/api/games/0123456789abcdef/move", "{\"move\":\"e2e4\"}", 404},
      {"id of the wrong form", "/api/games/..%2f..%2fetc/move", "{\"move\":\"e2e4\"}", 404},
      {"oversized body", game + "/move", "{\"move\":\"" + std::string(64 * 1024, 'a') + "\"}", 413},
      {"bad JSON for a new game", "/api/games", "opponent=full", 400},
      {"unknown opponent", "/api/games", gameRequest("white").dump().replace(15, 11, "v9999-nobot"),
       400},
      {"FEN that is no FEN", "/api/games",
       json{{"opponent", "full"}, {"color", "white"}, {"clock", "untimed"}, {"fen", "not a fen"}}
           .dump(),
       400},
      {"FEN without kings", "/api/games",
       json{{"opponent", "full"},
            {"color", "white"},
            {"clock", "untimed"},
            {"fen", "8/8/8/8/8/8/8/8 w - - 0 1"}}
           .dump(),
       400},
      {"FEN already mate", "/api/games",
       json{{"opponent", "full"},
            {"color", "white"},
            {"clock", "untimed"},
            {"fen", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"}}
           .dump(),
       400},
      {"prior below the scale", "/api/games",
       json{{"opponent", "adaptive"},
            {"color", "white"},
            {"clock", "untimed"},
            {"prior", {{"elo", 40}, {"sigma", 140}}}}
           .dump(),
       400},
      {"prior that is no number", "/api/games",
       json{{"opponent", "adaptive"},
            {"color", "white"},
            {"clock", "untimed"},
            {"prior", {{"elo", "1500"}, {"sigma", 140}}}}
           .dump(),
       400},
      {"unknown API path", "/api/nothing", "{}", 404},
  };
  for (const Case& c : cases) {
    auto [status, body] = api.post(c.path, c.body);
    EXPECT_EQ(status, c.status) << c.what;
    expectOneLineError(body, c.what);
  }
  auto [status, after] = api.get(game);
  ASSERT_EQ(status, 200);
  EXPECT_EQ(after["fen"], state["fen"]);
  EXPECT_EQ(after["moves"].size(), 0u);
  EXPECT_EQ(after["end"], nullptr);
  EXPECT_EQ(api.move(id, "e2e4").first, 200);  // the game still plays
}

// Relies on the engine still searching its first move when e7e5 arrives, so there is no
// awaitPlayerTurn here. Once the engine had moved it would be Black's turn, and the request could
// no longer fail for being out of turn. This is also why it does not use the quick opponent from
// gameRequest.
TEST(ServeHttp, MovesOutOfTurnAreRefused) {
  ServeProcess server;
  Api api(server.port());
  auto [created, state] =
      api.newGame({{"opponent", "full"}, {"color", "black"}, {"clock", "untimed"}});
  ASSERT_EQ(created, 201);
  EXPECT_TRUE(state["thinking"].get<bool>());  // the engine opens
  auto [status, body] = api.move(state["id"], "e7e5");
  EXPECT_EQ(status, 409);
  expectOneLineError(body, "out of turn");
}

TEST(ServeHttp, StaticFilesStayInsideTheWebFolderAndOnlyLoopbackNamesAreServed) {
  ServeProcess server;
  httplib::Client client("127.0.0.1", server.port());
  for (const char* path : {"/../bots.txt", "/..%2fbots.txt", "/%2e%2e/%2e%2e/etc/passwd",
                           "/js/../../bots.txt", "/../../../../../etc/passwd", "/nothing.html"}) {
    // Builds the request by hand to put each path straight into it. An answer is required, so
    // dropping the connection does not pass.
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    httplib::Response response;
    httplib::Error error;
    ASSERT_TRUE(client.send(request, response, error)) << path;
    // Either code will do, since a path may be rejected as malformed or simply not found. The body
    // is searched as well, for a bot id and for the "root:" of a passwd file, so that an error
    // page carrying file contents would also fail.
    EXPECT_TRUE(response.status == 400 || response.status == 404) << path << ' ' << response.status;
    EXPECT_EQ(response.body.find("v700-normal"), std::string::npos) << path;
    EXPECT_EQ(response.body.find("root:"), std::string::npos) << path;
  }
  // A name that only resolves to loopback by a DNS trick is no loopback name.
  for (const char* host : {"evil.example", "evil.example:8080", "127.0.0.1.evil.example"}) {
    // The connection still goes to loopback; only the Host header differs, as it would for a
    // browser sent here under a foreign name. The third name begins with the loopback address, so
    // a check of the prefix alone would let it in.
    auto answer = client.Get("/api/bots", {{"Host", host}});
    ASSERT_TRUE(answer) << host;
    EXPECT_EQ(answer->status, 403) << host;
  }
  // Loopback names are accepted both with and without a port.
  for (const std::string& host :
       {"localhost:" + std::to_string(server.port()), std::string("127.0.0.1")}) {
    auto answer = client.Get("/api/bots", {{"Host", host}});
    ASSERT_TRUE(answer) << host;
    EXPECT_EQ(answer->status, 200) << host;
  }
  auto style = client.Get("/style.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->status, 200);
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css");
}

// Fills both places, sees the third game refused, then frees a place by resigning. Resignation is
// enough; the game does not have to be deleted.
TEST(ServeHttp, PastTheGameLimitTheServerIsBusy) {
  ServeProcess server({"--max-games", "2"});
  Api api(server.port());
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    auto [status, state] = api.newGame(gameRequest("white"));
    ASSERT_EQ(status, 201);
    ids.push_back(state["id"]);
  }
  auto [busy, body] = api.newGame(gameRequest("white"));
  EXPECT_EQ(busy, 503);
  EXPECT_EQ(body, json({{"error", "server busy"}}));
  // Two games mean two engine processes, so the refused request must not have left one behind.
  EXPECT_EQ(server.children().size(), 2u);
  ASSERT_EQ(api.post("/api/games/" + ids[0] + "/resign", "").first, 200);
  EXPECT_EQ(api.newGame(gameRequest("white")).first, 201);  // a finished game frees its place
}

// Mixes good and bad requests from several threads, then checks that neither open game has
// changed. The limit of 3 leaves one place free, because a new-game request at the limit could be
// answered 503 and be counted as a server error.
TEST(ServeHttp, AFloodOfRequestsLeavesTheServerAndOtherGamesIntact) {
  ServeProcess server({"--max-games", "3"});
  Api api(server.port());
  auto [createdA, gameA] = api.newGame(gameRequest("white"));
  auto [createdB, gameB] = api.newGame(gameRequest("white"));
  ASSERT_EQ(createdA, 201);
  ASSERT_EQ(createdB, 201);
  const std::string idA = gameA["id"], idB = gameB["id"];
  ASSERT_EQ(api.move(idA, "d2d4").first, 200);
  // The engine must have replied before the flood starts, or its move would change game A while
  // the test expects it to stand still.
  gameA = api.awaitPlayerTurn(idA);

  constexpr int THREADS = 4, PER_THREAD = 125;
  // Atomic because the sender threads update both counters at the same time.
  std::atomic<int> answered{0}, serverErrors{0};
  std::vector<std::thread> senders;
  // t is captured by value because the loop goes on changing it. The rest is captured by
  // reference, which holds because the threads are joined before those variables go out of scope.
  for (int t = 0; t < THREADS; ++t)
    senders.emplace_back([&, t] {
      // Each thread has its own client, so the requests run side by side and do not queue on one
      // connection.
      Api own(server.port());
      for (int i = 0; i < PER_THREAD; ++i) {
        std::pair<int, json> reply;
        // t * PER_THREAD + i runs from 0 to 499 without repeats, so the six kinds are spread
        // evenly: kinds 0 and 1 are sent 84 times, the others 83 times.
        switch ((t * PER_THREAD + i) % 6) {
          case 0:
            reply = own.get("/api/games/" + idA);
            break;
          case 1:
            reply = own.post("/api/games/" + idA + "/move", "{not json");
            break;
          case 2:
            // Illegal in game A: after 1. d4 and one reply, White's pawn on a2 still blocks the
            // rook.
            reply = own.move(idA, "a1a8");
            break;
          case 3:
            reply = own.get("/api/games/ffffffffffffffff");
            break;
          case 4:
            reply = own.post("/api/games", "{\"opponent\":\"full\",\"color\":7}");
            break;
          case 5:
            reply = own.get("/api/bots");
            break;
        }
        // Counts refusals too, since four of the six kinds are meant to get a 4xx. Only status 0,
        // no answer at all, is left out.
        if (reply.first > 0) ++answered;
        if (reply.first >= 500) ++serverErrors;
      }
    });
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(answered.load(), THREADS * PER_THREAD);
  EXPECT_EQ(serverErrors.load(), 0);

  auto [statusA, afterA] = api.get("/api/games/" + idA);
  auto [statusB, afterB] = api.get("/api/games/" + idB);
  ASSERT_EQ(statusA, 200);
  ASSERT_EQ(statusB, 200);
  EXPECT_EQ(afterA["fen"], gameA["fen"]);
  EXPECT_EQ(afterA["moves"], gameA["moves"]);
  EXPECT_EQ(afterB["fen"], gameB["fen"]);
  EXPECT_EQ(api.move(idB, "e2e4").first, 200);
  EXPECT_EQ(api.get("/api/bots").first, 200);
}

// One game has the engine to move and the other has it waiting for the player, so the stop is
// tried on both.
TEST(ServeHttp, SigtermStopsTheServerAndItsEngines) {
  ServeProcess server;
  Api api(server.port());
  ASSERT_EQ(api.newGame(gameRequest("black")).first, 201);
  ASSERT_EQ(api.newGame(gameRequest("white")).first, 201);
  // The process ids have to be taken while the server runs; after it has stopped they could not be
  // looked up as its children.
  const std::vector<int> engines = server.children();
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_EQ(server.terminate(), 0);
  EXPECT_NE(server.rest().find("serve: stopped"), std::string::npos) << server.rest();
  for (int pid : engines) EXPECT_FALSE(processAlive(pid)) << pid;
}

// Runs a long review, a game and a short review on one server at the same time. The long one must
// still be running when the game's reply arrives, otherwise nothing was shown to run side by side.
TEST(ServeHttp, AReviewSearchesBesideTheGamesAndReadsMates) {
  ServeProcess server;
  Api api(server.port());
  auto [created, game] = api.newGame(gameRequest("white"));
  ASSERT_EQ(created, 201);
  const std::string gameId = game["id"];
  auto [started, shuffle] = api.newReview({{"pgn", longShuffle(50)}});
  ASSERT_EQ(started, 201) << shuffle.dump();
  EXPECT_EQ(shuffle["status"], "running");
  // A review scores positions, not moves: the start plus one after each of the 400 plies.
  EXPECT_EQ(shuffle["total"], 401);
  EXPECT_EQ(shuffle["done"], 0);
  const std::string shuffleId = shuffle["id"];
  // The game's engine and the review's, which the review starts on its own thread.
  for (int i = 0; i < 100 && server.children().size() < 2; ++i) std::this_thread::sleep_for(50ms);
  // The wait above gives up after about 5 s without reporting anything, so the count is checked
  // here.
  ASSERT_EQ(server.children().size(), 2u);

  // The game plays on while the review searches.
  ASSERT_EQ(api.move(gameId, "e2e4").first, 200);
  game = api.awaitPlayerTurn(gameId);
  ASSERT_TRUE(game.is_object());
  EXPECT_EQ(game["moves"].size(), 2u);
  auto [seen, running] = api.get("/api/reviews/" + shuffleId);
  ASSERT_EQ(seen, 200);
  EXPECT_EQ(running["status"], "running") << "the review ended before the game's move was answered";
  EXPECT_LT(running["done"].get<int>(), 401);
  // There is one score for each finished position, so a partial result can be read while the
  // search goes on.
  EXPECT_EQ(running["scores"].size(), running["done"].get<size_t>());

  auto [operaStarted, opera] = api.newReview({{"pgn", OPERA_GAME}});
  ASSERT_EQ(operaStarted, 201) << opera.dump();
  opera = api.awaitReview(opera["id"]);
  ASSERT_TRUE(opera.is_object());
  ASSERT_EQ(opera["status"], "done") << opera["message"];
  EXPECT_EQ(opera["white"], "Morphy");
  EXPECT_EQ(opera["result"], "1-0");
  EXPECT_EQ(opera["player"], nullptr);
  EXPECT_EQ(opera["depth"], 12);
  EXPECT_EQ(opera["thresholds"], json({{"inaccuracy", 50}, {"mistake", 100}, {"blunder", 300}}));
  EXPECT_EQ(opera["clamp_cp"], 1000);
  // The 33 plies and the starting position. Index n in positions and scores is the position after
  // ply n, so White's move 12 is at 2 * 12 - 1 = 23.
  ASSERT_EQ(opera["total"], 34);
  ASSERT_EQ(opera["scores"].size(), 34u);
  EXPECT_EQ(opera["positions"][23]["san"], "O-O-O");
  // Castling is given as the king's own step from e1 to c1, not as king takes rook.
  EXPECT_EQ(opera["positions"][23]["move"], "e1c1");
  // After 16... Nxb8 White mates at once, and then Black is mated on the board.
  EXPECT_EQ(opera["scores"][32], json({{"mate", 1}}));
  EXPECT_EQ(opera["scores"][33], json({{"mate", 0}}));
  EXPECT_TRUE(opera["positions"][33]["check"].get<bool>());
  // moves has no entry for the start, so it is indexed one lower than positions: White's move 16
  // is ply 31 and stands at 30. A sacrifice that forces mate must not be judged an error.
  EXPECT_EQ(opera["moves"][30]["judgement"], nullptr) << "16. Qb8+ gives the queen to mate";
  for (const json& move : opera["moves"]) {
    ASSERT_TRUE(move["loss"].is_number_integer()) << move.dump();
    EXPECT_GE(move["loss"].get<int>(), 0);
  }
  EXPECT_TRUE(opera["moves"][32]["estimates"]["white"].is_object());
  EXPECT_TRUE(opera["moves"][32]["estimates"]["black"].is_object());

  // A cancel keeps what was found and ends the review's engine.
  auto [cancelled, stopped] = api.post("/api/reviews/" + shuffleId + "/cancel", "");
  ASSERT_EQ(cancelled, 200);
  EXPECT_EQ(stopped["status"], "cancelled");
  // The search went on after the running snapshot was taken, so there may be more scores by now
  // but never fewer.
  EXPECT_GE(stopped["scores"].size(), running["scores"].size());
  // The engine may take a moment to exit after the cancel is answered, so this waits up to about 5
  // s for the game's engine to be the only one left.
  for (int i = 0; i < 100 && server.children().size() > 1; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.children().size(), 1u);
  EXPECT_EQ(api.move(gameId, game["legal"][0]).first, 200);  // the game is still on
}

// With a single review place, the refused requests must not take it up: the first proper review
// comes after them and would otherwise get 503.
TEST(ServeHttp, ReviewsAnEndedGameOfItsOwnAndRefusesWhatItCannotReview) {
  ServeProcess server({"--max-reviews", "1"});
  Api api(server.port());
  auto [created, game] = api.newGame(gameRequest("black"));
  ASSERT_EQ(created, 201);
  const std::string id = game["id"];
  // The engine has White and opens. After the player's move and the next wait, the game holds
  // three plies.
  game = api.awaitPlayerTurn(id);
  ASSERT_TRUE(game.is_object());
  ASSERT_EQ(api.move(id, game["legal"][0]).first, 200);
  game = api.awaitPlayerTurn(id);
  ASSERT_TRUE(game.is_object());

  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string error;  // the start of the one-line reason
  };
  // Reasons are matched by their beginning, so text may follow them. The same limits are met from
  // both sides: longShuffle(51) is 408 plies against 400, and 70 * 1024 spaces pass the 64 kB cap
  // before the moves are looked at. In the illegal line, f3 is held by White's knight and no black
  // knight can reach it.
  const Case cases[] = {
      {"a game still on", json{{"game", id}}.dump(), 409, "the game is still in progress"},
      {"an unknown game", json{{"game", "0123456789abcdef"}}.dump(), 404, "no such game"},
      {"neither field", "{}", 400, "give 'pgn'"},
      {"a PGN that is no string", "{\"pgn\": 12}", 400, "give 'pgn'"},
      {"broken JSON", "{\"pgn\": ", 400, "the body must be a JSON object"},
      {"an illegal move", json{{"pgn", "1. e4 e5 2. Nf3 Nf3"}}.dump(), 400,
       "cannot review that PGN: move 2 for Black, 'Nf3', is not a legal move there"},
      {"an unclosed comment", json{{"pgn", "1. e4 {oops"}}.dump(), 400,
       "cannot review that PGN: a comment opened with { is not closed"},
      {"no moves", json{{"pgn", "[Event \"x\"]\n*"}}.dump(), 400,
       "cannot review that PGN: the PGN holds no moves to review"},
      {"a game too long", json{{"pgn", longShuffle(51)}}.dump(), 400,
       "cannot review that PGN: the game is longer than 400 plies"},
      {"a PGN past the size limit", json{{"pgn", std::string(70 * 1024, ' ') + "1. e4"}}.dump(),
       413,
       "the PGN is too long to review: at most 64 kB"},
  };
  for (const Case& c : cases) {
    auto [status, body] = api.post("/api/reviews", c.body);
    EXPECT_EQ(status, c.status) << c.what;
    expectOneLineError(body, c.what);
    EXPECT_TRUE(body["error"].get<std::string>().starts_with(c.error))
        << c.what << ": " << body.dump();
  }
  for (const std::string path : {"/api/reviews/0123456789abcdef", "/api/reviews/../games"}) {
    auto [status, body] = api.get(path);
    EXPECT_EQ(status, 404) << path;
    expectOneLineError(body, path);
  }
  EXPECT_EQ(api.post("/api/reviews/0123456789abcdef/cancel", "").first, 404);

  ASSERT_EQ(api.post("/api/games/" + id + "/resign", "").first, 200);
  // Resigning adds no move, so the game state polled before it still lists the moves to compare
  // with. The player had Black, which makes the result 1-0.
  auto [started, review] = api.newReview({{"game", id}});
  ASSERT_EQ(started, 201) << review.dump();
  EXPECT_EQ(review["player"], "black");
  EXPECT_EQ(review["black"], "Player");
  EXPECT_EQ(review["result"], "1-0");
  // The positions are already in the reply that starts the review, before the scores are. Position
  // 0 is the start and has no move of its own, hence the shift by one.
  ASSERT_EQ(review["positions"].size(), game["moves"].size() + 1);
  for (size_t ply = 0; ply < game["moves"].size(); ++ply)
    EXPECT_EQ(review["positions"][ply + 1]["move"], game["moves"][ply]);
  // One review at a time on this server, until it has ended.
  auto [busy, refusal] = api.newReview({{"pgn", OPERA_GAME}});
  // Depends on the review of three plies still running when the second request arrives.
  EXPECT_EQ(busy, 503);
  expectOneLineError(refusal, "busy");
  review = api.awaitReview(review["id"]);
  ASSERT_TRUE(review.is_object());
  EXPECT_EQ(review["status"], "done");
  EXPECT_EQ(review["done"], review["total"]);
  // The place is free again as soon as the review has ended.
  EXPECT_EQ(api.newReview({{"pgn", OPERA_GAME}}).first, 201);
}

// Runs the program once for each bad command line, then starts two servers to compare their
// banners. Exit status 2 means the options were wrong, while 1 means they were fine but the server
// could not listen.
TEST(ServeCommandLine, ChecksItsOptionsAndWarnsAboutOpenHosts) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output;
  };
  // The numeric cases lie just past a limit or have the wrong form, and the message must repeat
  // the value given. The last address comes from a block reserved for documentation, so a machine
  // should have no interface to bind it to.
  const Case cases[] = {
      {{"--serve", "--port", "http"}, 2, "serve: bad value for --port: http"},
      {{"--serve", "--port", "70000"}, 2, "serve: bad value for --port: 70000"},
      {{"--serve", "--max-games", "0"}, 2, "serve: bad value for --max-games: 0"},
      {{"--serve", "--max-reviews", "17"}, 2, "serve: bad value for --max-reviews: 17"},
      {{"--serve", "--idle-seconds", "-5"}, 2, "serve: bad value for --idle-seconds: -5"},
      {{"--serve", "--colour", "red"}, 2, "serve: unknown option --colour"},
      {{"--serve", "--host"}, 2, "serve: --host needs a value"},
      {{"--serve", "--host", "192.0.2.1", "--port", "0"}, 1, "serve: cannot listen on 192.0.2.1"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = runEngine(c.args, "", 10000);
    EXPECT_EQ(result.exitStatus, c.status) << c.args.back();
    EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
  }
  // Listening on all interfaces is allowed but must be announced, while the default start below
  // must stay free of the warning.
  ServeProcess open({"--host", "0.0.0.0"});
  EXPECT_NE(open.banner().find("warning: listening on 0.0.0.0"), std::string::npos)
      << open.banner();
  ServeProcess loopback;
  EXPECT_EQ(loopback.banner().find("warning"), std::string::npos) << loopback.banner();
}

}  // namespace
