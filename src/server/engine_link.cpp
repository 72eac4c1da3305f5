/*
 * Drives an engine process over UCI and turns its text output into moves, scores and rating
 * figures. start() must succeed first: it launches the process, completes the handshake and sets
 * the options. think() then sends a position and a go command and reads until a best move, the end
 * of the process or a deadline, while performance() sends its own command and waits for a line its
 * parser accepts. All of them read the same stream of lines and drop what they do not need, so
 * calls have to follow one another.
 */
#include "server/engine_link.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <string_view>

#include "search/uci_score.h"

namespace talvek::server {

using namespace match;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SHOWN_ELO_CAP = 2800;
constexpr std::string_view ABOVE_CAP = ">2800";

OpponentTimeouts linkTimeouts(const EngineSettings& settings) {
  OpponentTimeouts timeouts;
  timeouts.lineMs = settings.lineMs;
  timeouts.readyMs = settings.startMs;
  timeouts.uciMs = settings.startMs;
  return timeouts;
}

// A whole number, signed, and nothing after it.
bool readWhole(const std::string& word, int& value) {
  try {
    size_t used = 0;
    // used tells how far the number reached: "12x" stops at 2 of 3 characters and is refused,
    // though value has been set by then. Words without a number and numbers out of range throw and
    // end as false.
    value = std::stoi(word, &used);
    return used == word.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The shown Elo of one side: a number, or ">2800" above the cap.
bool readShownElo(const std::string& word, int& elo) {
  if (word == ABOVE_CAP) {
    // 2900 keeps "above the cap" distinct from a printed 2800.
    elo = SHOWN_ELO_CAP + 100;
    return true;
  }
  return readWhole(word, elo);
}

// A figure of the estimate: a whole number, or "none" (nullopt inside a true result).
bool readFigure(const std::string& word, std::optional<int>& figure) {
  figure.reset();
  if (word == "none") return true;
  int value = 0;
  // readShownElo would accept ">2800", but an estimate needs a real number, so that word is
  // refused first.
  if (word == ABOVE_CAP || !readShownElo(word, value)) return false;
  figure = value;
  return true;
}

// A finite decimal number and nothing after it.
bool readNumber(const std::string& word, double& value) {
  try {
    size_t used = 0;
    value = std::stod(word, &used);
    // stod also reads "inf" and "nan", which isfinite turns away.
    return used == word.size() && std::isfinite(value);
  } catch (const std::exception&) {
    return false;
  }
}

// One side's fields as read, before they are known to make a range.
struct SideFields {
  std::optional<int> estimate, low, high, sigma;
  bool firm = false, informative = false;
  int moves = 0;
};

// Reads a "<side>_<field>" value into `side`; false when a figure the page uses is malformed.
bool readSideField(std::string_view field, const std::string& value, SideFields& side) {
  if (field == "_estimate") return readFigure(value, side.estimate);
  if (field == "_low") return readFigure(value, side.low);
  if (field == "_high") return readFigure(value, side.high);
  // A sigma of "none" passes, as value_or makes it 0; only a negative number is refused.
  if (field == "_sigma") return readFigure(value, side.sigma) && side.sigma.value_or(0) >= 0;
  if (field == "_firm") side.firm = value == "true";
  if (field == "_informative") side.informative = value == "true";
  if (field == "_estimate_moves") return readWhole(value, side.moves) && side.moves >= 0;
  // Unknown fields count as read, so additional ones on the line do no harm.
  return true;
}

}  // namespace

// Reads key and value pairs after the three fixed words, as in "info string performance white 1500
// black >2800". A malformed figure rejects the whole line, except the sample counts, where atoi
// gives 0 for a word that is no number.
std::optional<PerformanceFigures> parsePerformanceLine(const std::string& line) {
  std::istringstream words(line);
  std::string info, string, performance;
  words >> info >> string >> performance;
  if (info != "info" || string != "string" || performance != "performance") return std::nullopt;
  PerformanceFigures figures;
  bool seen[2] = {false, false};
  SideFields sides[2];
  std::optional<double> mean, sigma, rangeZ;
  for (std::string key, value; words >> key >> value;) {
    if (key == "population_mean" || key == "population_sigma" || key == "range_z") {
      std::optional<double>& figure =
          key == "population_mean" ? mean : key == "population_sigma" ? sigma : rangeZ;
      double number = 0;
      if (!readNumber(value, number)) return std::nullopt;
      figure = number;
      continue;
    }
    const int color = key.starts_with("white") ? 0 : key.starts_with("black") ? 1 : -1;
    if (color < 0) continue;
    // "white" and "black" both have five letters, so the rest is the field: "white_low" leaves
    // "_low", a bare "white" leaves nothing and carries the shown Elo.
    const std::string_view field = std::string_view(key).substr(5);
    if (field.empty()) {
      if (!readShownElo(value, figures.elo[color])) return std::nullopt;
      figures.shown[color] = value;
      seen[color] = true;
    } else if (field == "_samples") {
      figures.samples[color] = std::atoi(value.c_str());
    } else if (!readSideField(field, value, sides[color])) {
      return std::nullopt;
    }
  }
  if (!seen[0] || !seen[1]) return std::nullopt;
  for (int color = 0; color < 2; ++color) {
    const SideFields& side = sides[color];
    // A side lacking one of the three figures gets no range, but its shown Elo is still returned.
    if (!side.estimate || !side.low || !side.high) continue;
    // Without a sigma nothing says the estimate tells the player apart.
    const bool informative = side.informative && side.sigma.has_value();
    figures.range[color] = EstimateRange{*side.estimate, *side.low,  *side.high, side.firm,
                                         side.sigma,     informative, side.moves};
  }
  // The population needs all three values; an incomplete set is ignored, while a sigma or range_z
  // that is not positive rejects the line.
  if (mean && sigma && rangeZ) {
    if (*sigma <= 0 || *rangeZ <= 0) return std::nullopt;
    figures.population = Population{*mean, *sigma, *rangeZ};
  }
  return figures;
}

// "info depth 12 score cp 25 nodes 900" gives 25, and "score mate -1" gives -(MATE_SCORE - 2).
// Words after the number are not read.
std::optional<int> parseInfoScore(const std::string& line) {
  std::istringstream words(line);
  std::string word, kind, number;
  words >> word;
  if (word != "info") return std::nullopt;
  while (words >> word) {
    if (word == "string") return std::nullopt;  // free text, whatever words follow
    if (word == "score") {
      if (!(words >> kind >> number)) return std::nullopt;
      return search::scoreFromUci(kind, number);
    }
  }
  return std::nullopt;
}

EngineLink::EngineLink(const EngineSettings& settings)
    : settings_(settings), engine_(linkTimeouts(settings)) {}

bool EngineLink::start(const EngineRole& role, std::string& error) {
  if (!engine_.start(settings_.path)) {
    error = "cannot start the engine process";
    return false;
  }
  std::ostringstream ignored;
  if (!engine_.uci_exchange(ignored)) {
    error = "the engine process did not answer 'uci'";
    return false;
  }
  engine_.send("setoption name Threads value 1");
  engine_.send("setoption name Hash value 16");
  // "full" sends neither option, and any other name is passed on as a Bot value.
  if (role.opponent == "adaptive")
    engine_.send("setoption name Adaptive value true");
  else if (role.opponent != "full")
    engine_.send("setoption name Bot value " + role.opponent);
  if (role.liveEstimate) engine_.send("setoption name LivePerformance value true");
  // As a GUI states its user's rating; it must come before the game that starts from it.
  if (role.statedElo)
    engine_.send("setoption name UCI_Opponent value none " + std::to_string(*role.statedElo) +
                 " human Player");
  engine_.send("ucinewgame");
  // The answer to isready comes only after the engine has worked through the commands before it,
  // so a true result means the options and the new game have been taken in.
  engine_.send("isready");
  if (!engine_.wait_ready()) {
    error = "the engine process did not answer 'isready'";
    return false;
  }
  return true;
}

ThinkEnd EngineLink::think(const std::string& positionCommand, const std::string& goCommand,
                           int64_t budgetMs, const std::atomic<bool>& cancel, EngineReply& reply) {
  engine_.send(positionCommand);
  engine_.send(goCommand);
  auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs + settings_.graceMs);
  bool stopSent = false;
  std::string line;
  while (true) {
    // After a cancel the loop still waits for the bestmove that "stop" brings. Left unread, it
    // would be taken as the answer to the next think(). The flag keeps "stop" from being sent
    // twice, and the deadline is replaced by the shorter wait for stopping.
    if (cancel.load() && !stopSent) {
      engine_.send("stop");
      stopSent = true;
      deadline = Clock::now() + std::chrono::milliseconds(settings_.stopMs);
    }
    // cancel and the deadline are looked at only between reads, so the time one read may block
    // decides how late either is noticed.
    const bool gotLine = engine_.read_line(line);
    if (gotLine && line.starts_with("bestmove")) {
      if (stopSent) return ThinkEnd::Cancelled;
      std::istringstream words(line);
      words >> line >> reply.move;
      return ThinkEnd::Move;
    }
    // The last score seen wins, and lines without one leave it alone. reply.score is not reset
    // here, so it keeps the caller's value if no score arrives.
    if (gotLine)
      if (const std::optional<int> score = parseInfoScore(line)) reply.score = score;
    // Lines the engine wrote before it died are still read first.
    if (!gotLine && !engine_.running()) return ThinkEnd::Died;
    // Checked after every line too: an engine that only ever prints "info" is hung as well.
    if (Clock::now() > deadline) return stopSent ? ThinkEnd::Cancelled : ThinkEnd::Hung;
  }
}

std::optional<PerformanceFigures> EngineLink::performance() {
  engine_.send("performance");
  const auto deadline = Clock::now() + std::chrono::milliseconds(settings_.stopMs);
  std::string line;
  // Lines the parser does not accept are skipped until the deadline or the end of the process, and
  // both give nullopt.
  while (Clock::now() < deadline && engine_.running())
    if (engine_.read_line(line))
      if (auto figures = parsePerformanceLine(line)) return figures;
  return std::nullopt;
}

}  // namespace talvek::server
