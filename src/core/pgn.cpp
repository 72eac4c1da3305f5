/*
 * Turns a PgnGame into PGN text: tag pairs, a blank line, then the move text, wrapped by
 * MoveTextWriter. The result appears as a tag and as the closing token, both from one value, so
 * they agree.
 */
#include "core/pgn.h"

#include "core/clock.h"

namespace talvek::core {

namespace {

constexpr size_t LINE_WIDTH = 79;

std::string escapeTagValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '"' || c == '\\') escaped += '\\';
    // A line break would split the tag over two lines, so it becomes a blank.
    if (c == '\n' || c == '\r') c = ' ';
    escaped += c;
  }
  return escaped;
}

void addTag(std::string& text, const std::string& name, const std::string& value) {
  text += '[' + name + " \"" + escapeTagValue(value) + "\"]\n";
}

// Adds tokens separated by blanks, breaking the line before it would grow too long.
struct MoveTextWriter {
  std::string text;
  size_t lineLength = 0;
  void add(const std::string& token) {
    // The 1 is the blank before the token: after 75 characters a token of 3 still fits, one of 4
    // starts a new line. Tokens are not split, so a longer one than the width overruns it.
    if (lineLength > 0 && lineLength + 1 + token.size() > LINE_WIDTH) {
      text += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      text += ' ';
      ++lineLength;
    }
    text += token;
    lineLength += token.size();
  }
};

}  // namespace

std::string writePgn(const PgnGame& game) {
  // PGN writes "*" for a game without a result.
  const std::string result = game.result.empty() ? "*" : game.result;
  std::string text;
  addTag(text, "Event", game.event);
  addTag(text, "Site", game.site);
  addTag(text, "Date", game.date);
  addTag(text, "Round", game.round);
  addTag(text, "White", game.white);
  addTag(text, "Black", game.black);
  addTag(text, "Result", result);
  addTag(text, "TimeControl", game.timeControl);
  if (!game.startFen.empty()) {
    addTag(text, "SetUp", "1");
    addTag(text, "FEN", game.startFen);
  }
  if (!game.termination.empty()) addTag(text, "Termination", game.termination);
  if (!game.playerEstimate.empty()) addTag(text, "PlayerEstimate", game.playerEstimate);
  text += '\n';

  MoveTextWriter moves;
  if (!game.playerEstimate.empty())
    moves.add("{Player's performance estimate: " + game.playerEstimate + "}");
  int number = game.firstMoveNumber;
  bool whiteToMove = !game.blackMovesFirst;
  for (size_t i = 0; i < game.san.size(); ++i) {
    // Black's move gets a number only when it opens the text: starting at 12 with Black to move
    // gives "12... e5 13. Nf3".
    if (whiteToMove)
      moves.add(std::to_string(number) + '.');
    else if (i == 0)
      moves.add(std::to_string(number) + "...");
    moves.add(game.san[i]);
    if (!whiteToMove) ++number;
    whiteToMove = !whiteToMove;
  }
  moves.add(result);
  return text + moves.text + "\n";
}

std::string pgnDateToday() { return utcNow("%Y.%m.%d"); }

}  // namespace talvek::core
