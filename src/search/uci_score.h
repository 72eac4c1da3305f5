#pragma once
// Scores in the UCI protocol's two forms: "cp <centipawns>", and "mate <moves>" for a mate
// score, the moves negative when the side to move is the one mated. GUIs and hosts read a mate
// only in the second form.

#include <optional>
#include <string>
#include <string_view>

namespace talvek::search {

// "cp 25", "mate 2" (mate in 3 plies), "mate -1" (mated in 2 plies).
std::string uciScore(int score);
// The moves of a mate score as "mate" gives them (0 for the side to move mated now); nothing
// for a score that is no mate.
std::optional<int> mateMoves(int score);
// The inverse, on this engine's scale: `kind` "cp" or "mate" and its number. "mate 0" is the
// side to move mated. Centipawns are clamped to +-MATE_SCORE, so the cp form that older builds
// of this engine printed for a mate (30999) still reads as a mate. Nothing for other words.
std::optional<int> scoreFromUci(std::string_view kind, std::string_view number);

}  // namespace talvek::search
