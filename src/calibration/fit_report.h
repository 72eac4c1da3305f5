#pragma once
// The fit of a campaign's logs and its three outputs: a text report, a JSON file and an SVG
// plot of nominal against measured Elo with the 95 % intervals and the diagonal.

#include <string>
#include <vector>

#include "calibration/campaign.h"
#include "calibration/game_log.h"
#include "calibration/rating_fit.h"

namespace talvek::calibration {

struct PairingScore {
  std::string a, b, clock;
  int games = 0;
  double pointsA = 0;
};

struct CampaignFit {
  std::vector<FitPlayer> players;
  std::vector<FitRating> ratings;  // one per player
  std::vector<PairingScore> pairings;
  int games = 0;
  int ignoredGames = 0;    // naming a participant the job list does not know
  int unreadableLines = 0;
  int conflictingGames = 0;  // a different game under an already counted game's key
  double logLikelihood = 0;  // of all fitted games under the fitted ratings
};

// False with `error` when nothing can be fitted: no games, or a rating no anchor fixes.
bool fit_campaign(const Campaign& list, const LogContents& logs, CampaignFit& fit,
                  std::string& error);

std::string fit_text_report(const CampaignFit& fit);
std::string fit_json(const CampaignFit& fit);
std::string fit_svg(const CampaignFit& fit);

}  // namespace talvek::calibration
