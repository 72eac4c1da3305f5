#!/usr/bin/env python3
"""Fits the tracker's whole-game estimate to rated human games, and reports how well it holds.

Input: the games (tools/tracker/human_games.py: game lines carrying both players' ratings) and
their rated moves (`talvek --tracker-replay <games> 7`: one line per move). Output: the
constants the engine reads from data/tracker_calibration.txt, and a report, every figure of
which is measured on games the constants tested were not fitted on (ten folds split by game).

The estimate of a side from its n counted moves (best score within +-decided cp), as
src/adaptive/game_estimate.cpp computes it:
    E = population_mean + n / (n + shrink_moves) * (intercept + sum of weight_f * f)
over five features f of the moves (FEATURES), and its range E -+ range_z * sigma with
sigma^2 = residual^2 + move_spread^2 / n, at most population_sigma.

Fitting: the weights by least squares over every side's moves up to each of CUT_PLIES and to
the game's end together (so one set serves a game at any length), shrink_moves and decided
from a small grid by the folds' mean error; residual and move_spread by least squares of the
folds' squared errors on 1/n; range_z the smallest that holds COVERAGE_TARGET of the folds'
estimates.

    tools/tracker/fit_tracker.py --games reports/tracker/human/games.jsonl \\
        --moves reports/tracker/human/moves.txt \\
        --out data/tracker_calibration.txt --report reports/tracker/human/fit-report.md

With --check <calibration file> nothing is fitted: the report shows what the constants read for
players whose ratings a calibration fit JSON gives (--ratings), such as the Adaptive gate's
panel (games from tools/tracker/select_games.py, moves replayed the same way).

Python 3 standard library only.
"""

import argparse
import datetime
import json
import math
import random
import statistics
import sys

# The features' shapes, as in src/adaptive/game_estimate.cpp.
VALUE_OFFSET = 3.0
LOSS_OFFSET = 10.0
LOSS_CAP_CP = 500.0
MISTAKE_CP = 100.0
BLUNDER_CP = 300.0
FIRM_MOVES = 10
FEATURES = ["log_value", "log_loss", "best_share", "mistake_share", "blunder_share"]

CUT_PLIES = [20, 30, 40, 60]
REPORT_CUTS = [20, 40, 60, None]  # None: the game's end
SHRINK_GRID = [0, 2, 5, 10, 20, 40]
DECIDED_GRID = [300, 500, 1000]
COVERAGE_TARGET = 0.80
FOLDS = 10
SEED = 20270104
BAND_WIDTH = 200
# Combined estimates: the page's weight of a game per newer game, and how near in rating
# games of other players must be to stand for games of one player.
OLD_GAME_WEIGHT = 0.9
SAME_RATING = 10
COMBINED_GAMES = [1, 3, 10]


def read_games(path, named_ratings=None):
    """{game id: {"w": rating or None, "b": ..., "source": text}}, ids as the replay names them.

    A game's ratings are its own (white_elo, black_elo) or, given named_ratings, its players'."""
    games = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            g = json.loads(line)
            if named_ratings is None:
                w, b = g.get("white_elo"), g.get("black_elo")
            else:
                w, b = named_ratings.get(g.get("white")), named_ratings.get(g.get("black"))
            games["g%d" % number] = {"w": w, "b": b, "source": g.get("source", ""),
                                     "names": {"w": g.get("white"), "b": g.get("black")}}
    return games


def read_named_ratings(path):
    """Participant id -> rating from the JSON of a `talvek --calibrate fit`."""
    with open(path) as f:
        return {p["id"]: p["rating"] for p in json.load(f)["participants"] if p["games"] > 0}


def read_moves(path):
    """{(game, side): [(ply, best, played, value)]} in ply order."""
    sides = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            game, _mover, side, ply, best, played, value = line.split()
            sides.setdefault((game, side), []).append(
                (int(ply), float(best), float(played), float(value)))
    return sides


