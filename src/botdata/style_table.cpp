/*
 * Defines the five styles as sets of absolute evaluation weights, with the texts, id words and bot
 * names that go with them. Each profile only views its weight array, which lives as long as the
 * program. The three public tables share one index, level - 1, so a style added or moved in one
 * must be added or moved in all.
 */
#include "botdata/style_table.h"

namespace talvek::botdata {

namespace {

// The values are absolute, so a 0 sets that weight to zero rather than leaving its default. Here
// that applies to pawn storms, sacrifices and avoiding queen trades.
constexpr WeightOverride FORTRESS[] = {
    {"Misc.Contempt", -25},
    {"Group.Material", 120},
    {"Group.KingSafety", 200},
    {"Group.Pawns", 160},
    {"Group.Mobility", 90},
    {"Group.Threats", 110},
    {"Group.Drawish", 130},
    {"Group.Aggression", 40},
    {"Group.Complexity", 30},
    {"Aggression.KingAttack", 40},
    {"Aggression.PawnStorm", 0},
    {"Aggression.Initiative", 30},
    {"Aggression.SacrificeTolerance", 0},
    {"Aggression.AvoidQueenTrade", 0},
    {"Rooks.OpenFileVsKing", 15},
    {"KingSafety.ShieldMissing", -35},
    {"Pst.KingMgShelter", 30},
};

// Leaves out the ShieldMissing and KingMgShelter weights, which just the two outermost styles set,
// so a change from one of those must restore them.
constexpr WeightOverride STONE[] = {
    {"Misc.Contempt", -5},
    {"Group.Material", 110},
    {"Group.KingSafety", 150},
    {"Group.Pawns", 130},
    {"Group.Mobility", 95},
    {"Group.Threats", 105},
    {"Group.Drawish", 115},
    {"Group.Aggression", 70},
    {"Group.Complexity", 60},
    {"Aggression.KingAttack", 70},
    {"Aggression.PawnStorm", 50},
    {"Aggression.Initiative", 60},
    {"Aggression.SacrificeTolerance", 40},
    {"Aggression.AvoidQueenTrade", 50},
    {"Rooks.OpenFileVsKing", 24},
};

// From here on Drawish is below 100 and contempt above zero, the reverse of the two cautious
// styles.
constexpr WeightOverride FIRE[] = {
    {"Misc.Contempt", 15},
    {"Group.Material", 100},
    {"Group.KingSafety", 110},
    {"Group.Pawns", 100},
    {"Group.Mobility", 105},
    {"Group.Threats", 110},
    {"Group.Drawish", 90},
    {"Group.Aggression", 125},
    {"Group.Complexity", 100},
    {"Aggression.KingAttack", 125},
    {"Aggression.PawnStorm", 120},
    {"Aggression.Initiative", 150},
    {"Aggression.SacrificeTolerance", 120},
    {"Aggression.AvoidQueenTrade", 110},
    {"Rooks.OpenFileVsKing", 42},
};

// Continues the trend of the other arrays: KingSafety falls 200, 150, 110, 70 from Fortress to
// here, while PawnStorm rises 0, 50, 120, 250.
constexpr WeightOverride THUNDER[] = {
    {"Misc.Contempt", 45},
    {"Group.Material", 90},
    {"Group.KingSafety", 70},
    {"Group.Pawns", 70},
    {"Group.Mobility", 110},
    {"Group.Threats", 120},
    {"Group.Drawish", 80},
    {"Group.Aggression", 220},
    {"Group.Complexity", 220},
    {"Aggression.KingAttack", 220},
    {"Aggression.PawnStorm", 250},
    {"Aggression.Initiative", 220},
    {"Aggression.SacrificeTolerance", 300},
    {"Aggression.AvoidQueenTrade", 200},
    {"Rooks.OpenFileVsKing", 54},
    {"KingSafety.ShieldMissing", -10},
    {"Pst.KingMgShelter", 10},
};

}  // namespace

// Normal has an empty override list, so it gives the reference style only where the weights
// already stand at their defaults.
const std::array<StyleProfile, STYLE_COUNT> STYLE_PROFILES = {{
    {"fortress", 1, "Fortress", "Sicherheit zuerst, meidet Schaerfe, nimmt Remis an",
     "Safety first: avoids sharp play and accepts draws", "defensive,solid,drawish", FORTRESS},
    {"stone", 2, "Stone", "Solide und positionell, geringes Risiko",
     "Solid and positional, takes few risks", "solid,positional", STONE},
    {"normal", 3, "Normal", "Referenzstil, alle Gewichte auf Standard",
     "The reference style: every weight at its default", "balanced", {}},
    {"fire", 4, "Fire", "Sucht den Koenigsangriff, meidet Damentausch",
     "Goes for the king and avoids trading queens", "attacking,initiative", FIRE},
    {"thunder", 5, "Thunder", "Tollkuehn: Opfer, Bauernsturm, Koenig jagt Koenig",
     "Reckless: sacrifices, pawn storms, the king hunt", "bold,sacrificial,gambit", THUNDER},
}};

// With these, an id such as v1500-stier means the same style as v1500-thunder.
const std::array<std::string_view, STYLE_COUNT> BOT_STYLE_WORDS = {
    "furchtsam", "vorsichtig", "ausgeglichen", "angriffslustig", "stier"};

// The column follows from the Elo in steps of 100 and repeats every 500, so reordering a row
// renames existing bots.
const std::array<std::array<std::string_view, BOT_NAMES_PER_STYLE>, STYLE_COUNT> BOT_NAMES = {{
    {"Maus", "Hase", "Reh", "Lamm", "Taube"},
    {"Fels", "Anker", "Bollwerk", "Mauer", "Schild"},
    {"Waage", "Mitte", "Balance", "Mittelgrund", "Ausgleich"},
    {"Falke", "Speer", "Klinge", "Sturm", "Pfeil"},
    {"Stier", "Bulle", "Rammbock", "Tornado", "Vulkan"},
}};

}  // namespace talvek::botdata
