/*
 * Holds the Elo range over which each piece value and evaluation group fades in.
 */
#include "botdata/knowledge_table.h"

namespace talvek::botdata {

// Too few rows still compile and leave entries with empty names. The last two rows start and end
// at 700: they have no ramp, and full - start is 0.
const std::array<KnowledgeTerm, KNOWLEDGE_TERM_COUNT> KNOWLEDGE_TERMS = {{
    {"Material.Pawn", 700, 800},
    {"Material.Knight", 700, 900},
    {"Material.Bishop", 700, 900},
    {"Material.Rook", 700, 1000},
    {"Material.Queen", 700, 1000},
    {"Group.Pst", 700, 1700},
    {"Group.Mobility", 700, 1800},
    {"Group.KingSafety", 700, 1500},
    {"Group.Pawns", 700, 2000},
    {"Group.Threats", 700, 2200},
    {"Group.Pieces", 700, 2400},
    {"Group.Rooks", 700, 2500},
    {"Group.Space", 700, 2300},
    {"Group.Initiative", 700, 1600},
    {"Group.Endgame", 700, 1900},
    {"Group.Drawish", 700, 2100},
    {"Group.Aggression", 700, 700},
    {"Group.Complexity", 700, 700},
}};

}  // namespace talvek::botdata
