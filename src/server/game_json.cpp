/*
 * Turns game snapshots and the bot tables into JSON, and a new-game request into a GameSetup. It
 * keeps no state and takes no lock, working only on what is passed in. Request fields are checked
 * in a fixed order, and the first bad one ends the reading with its reason in `error`; the setup
 * may be half filled by then, so it counts only after a true return. In the game state an absent
 * value goes out as null under its usual key.
 */
#include "server/game_json.h"

#include "adaptive/game_estimate.h"
#include "bots/bot_catalog.h"
#include "bots/elo_label.h"
#include "bots/styles.h"

namespace talvek::server {

using namespace botdata;
using namespace bots;
using namespace core;

using nlohmann::json;

namespace {

// Opponents outside the bot catalogue. They have no rating or style, and both the id lookup and
// the page's list read this one table, so an entry added here shows up in both.
struct SpecialOpponent {
  const char* id;
  const char* name;
};
constexpr SpecialOpponent SPECIAL_OPPONENTS[] = {{"full", "Full strength"},
                                                 {"adaptive", "Adaptive sparring"}};

// A prior from the page lies on the estimate's own scale; no estimate is less sure than the
// population's spread, a few hundred Elo, so a thousand leaves room for any calibration.
constexpr int PRIOR_ELO_MIN = int(adaptive::ESTIMATE_MIN);
constexpr int PRIOR_ELO_MAX = int(adaptive::ESTIMATE_MAX);
constexpr int PRIOR_SIGMA_MIN = 1;
constexpr int PRIOR_SIGMA_MAX = 1000;

std::string styleName(const std::string& styleWord) {
  const StyleProfile* style = findStyle(styleWord);
  return style ? std::string(style->name) : styleWord;
}

json nullUnlessPositive(int value) { return value > 0 ? json(value) : json(nullptr); }

// Looks through the special opponents before the catalogue, so a bot with the same id as one of
// them would not be reached. The rating 0 and empty style given to a special opponent become null
// in the game state. `opponent` is left as it was when the id is unknown.
bool findOpponent(const std::string& id, Opponent& opponent) {
  for (const SpecialOpponent& special : SPECIAL_OPPONENTS)
    if (id == special.id) {
      opponent = {special.id, special.name, 0, ""};
      return true;
    }
  for (const BotProfile& bot : botCatalog())
    if (bot.id == id) {
      opponent = {bot.id, bot.displayName, bot.elo, styleName(bot.style)};
      return true;
    }
  return false;
}

json clockJson(const GameSnapshot& shot) {
  const TimeControl& control = shot.setup.control;
  // The JSON library makes an object of a braced list when every element is a pair that starts
  // with a string; one element of another shape would turn the whole list into an array.
  json clock = {
      {"name", control.name},
      {"running", shot.clockRunning < 0 ? json(nullptr) : json(colorWord(shot.clockRunning))}};
  if (control.timed()) {
    clock["white_ms"] = shot.clockMs[WHITE];
    clock["black_ms"] = shot.clockMs[BLACK];
    clock["increment_ms"] = control.incrementMs;
  } else {
    clock["white_ms"] = clock["black_ms"] = clock["increment_ms"] = nullptr;
  }
  return clock;
}

// A required string field; false with the reason when it is missing or not a string.
bool stringField(const json& request, const char* name, std::string& value, std::string& error) {
  const auto found = request.find(name);
  if (found == request.end() || !found->is_string()) {
    error = std::string("field '") + name + "' must be a string";
    return false;
  }
  value = found->get<std::string>();
  return true;
}

// A whole number in low..high under `name` of `object`; false when it is missing or not one.
bool wholeInRange(const json& object, const char* name, int low, int high, int& value) {
  const auto found = object.find(name);
  // A number written as 1500.0 is parsed as floating point and refused here.
  if (found == object.end() || !found->is_number_integer()) return false;
  // Compared as 64 bits before narrowing: 4294968796 is 2^32 + 1500 and could pass for 1500 if it
  // were cut to a 32-bit int first.
  const int64_t number = found->get<int64_t>();
  if (number < low || number > high) return false;
  value = int(number);
  return true;
}

// The optional "prior": {"elo": E, "sigma": S} of a new-game request.
bool readPrior(const json& request, std::optional<PlayerPrior>& prior, std::string& error) {
  // Cleared first, so that a missing or null prior, which is accepted, leaves none behind from an
  // earlier use of the setup.
  prior.reset();
  const auto found = request.find("prior");
  if (found == request.end() || found->is_null()) return true;
  // Filled aside and copied over only when both numbers are good, so a prior with a bad sigma
  // never leaves its elo in the setup.
  PlayerPrior read;
  if (!found->is_object() ||
      !wholeInRange(*found, "elo", PRIOR_ELO_MIN, PRIOR_ELO_MAX, read.elo) ||
      !wholeInRange(*found, "sigma", PRIOR_SIGMA_MIN, PRIOR_SIGMA_MAX, read.sigma)) {
    error = "prior must be {\"elo\": a whole number from " + std::to_string(PRIOR_ELO_MIN) +
            " to " + std::to_string(PRIOR_ELO_MAX) + ", \"sigma\": a whole number from " +
            std::to_string(PRIOR_SIGMA_MIN) + " to " + std::to_string(PRIOR_SIGMA_MAX) + "}";
    return false;
  }
  prior = read;
  return true;
}

}  // namespace

const char* colorWord(int color) { return color == WHITE ? "white" : "black"; }

json nullIfEmpty(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json botListJson() {
  json styles = json::array();
  for (const StyleProfile& style : STYLE_PROFILES)
    styles.push_back({{"name", style.name}, {"description", style.summary}});
  json bots = json::array();
  for (const BotProfile& bot : botCatalog()) {
    // The "reach" key is present only for bots that have such a note. The test for an empty note
    // must stay ahead of substr(1), which drops the first character and throws on an empty string.
    json entry = {{"id", bot.id}, {"elo", bot.elo}, {"style", styleName(bot.style)}, {"name", bot.displayName}};
    // A label beyond the strongest measured level says what it really plays.
    if (const std::string reach = labelReachNote(bot.elo); !reach.empty()) entry["reach"] = reach.substr(1);
    bots.push_back(entry);
  }
  json special = json::array();
  for (const SpecialOpponent& opponent : SPECIAL_OPPONENTS)
    special.push_back({{"id", opponent.id}, {"name", opponent.name}});
  return {{"styles", styles}, {"bots", bots}, {"special", special}};
}

json stateJson(const GameSnapshot& shot) {
  const Opponent& opponent = shot.setup.opponent;
  json estimate = nullptr;
  if (shot.estimate)
    estimate = {{"elo", shot.estimate->elo},
                {"low", shot.estimate->low},
                {"high", shot.estimate->high},
                {"firm", shot.estimate->firm},
                {"label", shot.estimate->label},
                {"samples", shot.estimate->samples},
                {"sigma", shot.estimate->sigma ? json(*shot.estimate->sigma) : json(nullptr)},
                {"informative", shot.estimate->informative},
                {"moves", shot.estimate->moves},
                {"history", shot.estimate->history}};
  json population = nullptr;
  if (shot.population)
    population = {{"mean", shot.population->mean},
                  {"sigma", shot.population->sigma},
                  {"range_z", shot.population->rangeZ}};
  json prior = nullptr;
  if (shot.setup.prior) prior = {{"elo", shot.setup.prior->elo}, {"sigma", shot.setup.prior->sigma}};
  // The result and the end are separate: after an engine failure `end` has a reason and a message
  // while `result` is null, just as it is during play.
  json end = nullptr;
  if (shot.end.reason != EndReason::None)
    end = {{"reason", endReasonName(shot.end.reason)}, {"message", shot.end.message}};
  return {{"id", shot.id},
          {"fen", shot.fen},
          {"start_fen", shot.startFen},
          {"player", colorWord(shot.setup.playerColor)},
          {"turn", colorWord(shot.turn)},
          {"opponent",
           {{"id", opponent.id},
            {"name", opponent.name},
            {"elo", nullUnlessPositive(opponent.elo)},
            {"style", nullIfEmpty(opponent.style)}}},
          {"clock", clockJson(shot)},
          {"moves", shot.moves},
          {"san", shot.san},
          {"last_move", shot.moves.empty() ? json(nullptr) : json(shot.moves.back())},
          {"check", shot.check},
          {"legal", shot.legal},
          {"thinking", shot.thinking},
          {"live_estimate", shot.setup.liveEstimate},
          {"estimate", estimate},
          {"population", population},
          {"prior", prior},
          {"result", nullIfEmpty(shot.end.result)},
          {"end", end}};
}

bool readGameRequest(const json& request, bool randomColor, GameSetup& setup, std::string& error) {
  if (!request.is_object()) {
    error = "the request must be a JSON object";
    return false;
  }
  std::string opponent, color, clock;
  if (!stringField(request, "opponent", opponent, error) ||
      !stringField(request, "color", color, error) || !stringField(request, "clock", clock, error))
    return false;
  if (!findOpponent(opponent, setup.opponent)) {
    error = "unknown opponent '" + opponent.substr(0, 40) + "'";
    return false;
  }
  if (color == "white" || color == "black")
    setup.playerColor = color == "white" ? WHITE : BLACK;
  else if (color == "random")
    setup.playerColor = randomColor ? WHITE : BLACK;
  else {
    error = "color must be white, black or random";
    return false;
  }
  const auto control = findTimeControl(clock);
  if (!control) {
    error = "clock must be untimed, 3+2, 5+3, 10+5 or 15+10";
    return false;
  }
  setup.control = *control;
  const auto estimate = request.find("estimate");
  if (estimate != request.end() && !estimate->is_boolean()) {
    error = "estimate must be true or false";
    return false;
  }
  // Adaptive has the live estimate even when the request says "estimate": false; for other
  // opponents a missing field means false. The type check above has to come first, because
  // get<bool>() throws on a value that is not a boolean.
  setup.liveEstimate =
      opponent == "adaptive" || (estimate != request.end() && estimate->get<bool>());
  // Only the type of the FEN is checked here. Whether it describes a playable position is found
  // out in GameSession::begin, which answers BadPosition.
  const auto fen = request.find("fen");
  if (fen != request.end() && !fen->is_null() &&
      !stringField(request, "fen", setup.startFen, error))
    return false;
  return readPrior(request, setup.prior, error);
}

}  // namespace talvek::server
