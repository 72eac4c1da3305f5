#pragma once
// A calibration campaign: who plays (bots and outside rulers), which of them anchor the scale,
// the opening book, and the pairings; and its expansion into a list of small independent jobs.
// Campaign files and job lists share one line format, so a job list carries everything a job
// and the fit need.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "match/hosted_game.h"

namespace talvek::calibration {

// The program name that stands for the running executable.
inline constexpr const char* SELF_PROGRAM = "talvek";

struct Participant {
  std::string id;     // the name in logs and the fit
  int label = 0;      // its nominal Elo: the internal level, or a ruler's setting
  bool ruler = false;  // an outside engine rather than one of our bots
  std::string program;  // SELF_PROGRAM or a path
  // Sent as "setoption" lines, except GO_LIMITS_OPTION.
  std::vector<std::pair<std::string, std::string>> options;
};

// The participant option that is no engine option: its words ("depth 3", "nodes 20000") are
// added to every "go", so an outside engine can play at a fixed depth or node count.
inline constexpr const char* GO_LIMITS_OPTION = "go";
// Whether `words` are one or more of "depth N", "nodes N", "movetime N" with N a positive
// whole number.
bool valid_go_limits(const std::string& words);

struct Pairing {
  std::string a, b;
  int games = 0;
  match::HostedGameRules rules;
  int firstGame = 0;  // a follow-up campaign continues an earlier pairing's numbering
};

// Games firstGame .. firstGame + games - 1 of a pairing.
struct Job {
  Pairing pairing;
  int firstGame = 0;
  int games = 0;
};

// A participant whose rating the fit holds fixed instead of fitting it.
struct Anchor {
  std::string id;
  std::optional<int> rating;  // its label when not given
};

struct Campaign {
  std::vector<Participant> participants;
  // "anchor <id> [rating]" lines. Without any, every ruler is anchored at its label.
  std::vector<Anchor> anchors;
  std::vector<std::vector<std::string>> openings;  // UCI moves from the start position
  std::vector<Pairing> pairings;
  std::vector<Job> jobs;
  int gamesPerJob = 4;
  int maxPlies = 300;  // adjudicated by material at this length
};

// Reads campaign or job-list text. On failure `error` is "<file>:<line>: <problem>". A "book"
// line names a file of opening lines, relative to the campaign file's directory.
bool parse_campaign(const std::string& text, const std::string& fileName, Campaign& campaign,
                    std::string& error);
bool load_campaign(const std::string& path, Campaign& campaign, std::string& error);

// The jobs of every pairing, interleaved: the first job of each pairing, then the second …
std::vector<Job> plan_jobs(const Campaign& campaign);
// A job list: the participants, openings and limits of the campaign, then one "job" line each.
std::string job_list_text(const Campaign& campaign, const std::vector<Job>& jobs);

const Participant* find_participant(const Campaign& campaign, const std::string& id);
// True when the participant plays this program at an Elo label (Adaptive, a catalog bot or
// UCI_LimitStrength): the label map decides which internal level that is, and without the map
// a label plays as the internal level of the same number.
bool plays_elo_labels(const Participant& participant);
// The fixed rating of a participant the fit does not fit, or nothing when it is fitted.
std::optional<int> anchorRating(const Campaign& campaign, const Participant& participant);
// Game `game` of a pairing: the opening index, and whether the pairing's first side has White.
int opening_of_game(const Campaign& campaign, int game);
inline bool first_side_white(int game) { return game % 2 == 0; }

}  // namespace talvek::calibration
