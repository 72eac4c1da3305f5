/*
 * Replays one game's text from front to back and records what it finds. The scanner dispatches on
 * the character at its cursor; each handler moves the cursor past what it has consumed, and the
 * first failure stops the scan with its reason. Tags are gathered first, because the board is set
 * up from them when the first move arrives, or at the end of a text without moves. From then on
 * each move is looked up in the current position and made there, so that the next one is read in
 * the position it leads to.
 */
#include "core/pgn_reader.h"

#include <cctype>

#include "core/position.h"
#include "core/san.h"

namespace talvek::core {

namespace {

// Errors quote a token; pasted text can hold anything, so only its start.
constexpr size_t SHOWN_TOKEN_CHARS = 20;
constexpr const char* TOKEN_ENDS = "{}();[";

// The ctype functions take unsigned char values, so a negative char, as UTF-8 text can give, has
// to be cast first.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isTagNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string quoted(const std::string& token) {
  const bool cut = token.size() > SHOWN_TOKEN_CHARS;
  return '\'' + token.substr(0, SHOWN_TOKEN_CHARS) + (cut ? "...'" : "'");
}

bool isResultMarker(const std::string& token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// "12." and "12..." say where a move stands and may be glued to it ("12.e4"); a bare number
// is taken for one that lost its dot.
std::string withoutMoveNumber(const std::string& token) {
  size_t digits = 0;
  while (digits < token.size() && isDigit(token[digits])) ++digits;
  if (digits == 0) return token;
  size_t dots = digits;
  while (dots < token.size() && token[dots] == '.') ++dots;
  // Without a dot the digits go only when they are the whole token: "12" is dropped, while "0-0"
  // also starts with a digit and must stay whole.
  if (dots == digits) return digits == token.size() ? std::string() : token;
  return token.substr(dots);
}

// The SAN without annotation marks, castling with letters whichever way it was written.
std::string plainSan(std::string san) {
  while (!san.empty() && (san.back() == '!' || san.back() == '?')) san.pop_back();
  // The long form is tested first because "0-0" is a prefix of it. The tail is kept: "0-0+"
  // becomes "O-O+".
  if (san.starts_with("0-0-0")) return "O-O-O" + san.substr(5);
  if (san.starts_with("0-0")) return "O-O" + san.substr(3);
  return san;
}

class PgnScanner {
 public:
  PgnScanner(const std::string& text, size_t maxPlies, PgnRecord& game)
      : text_(text), maxPlies_(maxPlies), game_(game) {}

  bool read(std::string& error) {
    while (at_ < text_.size()) {
      if (!step(error)) return false;
    }
    if (variationDepth_ > 0) return fail(error, "a variation opened with ( is not closed");
    // A text without a single move still gets its FEN tag checked and recorded here.
    if (!started_ && !start(error)) return false;
    if (game_.result.empty()) {
      const auto tag = game_.tags.find("Result");
      if (tag != game_.tags.end() && isResultMarker(tag->second)) game_.result = tag->second;
    }
    return true;
  }

 private:
  static bool fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
  }

  void skipLine() {
    const size_t end = text_.find('\n', at_);
    at_ = end == std::string::npos ? text_.size() : end + 1;
  }

  bool step(std::string& error) {
    const char c = text_[at_];
    if (isBlank(c)) {
      ++at_;
    } else if (c == '%' && (at_ == 0 || text_[at_ - 1] == '\n')) {
      skipLine();  // an escape line for other programs
    } else if (c == ';') {
      skipLine();
    } else if (c == '{') {
      // Comments do not nest: the first } ends one, and round brackets inside are jumped over, so
      // they leave the variation depth alone.
      const size_t close = text_.find('}', at_);
      if (close == std::string::npos) return fail(error, "a comment opened with { is not closed");
      at_ = close + 1;
    } else if (c == '}') {
      return fail(error, "a } closes no comment");
    } else if (c == '(') {
      ++variationDepth_;
      ++at_;
    } else if (c == ')') {
      if (variationDepth_ == 0) return fail(error, "a ) closes no variation");
      --variationDepth_;
      ++at_;
    } else if (c == '[') {
      return readTag(error);
    } else if (c == '$') {
      for (++at_; at_ < text_.size() && isDigit(text_[at_]);) ++at_;
    } else {
      // Blanks and the characters of TOKEN_ENDS are handled above, so the token has at least one
      // character and the cursor moves on.
      return readToken(error);
    }
    return true;
  }

  bool readTag(std::string& error) {
    // ended_ covers a game that has a result but no moves, where started_ is still false.
    if (variationDepth_ > 0 || started_ || ended_)
      return fail(error, "the text holds more than one game; paste a single game");
    const size_t open = at_;
    const auto malformed = [&] {
      const std::string line = text_.substr(open, text_.find('\n', open) - open);
      return fail(error, "malformed tag " + quoted(line));
    };
    ++at_;
    std::string name;
    while (at_ < text_.size() && isTagNameChar(text_[at_])) name += text_[at_++];
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    if (name.empty() || at_ >= text_.size() || text_[at_] != '"') return malformed();
    std::string value;
    for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
      // The backslash is skipped and the character after it taken as it is, so an escaped quote
      // does not end the value.
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
      if (text_[at_] == '\n') return malformed();
      value += text_[at_];
    }
    if (at_ >= text_.size()) return malformed();
    for (++at_; at_ < text_.size() && isBlank(text_[at_]);) ++at_;
    if (at_ >= text_.size() || text_[at_] != ']') return malformed();
    ++at_;
    game_.tags[name] = value;
    return true;
  }

