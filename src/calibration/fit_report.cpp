/*
 * Turns the games read from the logs into a maximum-likelihood Elo fit and renders it as text,
 * JSON or an SVG plot. fit_campaign numbers the participants, converts the logged games to those
 * numbers, tallies each pairing and passes players and games to fit_ratings. The three renderers
 * only read the CampaignFit it fills. They walk players and ratings by one shared index, so they
 * need a fit for which fit_campaign returned true: after a failure the ratings are empty while the
 * players may not be.
 */
#include "calibration/fit_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace talvek::calibration {

namespace {

// Takes at most three numbers; a pattern with fewer conversions ignores the spare ones. Text
// beyond 127 characters is cut off, so longer SVG elements are put together from several calls,
// with ids streamed in between.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

}  // namespace

bool fit_campaign(const Campaign& list, const LogContents& logs, CampaignFit& fit,
                  std::string& error) {
  // The counts and tallies below only add up, so a reused object has to start empty.
  fit = CampaignFit{};
  fit.unreadableLines = logs.unreadableLines;
  fit.conflictingGames = logs.conflictingGames;
  std::map<std::string, int> index;
  for (const Participant& p : list.participants) {
    index[p.id] = int(fit.players.size());
    const std::optional<int> anchor = anchorRating(list, p);
    fit.players.push_back({p.id, double(p.label),
                           anchor ? std::optional<double>(*anchor) : std::nullopt, p.ruler});
  }
  std::vector<FitGame> games;
  std::map<std::string, size_t> pairingOf;
  for (const LoggedGame& g : logs.games) {
    // The test comes first because index[...] on an unknown name would insert it with number 0 and
    // credit the game to the first participant.
    if (!index.count(g.white) || !index.count(g.black)) {
      ++fit.ignoredGames;
      continue;
    }
    games.push_back({index[g.white], index[g.black], g.whiteScore});
    // The key leaves out the game number, so games of the same sides at the same clock add up in
    // one row. The map holds a position rather than a pointer because fit.pairings may move its
    // elements as it grows.
    const std::string key = g.a + ' ' + g.b + ' ' + g.clock;
    if (!pairingOf.count(key)) {
      pairingOf[key] = fit.pairings.size();
      fit.pairings.push_back({g.a, g.b, g.clock});
    }
    PairingScore& score = fit.pairings[pairingOf[key]];
    ++score.games;
    // Scores are logged from White's view: when side a had Black and White won, whiteScore 1 gives
    // a 0 points. A draw gives 0.5 either way.
    score.pointsA += g.white == g.a ? g.whiteScore : 1 - g.whiteScore;
  }
  fit.games = int(games.size());
  if (games.empty()) {
    error = "no games in the logs: nothing to fit";
    return false;
  }
  fit.ratings = fit_ratings(fit.players, games, error);
  if (fit.ratings.empty()) return false;
  fit.logLikelihood = logLikelihood(fit.ratings, games);
  return true;
}

std::string fit_text_report(const CampaignFit& fit) {
  std::ostringstream out;
  out << "Calibration fit: " << fit.games << " games, " << fit.players.size()
      << " participants (logistic Elo, maximum likelihood, draws half a point; anchors fixed)\n"
      << format("log-likelihood of all games: %.1f\n", fit.logLikelihood);
  if (fit.ignoredGames) out << "ignored: " << fit.ignoredGames << " games of unknown participants\n";
  if (fit.unreadableLines) out << "ignored: " << fit.unreadableLines << " unreadable log lines\n";
  if (fit.conflictingGames)
    out << "ignored: " << fit.conflictingGames
        << " games numbered like a different game of their pairing (a follow-up pairing must"
           " start at the next game number)\n";
  // The extra column appears only when some ruler has no anchor; the rows of anchors and rulers
  // leave it blank.
  const bool freeRuler = std::any_of(fit.players.begin(), fit.players.end(),
                                     [](const FitPlayer& p) { return p.ruler && !p.anchor; });
  if (freeRuler)
    out << "given ruler: the interval's half width with the ruler settings held at their "
           "ratings\n";
  out << "\nparticipant            nominal   games   score %   measured   95 % interval   measured-nominal"
      << (freeRuler ? "   given ruler" : "") << "\n";
  for (size_t i = 0; i < fit.players.size(); ++i) {
    const FitPlayer& p = fit.players[i];
    const FitRating& r = fit.ratings[i];
    char line[200];
    const double score = r.games ? 100 * r.points / r.games : 0;
    if (p.anchor)
      std::snprintf(line, sizeof line, "%-22s %7.0f %7d %9.1f %10.0f   anchor (fixed)",
                    p.id.c_str(), p.label, r.games, score, r.rating);
    else
      std::snprintf(line, sizeof line, "%-22s %7.0f %7d %9.1f %10.0f   %5.0f .. %-5.0f %+10.0f",
                    p.id.c_str(), p.label, r.games, score, r.rating, r.rating - r.margin,
                    r.rating + r.margin, r.rating - p.label);
    out << line;
    if (freeRuler && !p.anchor && !p.ruler) out << format("   +/- %.0f", r.marginGivenRuler);
    // On a logistic curve a score of 0 or 10 out of 10 bounds the rating on one side only, so such
    // a row is flagged.
    if (!p.anchor)
      out << (r.games == 0 ? "   (no games)"
              : r.points == 0 || r.points == r.games ? "   (perfect score: bound only)" : "");
    out << '\n';
  }
  out << "\npairing                                        clock      games   score of first\n";
  for (const PairingScore& s : fit.pairings) {
    char line[200];
    // s.games is at least 1, because fit_campaign creates a pairing only when it has a game to
    // count in it.
    std::snprintf(line, sizeof line, "%-22s - %-22s %-10s %5d   %.1f / %d (%.1f %%)\n",
                  s.a.c_str(), s.b.c_str(), s.clock.c_str(), s.games, s.pointsA, s.games,
                  100 * s.pointsA / s.games);
    out << line;
  }
  return out.str();
}

