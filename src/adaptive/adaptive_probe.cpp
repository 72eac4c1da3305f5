/*
 * Feeds the adaptive chooser from text and prints what it decides. Each block is read into a fresh
 * Block, the chooser runs once on it, and the decision goes out together with the state left after
 * the call. No state passes from one block to the next, so a script that follows a game has to put
 * the state into the next header itself. The first token that does not fit ends the whole run, as
 * the start of the next block could no longer be told.
 */
#include "adaptive/adaptive_probe.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/adaptive_chooser.h"
#include "core/move.h"

namespace talvek::adaptive {

using namespace core;
using namespace search;

namespace {

// Upper bounds on the counts a line may announce, checked before any loop runs on them. No chess
// position has more than 218 legal moves, so 256 candidates are enough for every root.
constexpr int64_t MAX_REPLY_BITS = 100;
constexpr int64_t MAX_CANDIDATES = 256;
constexpr int64_t MAX_LINE_MOVES = 128;

// The tokens of one line; every read fails once a token is missing or of the wrong kind.
class LineReader {
 public:
  explicit LineReader(const std::string& line) : words_(line) {}

  bool integer(int64_t& value, int64_t min, int64_t max) {
    std::string token;
    if (!(words_ >> token)) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number. The test on end refuses partial numbers: "12x" stops at 'x'.
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(token.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || end == token.c_str()) return false;
    if (read < min || read > max) return false;
    value = read;
    return true;
  }
  // Reads through 64 bits, so 3000000000 fails the range test instead of wrapping to a negative
  // number.
  bool int32(int32_t& value, int64_t min = std::numeric_limits<int32_t>::min()) {
    int64_t read;
    if (!integer(read, min, std::numeric_limits<int32_t>::max())) return false;
    value = int32_t(read);
    return true;
  }
  bool flag(bool& value) {
    int64_t read;
    if (!integer(read, 0, 1)) return false;
    value = read == 1;
    return true;
  }
  // Only finite numbers pass: "nan" and an overflowing "1e999" are refused. Unlike the integer
  // reads, it may have written to value when it fails.
  bool fraction(double& value) {
    std::string token;
    if (!(words_ >> token)) return false;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    return *end == '\0' && end != token.c_str() && std::isfinite(value);
  }
  // A move legal in `pos`, which it is then played on.
  bool move(Position& pos, Move& value) {
    std::string token;
    if (!(words_ >> token)) return false;
    value = findLegalMove(pos, token);
    if (value == NULL_MOVE) return false;
    makeMove(pos, value);
    return true;
  }

 private:
  std::istringstream words_;
};

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Blank lines are skipped only between blocks; inside one they count as a malformed line.
bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\v\f") == std::string::npos;
}

struct Block {
  Position pos;
  int32_t ply = 0;
  double u1 = 0, u2 = 0;
  AdaptiveState state;
  std::vector<RootMove> candidates;
};

bool readHeader(std::istream& in, Block& block, int64_t& candidateCount) {
  std::string line;
  if (!readLine(in, line)) return false;
  LineReader reader(line);
  AdaptiveState& s = block.state;
  int64_t bits;
  // The chain of && reads strictly from left to right, so its order is the order of the fields on
  // the line. The number of reply bits comes before the random numbers, the bits themselves last:
  // a count of 3 needs three more tokens, such as "1 0 1".
  if (!(reader.int32(block.ply) && reader.flag(s.hold) && reader.int32(s.helped) &&
        reader.int32(s.tactic_until) && reader.int32(s.adjusts) && reader.int32(s.last_adjust) &&
        reader.int32(s.adjust_until) && reader.int32(s.calm) && reader.flag(s.has_expected) &&
        reader.int32(s.expected) && reader.integer(bits, 0, MAX_REPLY_BITS) &&
        reader.fraction(block.u1) && reader.fraction(block.u2) &&
        reader.integer(candidateCount, 1, MAX_CANDIDATES)))
    return false;
  for (int64_t i = 0; i < bits; ++i) {
    bool bit;
    if (!reader.flag(bit)) return false;
    s.replies.push_back(bit);
  }
  return true;
}

bool readCandidate(std::istream& in, Block& block) {
  std::string line;
  if (!readLine(in, line)) return false;
  LineReader reader(line);
  RootMove candidate;
  Position walk = block.pos;
  int64_t length;
  if (!(reader.move(walk, candidate.move) && reader.int32(candidate.score) &&
        reader.integer(length, 0, MAX_LINE_MOVES)))
    return false;
  // Reading the candidate has played it on walk. Going back to the root means that the line is
  // spelled from the root position, not from the one after the candidate.
  walk = block.pos;
  for (int64_t i = 0; i < length; ++i) {
    Move move;
    if (!reader.move(walk, move)) return false;
    candidate.pv.push_back(move);
  }
  block.candidates.push_back(candidate);
  return true;
}

// The state fields follow the header's order, but has_expected is not printed, and the reply count
// stands directly before its bits.
void printDecision(std::ostream& out, const AdaptiveDecision& d, const AdaptiveState& s) {
  out << d.index << ' ' << adaptiveRuleLabel(d.rule) << ' ' << d.best_for_player << ' ' << d.selected_for_player
      << ' ' << d.accuracy << ' ' << (s.hold ? 1 : 0) << ' ' << s.helped << ' '
      << s.tactic_until << ' ' << s.adjusts << ' ' << s.last_adjust << ' ' << s.adjust_until
      << ' ' << s.calm << ' ' << s.expected << ' ' << s.replies.size();
  for (bool bit : s.replies) out << ' ' << (bit ? 1 : 0);
  // endl flushes, so a script waiting on a pipe gets this answer before it sends the next block.
  out << std::endl;
}

}  // namespace

int run_adaptive_probe(std::istream& in, std::ostream& out) {
  constexpr int MALFORMED = 2;
  std::string line;
  while (true) {
    do {
      // The input may end here, between blocks, with result 0; an end inside a block makes a later
      // read fail and gives 2.
      if (!readLine(in, line)) return 0;
    } while (blank(line));

    Block block;
    std::string error;
    int64_t candidateCount = 0;
    if (!parseFen(block.pos, line, error) || !readHeader(in, block, candidateCount))
      return MALFORMED;
    for (int64_t i = 0; i < candidateCount; ++i)
      if (!readCandidate(in, block)) return MALFORMED;
    const AdaptiveDecision decision =
        choose_adaptive_move(block.pos, block.candidates, block.ply, block.u1, block.u2, block.state);
    printDecision(out, decision, block.state);
  }
}

}  // namespace talvek::adaptive