def features(moves, decided):
    """(n, [features]) of the counted moves, or None."""
    n = values = losses = best = mistakes = blunders = 0
    for _ply, b, played, value in moves:
        if abs(b) > decided:
            continue
        loss = min(max(b - played, 0.0), LOSS_CAP_CP)
        n += 1
        values += value
        losses += loss
        best += loss == 0
        mistakes += loss >= MISTAKE_CP
        blunders += loss >= BLUNDER_CP
    if n == 0:
        return None
    return n, [math.log(values / n + VALUE_OFFSET), math.log(losses / n + LOSS_OFFSET),
               best / n, mistakes / n, blunders / n]


def estimate(c, n, f):
    """The estimate of n counted moves with features f, as the engine computes it (before its
    100..3400 bounds); it needs only the constants of the mean part."""
    evidence = c["intercept"] + sum(c["weight_" + name] * x for name, x in zip(FEATURES, f))
    return c["population_mean"] + n / (n + c["shrink_moves"]) * evidence


def sigma_of(residual, move_spread, population_sigma, n):
    """The estimate's sigma over n counted moves, as the engine computes it."""
    return min(math.sqrt(residual ** 2 + move_spread ** 2 / n), population_sigma)


def rows_for(sides, games, decided, cuts):
    """One row per rated side and cut: (game, cut, n, features, rating, side)."""
    rows = []
    for (game, side), moves in sorted(sides.items()):
        rating = games.get(game, {}).get(side)
        if rating is None:
            continue
        for cut in cuts:
            got = features([m for m in moves if cut is None or m[0] <= cut], decided)
            if got:
                rows.append((game, cut, got[0], got[1], rating, side))
    return rows


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    k = len(vector)
    m = [row[:] + [v] for row, v in zip(matrix, vector)]
    for i in range(k):
        p = max(range(i, k), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        for r in range(k):
            if r != i and m[i][i] != 0:
                factor = m[r][i] / m[i][i]
                m[r] = [a - factor * b for a, b in zip(m[r], m[i])]
    return [m[i][k] / m[i][i] if m[i][i] else 0.0 for i in range(k)]


def least_squares(xs, ys):
    k = len(xs[0])
    ata = [[sum(x[i] * x[j] for x in xs) for j in range(k)] for i in range(k)]
    for i in range(k):
        ata[i][i] += 1e-9 * (ata[i][i] or 1)  # keeps a feature that never varies solvable
    aty = [sum(x[i] * y for x, y in zip(xs, ys)) for i in range(k)]
    return solve(ata, aty)


def fit_weights(rows, shrink, decided):
    """The constants of the mean part fitted to rows (the spread part comes later)."""
    ratings = dict(((g, side), r) for g, _c, _n, _f, r, side in rows).values()  # each side once
    mean = statistics.fmean(ratings)
    sigma = statistics.pstdev(ratings)
    xs = [[n / (n + shrink) * v for v in [1.0] + f] for _g, _c, n, f, _r, _s in rows]
    w = least_squares(xs, [r[4] - mean for r in rows])
    c = {"population_mean": mean, "population_sigma": sigma, "decided": decided,
         "shrink_moves": shrink, "intercept": w[0]}
    c.update({"weight_" + name: x for name, x in zip(FEATURES, w[1:])})
    return c


def folds_of(rows):
    games = sorted({r[0] for r in rows}, key=lambda g: int(g[1:]))
    random.Random(SEED).shuffle(games)
    return {g: i % FOLDS for i, g in enumerate(games)}


def cross_validated(rows, shrink, decided, fold):
    """[(row, estimate on it by constants fitted without its game, that fit's constants)]."""
    out = []
    for k in range(FOLDS):
        train = [r for r in rows if fold[r[0]] != k]
        c = fit_weights(train, shrink, decided)
        for r in rows:
            if fold[r[0]] == k:
                out.append((r, estimate(c, r[2], r[3]), c))
    return out


def fit_spread(predictions):
    """residual and move_spread from squared errors on 1/n."""
    xs = [[1.0, 1.0 / r[2]] for r, _e, _c in predictions]
    ys = [(e - r[4]) ** 2 for r, e, _c in predictions]
    a, b = least_squares(xs, ys)
    if b < 0:
        a, b = statistics.fmean(ys), 0.0
    return math.sqrt(max(a, 0.0)), math.sqrt(b)


def fit(sides, games):
    best = None
    for decided in DECIDED_GRID:
        rows = rows_for(sides, games, decided, CUT_PLIES + [None])
        fold = folds_of(rows)
        for shrink in SHRINK_GRID:
            predictions = cross_validated(rows, shrink, decided, fold)
            error = statistics.fmean(abs(e - r[4]) for r, e, _c in predictions)
            if best is None or error < best[0]:
                best = (error, decided, shrink, rows, predictions)
    _error, decided, shrink, rows, predictions = best
    residual, spread = fit_spread(predictions)
    c = fit_weights(rows, shrink, decided)
    c.update(residual=residual, move_spread=spread)
    c["range_z"] = range_z_for(predictions, c)
    return c, rows


def range_z_for(predictions, c):
    ratios = []
    for r, e, fold_c in predictions:
        sigma = sigma_of(c["residual"], c["move_spread"], fold_c["population_sigma"], r[2])
        ratios.append(abs(e - r[4]) / sigma)
    ratios.sort()
    return round(ratios[min(len(ratios) - 1, math.ceil(COVERAGE_TARGET * len(ratios)) - 1)], 3)


# ---------------------------------------------------------------- the report


def held_out(rows, c):
    """Every row's estimate and sigma by constants fitted without its game: (row, e, sigma)."""
    fold = folds_of(rows)
    out = []
    for r, e, fold_c in cross_validated(rows, c["shrink_moves"], c["decided"], fold):
        sigma = sigma_of(c["residual"], c["move_spread"], fold_c["population_sigma"], r[2])
        out.append((r, e, sigma, fold_c["population_mean"]))
    return out


def slope(xs, ys):
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def summary_row(label, results, z):
    if len(results) < 3:
        return "| %s | %d | - | - | - | - | - | - | - | - | - |" % (label, len(results))
    ratings = [r[4] for r, *_ in results]
    estimates = [e for _r, e, *_ in results]
    error = statistics.fmean(abs(e - t) for e, t in zip(estimates, ratings))
    guess = statistics.fmean(abs(m - r[4]) for r, _e, _s, m in results)
    signed = statistics.fmean(e - t for e, t in zip(estimates, ratings))
    holds = statistics.fmean(abs(e - r[4]) <= z * s for r, e, s, _m in results)
    half = statistics.fmean(z * s for _r, _e, s, _m in results)
    return "| %s | %d | %.2f | %.0f | %.0f | %+.1f %% | %+.0f | %.2f | %.2f | %.0f %% | %.0f |" % (
        label, len(results), statistics.correlation(estimates, ratings), error, guess,
        100 * (guess - error) / guess, signed, slope(ratings, estimates), slope(estimates, ratings),
        100 * holds, half)


TABLE_HEAD = ("| {0} | sides | correlation with the rating | mean error | mean error of guessing the "
              "mean | better than guessing | mean signed error | slope of estimate on rating | "
              "slope of rating on estimate | range holds | mean half-width |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|")


def cut_name(cut):
    return "end" if cut is None else "%d plies" % cut


def combined(games_estimates, mean, tau, z):
    """The page's combination of a player's games, newest last: (estimate, sigma)."""
    precision, total = 1 / tau ** 2, mean / tau ** 2
    for age, (e, sigma) in enumerate(reversed(games_estimates)):
        if sigma >= tau:
            continue
        v = tau ** 2 * sigma ** 2 / (tau ** 2 - sigma ** 2)
        s = mean + (e - mean) * (tau ** 2 + v) / tau ** 2
        weight = OLD_GAME_WEIGHT ** age
        precision += weight / v
        total += weight * s / v
    return total / precision, 1 / math.sqrt(precision)


def combination_lines(end_results, c):
    """Games of players of the same rating (within SAME_RATING) stand for one player's games."""
    rng = random.Random(SEED)
    by_rating = sorted(end_results, key=lambda x: x[0][4])
    lines = ["| games | players | mean error | range holds | mean half-width |", "|---|---|---|---|---|"]
    z = c["range_z"]
    for count in COMBINED_GAMES:
        errors, holds, halves = [], [], []
        for i, (r, _e, _s, _m) in enumerate(by_rating):
            near = [x for x in by_rating[max(0, i - 60):i + 60]
                    if abs(x[0][4] - r[4]) <= SAME_RATING and x[0][0] != r[0]]
            if len(near) < count - 1:
                continue
            chosen = [by_rating[i]] + rng.sample(near, count - 1)
            e, sigma = combined([(x[1], x[2]) for x in chosen], c["population_mean"],
                                c["population_sigma"], z)
            errors.append(abs(e - r[4]))
            holds.append(abs(e - r[4]) <= z * sigma)
            halves.append(z * sigma)
        if errors:
            lines.append("| %d | %d | %.0f | %.0f %% | %.0f |" % (
                count, len(errors), statistics.fmean(errors), 100 * statistics.fmean(holds),
                statistics.fmean(halves)))
    return lines


def month_lines(sides, games, c):
    """Fitted on one file's games, tested on the other's."""
    lines = ["| fitted on | tested on | " + " | ".join(
        "%s: mean error, guessing" % cut_name(cut) for cut in (40, None)) + " |",
             "|---|---|---|---|"]
    sources = sorted({g["source"].split(":")[0] for g in games.values()})
    for fit_on in sources:
        for test_on in sources:
            if fit_on == test_on:
                continue
            part = lambda name: {k: v for k, v in games.items() if v["source"].startswith(name)}
            train = rows_for(sides, part(fit_on), c["decided"], CUT_PLIES + [None])
            if not train:
                continue
            fitted = fit_weights(train, c["shrink_moves"], c["decided"])
            cells = []
            for cut in (40, None):
                test = rows_for(sides, part(test_on), c["decided"], [cut])
                if not test:
                    cells.append("-")
                    continue
                errors = [abs(estimate(fitted, n, f) - r)
                          for _g, _c, n, f, r, _s in test]
                guess = [abs(fitted["population_mean"] - r[4]) for r in test]
                cells.append("%.0f, %.0f" % (statistics.fmean(errors), statistics.fmean(guess)))
            lines.append("| %s | %s | %s |" % (fit_on, test_on, " | ".join(cells)))
    return lines


def report(sides, games, c, args):
    rows = rows_for(sides, games, c["decided"], REPORT_CUTS)
    results = held_out(rows, c)
    z = c["range_z"]
    out = ["# The whole-game estimate on rated human games", "",
           "Fitted %s by tools/tracker/fit_tracker.py from %s and %s." % (
               datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
               args.games, args.moves),
           "Every figure is of games the constants it used were not fitted on (%d folds split by "
           "game). Ratings: lichess rapid and classical (clocks of 5 minutes and more), "
           "population mean %.0f, standard deviation %.0f; the range is the estimate -+ %.2f sigma."
           % (FOLDS, c["population_mean"], c["population_sigma"], z), "",
           TABLE_HEAD.format("after")]
    for cut in REPORT_CUTS:
        out.append(summary_row(cut_name(cut), [x for x in results if x[0][1] == cut], z))
    for cut in (40, None):
        out += ["", "By rating band, %s:" % cut_name(cut), "", TABLE_HEAD.format("rating")]
        part = [x for x in results if x[0][1] == cut]
        for low in range(0, 3000, BAND_WIDTH):
            band = [x for x in part if low <= x[0][4] < low + BAND_WIDTH]
            if band:
                out.append(summary_row("%d-%d" % (low, low + BAND_WIDTH - 1), band, z))
    out += ["", "Fitted on one month's games, tested on the other's (mean error of the estimate, "
            "and of guessing the fitted games' mean):", ""] + month_lines(sides, games, c)
    out += ["", "Combined over games of players of the same rating (within %d), each game's "
            "estimate at its end, as the play page combines them (weight %.1f per newer game):"
            % (SAME_RATING, OLD_GAME_WEIGHT), ""]
    out += combination_lines([x for x in results if x[0][1] is None], c)
    out += ["", "Constants: " + ", ".join("%s %s" % (k, fmt(v)) for k, v in c.items())]
    return "\n".join(out) + "\n"


def check_report(sides, games, c, args):
    """What fixed constants read for players of known rating, by player, at 40 plies and the end."""
    z = c["range_z"]
    out = ["# What the tracker calibration %s reads for %s" % (args.check, args.games), "",
           "Ratings from %s; the range is the estimate -+ %.2f sigma." % (args.ratings, z), ""]
    rows = rows_for(sides, games, c["decided"], [40, None])
    out += ["| player | rating | sides | median estimate after 40 plies | median at the end | "
            "range holds at the end |", "|---|---|---|---|---|---|"]
    by_player = {}
    for r in rows:
        by_player.setdefault(games[r[0]]["names"][r[5]], []).append(r)
    for name, part in sorted(by_player.items(), key=lambda item: item[1][0][4]):
        read = {cut: [(estimate(c, n, f),
                       sigma_of(c["residual"], c["move_spread"], c["population_sigma"], n))
                      for _g, rc, n, f, _r, _s in part if rc == cut]
                for cut in (40, None)}
        rating = part[0][4]
        median = lambda cut: ("%.0f" % statistics.median(e for e, _s in read[cut])
                              if read[cut] else "-")
        holds = statistics.fmean(abs(e - rating) <= z * s for e, s in read[None]) if read[None] else 0
        out.append("| %s | %.0f | %d | %s | %s | %.0f %% |" % (
            name, rating, len(read[None]), median(40), median(None), 100 * holds))
    return "\n".join(out) + "\n"


def fmt(value):
    return ("%.4f" % value).rstrip("0").rstrip(".")


ORDER = ["population_mean", "population_sigma", "decided", "shrink_moves", "intercept"] + \
    ["weight_" + f for f in FEATURES] + ["residual", "move_spread", "range_z"]


def write_calibration(path, c, sides_count, args):
    with open(path, "w") as f:
        f.write("# Talvek tracker calibration: the whole-game estimate of a player from the moves the\n"
                "# live tracker rated (src/adaptive/game_estimate.h), on the scale of lichess rapid and\n"
                "# classical ratings, 2013-2016.\n"
                "# fitted %s by tools/tracker/fit_tracker.py from %d rated game sides of %s\n" % (
                    datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                    sides_count, args.games))
        for name in ORDER:
            f.write("%s %s\n" % (name, fmt(c[name])))


def read_calibration(path):
    c = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if words and not words[0].startswith("#"):
                c[words[0]] = float(words[1])
    return c


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--games", required=True)
    parser.add_argument("--moves", required=True)
    parser.add_argument("--out")
    parser.add_argument("--report")
    parser.add_argument("--check")
    parser.add_argument("--ratings", help="with --check: the players' ratings, a calibration fit JSON")
    args = parser.parse_args()
    if bool(args.out) == bool(args.check) or bool(args.ratings) != bool(args.check):
        parser.error("give --out (fit), or --check with --ratings (report on a calibration)")
    sides = read_moves(args.moves)
    if args.check:
        games = read_games(args.games, read_named_ratings(args.ratings))
        text = check_report(sides, games, read_calibration(args.check), args)
    else:
        games = read_games(args.games)
        c, rows = fit(sides, games)
        write_calibration(args.out, c, len({(r[0], r[5]) for r in rows if r[1] is None}), args)
        text = report(sides, games, c, args)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