std::string fit_json(const CampaignFit& fit) {
  std::ostringstream out;
  out << "{\n \"games\": " << fit.games << ",\n \"ignoredGames\": " << fit.ignoredGames
      << ",\n \"unreadableLines\": " << fit.unreadableLines
      << ",\n \"conflictingGames\": " << fit.conflictingGames
      << format(",\n \"logLikelihood\": %.2f", fit.logLikelihood) << ",\n \"participants\": [\n";
  for (size_t i = 0; i < fit.players.size(); ++i) {
    const FitPlayer& p = fit.players[i];
    const FitRating& r = fit.ratings[i];
    out << "  {\"id\": \"" << p.id << "\", \"nominal\": " << p.label
        << ", \"ruler\": " << (p.ruler ? "true" : "false")
        << ", \"anchor\": " << (p.anchor ? "true" : "false") << ", \"games\": " << r.games
        << ", \"points\": " << r.points << format(", \"rating\": %.1f, \"margin95\": %.1f, \"margin95GivenRuler\": %.1f}",
                                            r.rating, r.margin, r.marginGivenRuler)
        << (i + 1 < fit.players.size() ? ",\n" : "\n");
  }
  out << " ],\n \"pairings\": [\n";
  for (size_t i = 0; i < fit.pairings.size(); ++i) {
    const PairingScore& s = fit.pairings[i];
    out << "  {\"a\": \"" << s.a << "\", \"b\": \"" << s.b << "\", \"clock\": \"" << s.clock
        << "\", \"games\": " << s.games << ", \"pointsA\": " << s.pointsA << "}"
        << (i + 1 < fit.pairings.size() ? ",\n" : "\n");
  }
  out << " ]\n}\n";
  return out.str();
}

std::string fit_svg(const CampaignFit& fit) {
  // The plot spans every nominal and measured value with its interval, in 100-Elo steps.
  double low = 1e9, high = -1e9;
  for (size_t i = 0; i < fit.players.size(); ++i) {
    // The cap keeps one very wide interval from squeezing the rest of the plot. The bars drawn
    // below are capped the same way, while their tooltips give the full margin.
    const double margin = std::min(fit.ratings[i].margin, 1000.0);
    low = std::min({low, fit.players[i].label, fit.ratings[i].rating - margin});
    high = std::max({high, fit.players[i].label, fit.ratings[i].rating + margin});
  }
  // Values from 1430 to 2210 give an axis from 1300 to 2400. The extra step on each side also
  // keeps high - low at 200 or more when there is a single value, so the scaling never divides by
  // zero.
  low = std::floor(low / 100) * 100 - 100;
  high = std::ceil(high / 100) * 100 + 100;
  const double size = 600, pad = 60;
  auto x = [&](double elo) { return pad + (elo - low) / (high - low) * size; };
  // SVG's y grows downwards, so this axis is flipped: low lands at 660 and high at 60, while x
  // runs from 60 to 660. Both axes share one scale, which makes the diagonal the line where
  // measured equals nominal.
  auto y = [&](double elo) { return pad + size - (elo - low) / (high - low) * size; };
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size + 2 * pad << "\" height=\""
      << size + 2 * pad << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // An axis from 800 to 2600 spans 1800 and gets 500-point steps; its first line falls on
  // ceil(1.6) * 500 = 1000, the first multiple inside the plot.
  const double grid = (high - low) > 1500 ? 500 : 100;
  for (double elo = std::ceil(low / grid) * grid; elo <= high; elo += grid)
    svg << format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\"", x(elo), y(low), x(elo))
        << format(" y2=\"%.1f\" stroke=\"#ddd\"/>", y(high))
        << format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\"", x(low), y(elo), x(high))
        << format(" y2=\"%.1f\" stroke=\"#ddd\"/>\n", y(elo))
        << format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.0f</text>", x(elo),
                  y(low) + 16, elo)
        << format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.0f</text>\n", x(low) - 4,
                  y(elo) + 4, elo);
  svg << format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\"", x(low), y(low), x(high))
      << format(" y2=\"%.1f\" stroke=\"#888\" stroke-dasharray=\"4 4\"/>\n", y(high));
  svg << format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">nominal Elo</text>\n",
                pad + size / 2, size + pad + 40)
      << format("<text x=\"16\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 16 %.1f)\">measured Elo (95 %% interval)</text>\n",
                pad + size / 2, pad + size / 2);
  for (size_t i = 0; i < fit.players.size(); ++i) {
    const FitPlayer& p = fit.players[i];
    const FitRating& r = fit.ratings[i];
    // Without games there is no measured value to draw.
    if (r.games == 0) continue;
    const char* colour = p.ruler ? "#c33" : "#236";
    const double margin = std::min(r.margin, 1000.0);
    svg << format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\"", x(p.label), y(r.rating - margin), x(p.label))
        << format(" y2=\"%.1f\" stroke=\"", y(r.rating + margin)) << colour << "\"/>"
        << format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"", x(p.label), y(r.rating))
        << colour << "\"><title>" << p.id << format(": %.0f +/- %.0f</title></circle>", r.rating, r.margin)
        << format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"9\">", x(p.label) + 5, y(r.rating) - 4)
        << p.id << "</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace talvek::calibration