  // The start position, from the FEN tag when there is one, once the movetext begins.
  bool start(std::string& error) {
    started_ = true;
    const auto fen = game_.tags.find("FEN");
    if (fen == game_.tags.end()) return parseFen(pos_, START_FEN, error);
    std::string reason;
    // parseFen accepts a board with, say, two white kings; isSane turns it down before any move is
    // looked up.
    if (!parseFen(pos_, fen->second, reason) || !isSane(pos_, reason))
      return fail(error, "the FEN tag is no position: " + reason);
    game_.startFen = fen->second;
    return true;
  }

  bool readToken(std::string& error) {
    const size_t end = text_.find_first_of(std::string(TOKEN_ENDS) + " \t\r\n\f\v", at_);
    const size_t stop = end == std::string::npos ? text_.size() : end;
    const std::string token = text_.substr(at_, stop - at_);
    at_ = stop;
    // Inside a variation tokens are dropped unread, so a result marker there does not end the
    // game.
    if (variationDepth_ > 0) return true;
    if (isResultMarker(token)) {
      if (ended_) return fail(error, "the text holds more than one game; paste a single game");
      game_.result = token;
      ended_ = true;
      return true;
    }
    const std::string san = plainSan(withoutMoveNumber(token));
    if (san.empty()) return true;
    if (ended_) return fail(error, "text after the result: " + quoted(token));
    if (!started_ && !start(error)) return false;
    // Tested before the lookup: with a limit of 2, a third move fails whether it is legal or not.
    if (game_.moves.size() >= maxPlies_)
      return fail(error, "the game is longer than " + std::to_string(maxPlies_) + " plies");
    const Move move = findSanMove(pos_, san);
    // Number and side come from the replayed position, not from the move numbers in the text,
    // which are skipped unchecked.
    if (move == NULL_MOVE)
      return fail(error, "move " + std::to_string(pos_.fullmoveNumber) + " for " +
                             (pos_.sideToMove == WHITE ? "White" : "Black") + ", " + quoted(token) +
                             ", is not a legal move there");
    makeMove(pos_, move);
    game_.moves.push_back(move);
    return true;
  }

  const std::string& text_;
  const size_t maxPlies_;
  PgnRecord& game_;
  Position pos_;
  size_t at_ = 0;
  int variationDepth_ = 0;
  bool started_ = false;  // the first move has been met and the start position set up
  bool ended_ = false;    // the result marker has been met
};

}  // namespace

bool readPgn(const std::string& text, size_t maxPlies, PgnRecord& game, std::string& error) {
  // An earlier game's tags or moves must not show through. After a failure the record keeps what
  // was read up to the error.
  game = PgnRecord{};
  return PgnScanner(text, maxPlies, game).read(error);
}

}  // namespace talvek::core
