#pragma once
// Reading one game of PGN text from outside: its tags, its start position and its moves, each
// move checked against the legal moves of its position.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/move.h"

namespace talvek::core {

struct PgnRecord {
  std::map<std::string, std::string> tags;
  std::string startFen;     // the FEN tag; empty for the standard start position
  std::vector<Move> moves;  // legal, in order, from the start position
  std::string result;       // the movetext's end marker, else the Result tag; may be empty
};

// Reads the main line of a single game: tags, move numbers, check and annotation marks
// ("e4!?"), NAGs ($1), comments ({...} and ; to the end of the line), variations (skipped) and
// "0-0" for castling. False with a one-line reason for anything else: a move that is not legal
// where it stands, a comment or variation not closed or closing none, a malformed tag, a FEN
// tag that is no position, a second game, text after the result, or more than `maxPlies` moves.
bool readPgn(const std::string& text, size_t maxPlies, PgnRecord& game, std::string& error);

}  // namespace talvek::core
