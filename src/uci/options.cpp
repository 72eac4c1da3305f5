/*
 * Keeps the option table as text and turns each "setoption" line into a change of engine state.
 * setOption splits the line, ends the running search, finds the entry and passes it to dispatch,
 * which validates the value, acts on the module concerned and stores the text. The weights
 * themselves live in the evaluation registry; the table only mirrors them, so code here that
 * changes weights calls refreshWeightOptions afterwards. While Adaptive is on, a second copy of
 * the table waits to be put back, and the options still accepted in that mode are written to both.
 * buildOptions has to run before lookups can find anything.
 */
#include "uci/options.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "adaptive/adaptive_mode.h"
#include "adaptive/adaptive_params.h"
#include "adaptive/opponent.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "bots/bot_catalog.h"
#include "bots/data_dir.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/output.h"
#include "eval/weights.h"
#include "eval/weights_file.h"
#include "search/search_limits.h"
#include "search/thread_count.h"
#include "search/tt.h"
#include "uci/engine_state.h"

namespace talvek::uci {

using namespace adaptive;
using namespace botdata;
using namespace bots;
using namespace core;
using namespace eval;
using namespace search;

namespace {

std::vector<UciOption> options;
std::optional<std::vector<UciOption>> saved;
// Has to match the default given to "Move Overhead" in buildOptions, which fills the table's text
// but does not set this number.
int moveOverheadMs = 50;

// A decimal integer read like the C library does it (blanks, sign, digits; none reads 0),
// saturated to the int range.
int readInteger(const std::string& text) {
  // strtoll stops at the first non-digit and clips at the long long range instead of throwing, so
  // "12abc" gives 12 and "99999999999" ends as 2147483647.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The same text serves as default and current value. The limits are only what printOptions
// advertises; each handler does its own clamping.
UciOption spinOption(const std::string& name, int defaultValue, int min, int max) {
  const std::string text = std::to_string(defaultValue);
  return {name, "spin", text, text, min, max, -1, {}};
}
UciOption checkOption(const std::string& name) { return {name, "check", "false", "false", 0, 0, -1, {}}; }
UciOption stringOption(const std::string& name) {
  return {name, "string", "<empty>", "<empty>", 0, 0, -1, {}};
}
UciOption styleOption() {
  UciOption option{"Style", "combo", "Normal", "Normal", 0, 0, -1, {}};
  // The choices come from the profile table itself, so a style added there is offered without a
  // change here.
  for (const StyleProfile& style : STYLE_PROFILES) option.vars.emplace_back(style.name);
  return option;
}
// The first choice is also the default, so the list must not be empty.
UciOption comboOption(const std::string& name, std::vector<std::string> choices) {
  return {name, "combo", choices.front(), choices.front(), 0, 0, -1, choices};
}
UciOption buttonOption(const std::string& name) { return {name, "button", "", "", 0, 0, -1, {}}; }

// Sets the value in the table and, while the Adaptive mode keeps a saved copy, in the copy.
void storeSurvivingValue(UciOption& option, const std::string& value) {
  option.value = value;
  // No copy exists outside the Adaptive mode. With one, skipping it would bring the old value back
  // when the mode is switched off.
  if (!saved) return;
  for (UciOption& copy : *saved)
    if (copy.name == option.name) copy.value = value;
}

// Text without digits counts as 0 before the clamp. The upper bound is ELO_MAX, whatever maximum
// the option line advertises.
int clampedElo(const std::string& text) { return std::clamp(readInteger(text), ELO_MIN, ELO_MAX); }

// Shifting by 20 divides by 1048576 and rounds down: 33554432 bytes give 32.
int hashSizeMb() { return int(tt().size_bytes() >> 20); }

// Evaluation settings changed: table entries hold scores of the old evaluation, and the
// moves of the game are rated again under the new one.
void evaluationSettingsChanged() {
  // setOption has joined the search thread by now, so no search is probing the table while it is
  // emptied.
  tt().clear();
  refeed();
}

// Weight options are recognised by their index, the others by name. A new option that alters
// scores must be added to the list, or the hash table would go on serving scores from the old
// settings.
bool changesEvaluation(const UciOption& option) {
  static const char* const NAMES[] = {"Style",   "Boldness",          "Bot",
                                      "UCI_Elo", "UCI_LimitStrength", "WeightsFile",
                                      "ReloadWeights", "ResetWeights"};
  return option.weightIndex >= 0 ||
         std::find(std::begin(NAMES), std::end(NAMES), option.name) != std::end(NAMES);
}

void reloadWeights() {
  // The file loaded last comes first; the data directory's default is used only when no file is
  // recorded.
  std::string path = currentWeightsFile();
  if (path.empty()) path = findDataFile("weights_default.txt");
  if (path.empty())
    uciOut() << "info string no weights file found\n";
  else
    loadWeightsAndReport(path);
}

void runButton(const UciOption& option) {
  std::ostream& out = uciOut();
  if (option.name == "Clear Hash") {
    tt().clear();
    out << "info string hash cleared (" << hashSizeMb() << " MB)\n";
  } else if (option.name == "ListBots") {
    listBots();
  } else if (option.name == "ReloadWeights") {
    reloadWeights();
  } else if (option.name == "ResetWeights") {
    reset_weights();
    // The reset changes the registry only; without this the weight options would still show the
    // old numbers.
    refreshWeightOptions();
    out << "info string weights reset to defaults\n";
  } else if (option.name == "ShowWeights") {
    out << weightsText();
  }
}

void setStyle(UciOption& option, const std::string& value) {
  const StyleProfile* style = findStyle(value);
  if (!style) {
    uciOut() << "info string unknown style: " << value << '\n';
    return;
  }
  applyStyle(style->id);
  // Stores the profile's own name rather than the text received, so the table holds one of the
  // advertised choices.
  option.value = std::string(style->name);
  refreshWeightOptions();
  uciOut() << "info string style " << style->name << " applied (" << style->overrides.size()
           << " weights set)\n";
}

void setElo(const std::string& value) {
  const int elo = clampedElo(value);
  const UciOption* limit = findOption("UCI_LimitStrength");
  // The Elo may arrive before or after the limit. Sent first, it is only stored, and
  // setLimitStrength reads it from the table later; sent second, it is applied here at once.
  if (!limit || limit->value != "true") {
    if (engineState().debug)
      uciOut() << "info string UCI_Elo stored; set UCI_LimitStrength true to apply it\n";
    return;
  }
  const double internal = applyEloLabel(elo);
  refreshWeightOptions();
  // The level comes from the internal rating returned for the label, cut to a whole number, and
  // not from the label itself.
  const EloLevel level = eloLevel(int(internal));
  uciOut() << "info string elo " << elo << " -> depth " << appliedDepthText() << ", nodes "
           << level.nodeLimit << ", eval noise " << level.moveError / 2 << ", move noise "
           << level.moveNoise << ", blunder " << level.blunderPct << "%"
           << internalLevelNote(internal) << labelReachNote(elo) << '\n';
}

void setLimitStrength(const std::string& value) {
  if (value == "true") {
    const UciOption* eloOption = findOption("UCI_Elo");
    const int elo = clampedElo(eloOption ? eloOption->value : "");
    const double internal = applyEloLabel(elo);
    refreshWeightOptions();
    uciOut() << "info string strength limited to " << elo << " elo" << internalLevelNote(internal)
             << labelReachNote(elo) << '\n';
  } else {
    // Any value other than "true" lands here, not just "false".
    fullStrength();
    refreshWeightOptions();
    uciOut() << "info string full strength\n";
  }
}

// Options whose value is stored as given and then acted upon.
void setStoredOption(UciOption& option, const std::string& value) {
  std::ostream& out = uciOut();
  // An unknown style leaves the option naming the style still in force.
  if (option.name == "Style") return setStyle(option, value);
  // Stored before acting; the branches below may then replace the text with the value really in
  // force.
  option.value = value;
  if (option.weightIndex >= 0) {
    set_weight(option.weightIndex, readInteger(value));
    // Read back from the registry, so the option shows what set_weight made of the number and not
    // what was asked for.
    option.value = std::to_string(weight_current(option.weightIndex));
  } else if (option.name == "Hash") {
    // Clamped to the advertised range: a huge value must not exhaust the memory.
    tt().resize_mib(std::clamp(readInteger(value), 1, option.max));
    if (engineState().debug) out << "info string hash " << hashSizeMb() << " MB\n";
  } else if (option.name == "Threads") {
    set_thread_count(readInteger(value));
    out << "info string threads " << effective_thread_count() << '\n';
  } else if (option.name == "WeightsFile") {
    // "<empty>" stands for no file: nothing is loaded and the current weights stay.
    if (value != "<empty>") loadWeightsAndReport(value);
  } else if (option.name == "Bot") {
    selectBot(value);
  } else if (option.name == "Boldness") {
    applyBoldness(readInteger(value));
    refreshWeightOptions();
    out << "info string boldness " << value << " (10 = Fortress ... 50 = Thunder)\n";
  } else if (option.name == "UCI_Elo") {
    setElo(value);
  } else if (option.name == "UCI_LimitStrength") {
    setLimitStrength(value);
  }
}

// Changes the text only and does not go through dispatch. selectBot relies on this: dispatching
// its Elo and style would apply them again on top of the bot's settings.
void setOptionValue(const char* name, const std::string& value) {
  if (UciOption* option = findOption(name)) option->value = value;
}

// The mode saves and restores the settings it overrides; the table is kept here, whole, from
// before the switch (the mode leaves it alone) until switching off puts it back.
void switchAdaptive(UciOption& option, const std::string& value) {
  // On false the table and the saved copy stay as they are.
  if (!set_adaptive(value)) return;
  if (adaptiveMode()) {
    // Copied before the two changes below, so the copy keeps "Adaptive" at "false" and the weight
    // texts from before the switch. Restoring it therefore needs no further correction.
    saved = options;
    option.value = "true";
    refreshWeightOptions();
  } else {
    // This replaces the vector that option refers into, so option must not be used from here on.
    // It also relies on an earlier switch-on having filled saved.
    options = std::move(*saved);
    saved.reset();
  }
  // A tracker the switch turned on starts with the game so far.
  const EngineState& state = engineState();
  // Without a "position" command so far there is no game to feed.
  if (state.hasGame) track_position(state.gameStart, state.gameMoves);
}

// "<title> <elo> <computer|human> <name>": a stated Elo is where the player's level starts.
void setOpponent(UciOption& option, const std::string& value) {
  Opponent opponent;
  std::string error;
  if (!parse_uci_opponent(value, opponent, error)) {
    uciOut() << "info string UCI_Opponent ignored: " << error
             << " (expected <GM|IM|FM|WGM|WIM|none> <elo|none> <computer|human> <name>)\n";
    return;
  }
  // Reached only with a parsed opponent; a malformed value leaves both the stated Elo and the
  // stored text alone.
  set_stated_opponent_elo(opponent.elo);
  storeSurvivingValue(option, value);
}

// A form of Adaptive: its parameter file, or <empty> for the data directory's.
void setAdaptiveFile(UciOption& option, const std::string& value) {
  std::ostream& out = uciOut();
  if (value.empty() || value == "<empty>") {
    loadDataDirectoryAdaptiveParams(out);
    option.value = "<empty>";
    return;
  }
  // A failed load keeps the previous path in the table.
  if (!loadAdaptiveParams(value, out)) return;
  option.value = value;
  out << "info string adaptive parameters from " << value << '\n';
}

void setAdaptiveStrength(UciOption& option, const std::string& value) {
  AdaptiveStrength strength;
  if (!parse_adaptive_strength(value, strength)) {
    uciOut() << "info string AdaptiveStrength expects player or full\n";
    return;
  }
  set_adaptive_strength(strength);
  // A plain store is enough: setOption turns this option away while Adaptive is on, so the saved
  // copy needs no update.
  option.value = value;
}

void dispatch(UciOption& option, const std::string& value) {
  std::ostream& out = uciOut();
  if (option.name == "MultiPV") {
    // Stores the clamped number, so "0" becomes "1".
    option.value = std::to_string(std::clamp(readInteger(value), 1, MAX_MULTI_PV));
    return;
  }
  if (option.name == "LivePerformance") {
    if (value != "true" && value != "false") {
      out << "info string LivePerformance expects true or false\n";
      return;
    }
    // The tracker's state is compared before and after, so that a command which leaves it as it
    // was does not wipe the record of the game.
    const bool wasTracking = tracker_enabled();
    setLivePerformance(value == "true");
    storeSurvivingValue(option, value);
    if (tracker_enabled() != wasTracking) reset_tracker();
    return;
  }
  if (option.name == "Adaptive") return switchAdaptive(option, value);
  if (option.name == "UCI_Chess960") {
    // Read by the next "position" command, as GUIs send one before every search.
    if (value != "true" && value != "false") {
      out << "info string UCI_Chess960 expects true or false\n";
      return;
    }
    storeSurvivingValue(option, value);
    return;
  }
  if (option.name == "UCI_Opponent") return setOpponent(option, value);
  if (option.name == "AdaptiveStrength") return setAdaptiveStrength(option, value);
  if (option.name == "AdaptiveFile") return setAdaptiveFile(option, value);
  if (option.name == "Move Overhead") {
    // The number and the text are set together from the clamped value: "9000" gives 5000 in both.
    moveOverheadMs = std::clamp(readInteger(value), 0, 5000);
    storeSurvivingValue(option, std::to_string(moveOverheadMs));
    return;
  }
  // The options handled above have returned already and do not reach this. The test goes by name
  // and not by outcome, so an unknown style also empties the hash table.
  if (changesEvaluation(option)) evaluationSettingsChanged();
  if (option.type == "button")
    runButton(option);
  else
    setStoredOption(option, value);
}

// The Adaptive mode overrides every other setting; a GUI still names the opponent of each game
// and the variant it is played in.
bool allowedWhileAdaptive(const std::string& name) {
  // An option added here must write its value with storeSurvivingValue; otherwise switching
  // Adaptive off would revert its text while its effect stays. "Adaptive" itself is the exception,
  // as its copy must say "false".
  return name == "Adaptive" || name == "LivePerformance" || name == "Move Overhead" ||
         name == "UCI_Opponent" || name == "UCI_Chess960";
}

std::string joinWords(const std::vector<std::string>& words) {
  std::string joined;
  // Words are joined by single blanks, so runs of blanks inside a name or value shrink to one.
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

}  // namespace

std::vector<UciOption>& optionTable() { return options; }

std::optional<std::vector<UciOption>>& savedOptions() { return saved; }

void buildOptions() {
  // Replaces the whole table, which invalidates pointers from findOption. The current thread count
  // becomes the default of "Threads", so it has to be settled before this call.
  options = {
      spinOption("Hash", 32, 1, 4096),
      spinOption("Threads", effective_thread_count(), 0, 64),
      spinOption("MultiPV", 1, 1, MAX_MULTI_PV),
      checkOption("Adaptive"),
      checkOption("LivePerformance"),
      checkOption("Ponder"),
      spinOption("Move Overhead", 50, 0, 5000),
      checkOption("UCI_LimitStrength"),
      spinOption("UCI_Elo", ELO_MAX, ELO_MIN, 3000),
      styleOption(),
      spinOption("Boldness", 30, 10, 50),
      stringOption("Bot"),
      stringOption("WeightsFile"),
      buttonOption("Clear Hash"),
      buttonOption("ReloadWeights"),
      buttonOption("ResetWeights"),
      buttonOption("ShowWeights"),
      buttonOption("ListBots"),
      stringOption("UCI_Opponent"),
      comboOption("AdaptiveStrength", {"player", "full"}),
      stringOption("AdaptiveFile"),
      checkOption("UCI_Chess960"),
  };
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    UciOption option = spinOption(row.name, row.defaultValue, row.minimum, row.maximum);
    // This index counts in the registry, not in the table: 22 fixed options come first, so weight
    // 0 sits at options[22].
    option.weightIndex = i;
    options.push_back(option);
  }
}

// Matches the exact name and returns null for an unknown one. The pointer leads into the table and
// holds until the table is rebuilt or Adaptive is switched off.
UciOption* findOption(std::string_view name) {
  for (UciOption& option : options)
    if (option.name == name) return &option;
  return nullptr;
}

void printOptions(std::ostream& out) {
  for (const UciOption& option : options) {
    out << "option name " << option.name << " type " << option.type;
    // Prints the default, not the current value, so repeating "uci" after changes gives the same
    // line. A button has no value to print.
    if (option.type != "button") out << " default " << option.defaultValue;
    if (option.type == "spin") out << " min " << option.min << " max " << option.max;
    for (const std::string& choice : option.vars) out << " var " << choice;
    out << '\n';
  }
}

void setOption(std::istream& words) {
  std::string word;
  words >> word;  // "name"
  std::vector<std::string> nameWords, valueWords;
  bool inValue = false;
  while (words >> word) {
    // Only the first "value" separates; later ones belong to the value. "name Move Overhead value
    // 100" gives "Move Overhead" and "100", and a button sent without "value" gets an empty text.
    if (!inValue && word == "value")
      inValue = true;
    else
      (inValue ? valueWords : nameWords).push_back(word);
  }
  const std::string name = joinWords(nameWords);
  const std::string value = joinWords(valueWords);

  // Checked before the stop, so an ignored option does not disturb the running search.
  if (adaptiveMode() && !allowedWhileAdaptive(name)) {
    uciOut() << "info string Adaptive active: ignored option " << name << '\n';
    return;
  }
  // The stop comes first because waitForSearch alone would let a limited search run to its end.
  // The join is needed because the search thread reads this table too, for "Ponder", and uses the
  // weights and hash table changed next. An unknown name also ends the search, since the lookup
  // follows.
  raiseStopSignal();
  waitForSearch();
  UciOption* option = findOption(name);
  if (!option) {
    if (engineState().debug) uciOut() << "info string unknown option: " << name << '\n';
    return;
  }
  dispatch(*option, value);
}

void refreshWeightOptions() {
  for (UciOption& option : options)
    if (option.weightIndex >= 0) option.value = std::to_string(weight_current(option.weightIndex));
}

void selectBot(const std::string& id) {
  std::ostream& out = uciOut();
  const AppliedBot bot = applyBot(id);
  // Without a style nothing was found, and the table keeps its values.
  if (!bot.style) {
    out << "info string bot '" << id << "' not found";
    if (!botCatalog().empty())
      out << " (" << botCatalog().size() << " bots available, use the listbots command)";
    out << '\n';
    return;
  }
  refreshWeightOptions();
  setOptionValue("UCI_Elo", std::to_string(bot.elo));
  setOptionValue("Style", std::string(bot.style->name));
  // goCommand reads this text too: with "true", parseGo adds no opening variety for the bot.
  setOptionValue("UCI_LimitStrength", "true");

  out << "info string bot " << id << " elo " << bot.elo << " style " << bot.style->id << " name \""
      << bot.displayName << "\"" << botLevelNote(id) << '\n';
  out << "info string applied: " << bot.style->overrides.size() << " style weights, depth "
      << appliedDepthText() << ", nodes " << bot.level.nodeLimit << ", eval noise "
      << bot.level.moveError / 2 << " cp, move noise " << bot.level.moveNoise << " cp, blunder "
      << bot.level.blunderPct << "%\n";
}

void loadWeightsAndReport(const std::string& path) {
  std::string message;
  std::ostream& out = uciOut();
  // The message has two roles: the reason on failure, an optional remark on success.
  if (!loadWeightsFile(path, message)) {
    out << "info string weights error: " << message << '\n';
    return;
  }
  // Recorded only after a successful load, so "ReloadWeights" does not return to a file that
  // failed.
  setCurrentWeightsFile(path);
  refreshWeightOptions();
  out << "info string weights loaded from " << path << '\n';
  if (!message.empty()) out << "info string " << message << '\n';
}

int moveOverhead() { return moveOverheadMs; }

bool chess960Enabled() {
  const UciOption* option = findOption("UCI_Chess960");
  // Before buildOptions has run the lookup finds nothing, and the answer is false.
  return option && option->value == "true";
}

}  // namespace talvek::uci
