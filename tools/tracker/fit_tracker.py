#!/usr/bin/env python3
"""Fits the tracker's whole-game estimate to players of known strength.

Input: the rated moves of logged games (one line per move, written by
`talvek --tracker-replay reports/tracker/games.jsonl > reports/tracker/moves.txt`) and the
ratings of the games' participants (the JSON of a `talvek --calibrate fit`, read afresh on every
run, so a refitted ruler only needs this script run again). Output: the constants the engine
reads from data/tracker_calibration.txt, and a report of how well they fit.

The estimate of a side from its counted moves (best score within +-decided cp) is
    E = intercept - scale * ln(mean value + offset)
and its range E -+ range_z * sigma, sigma^2 = residual^2 + (scale / (mean + offset))^2 * V / n,
V = (sum of squared deviations + 3 * move_variance) / (n - 1 + 3) (src/adaptive/game_estimate.cpp
computes exactly this).

Fitting: for each decided threshold and offset of a small grid, two lines through the whole
games (weights: the counted moves): ln(mean + offset) on the players' ratings, inverted, and the
ratings on ln(mean + offset); the one whose players' median whole-game estimates lie nearest
their ratings (plus a quarter of the mean squared error of single games) wins. residual: what the whole-game errors hold beyond the sampling
part. range_z: the smallest that puts the rating inside the range of COVERAGE_TARGET of all
estimates taken after 20, 40 and 60 plies and at the end.

    tools/tracker/fit_tracker.py --moves reports/tracker/moves.txt \\
        --ratings docs/strength/measured-ruler-fit.json \\
        --out data/tracker_calibration.txt --report reports/tracker/fit-report.md

With --check <calibration file> instead of --out nothing is fitted: the report shows how the
constants in force do on the games given (for example the opponents of an Adaptive campaign,
chosen with select_games.py --one-rated).

Python 3 standard library only.
"""

import argparse
import datetime
import json
import math
import statistics
import sys

PRIOR_MOVES = 3.0
FIRM_MOVES = 10
DECIDED_GRID = [300, 500, 800, 1200, 100000]
OFFSET_GRID = [0.25, 0.5, 1, 2, 3, 5, 8, 12, 20, 30, 50, 80, 150, 300, 1000]
CHECK_PLIES = [20, 40, 60]
COVERAGE_TARGET = 0.85
MIN_WHOLE_GAME_MOVES = 10
BAND_WIDTH = 300


def read_moves(path):
    """{(game, side): {"mover": id, "moves": [(ply, best, value, played)]}}"""
    sides = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            game, mover, side, ply, best, played, value = line.split()
            entry = sides.setdefault((game, side), {"mover": mover, "moves": []})
            entry["moves"].append((int(ply), float(best), float(value), float(played)))
    return sides


def read_ratings(path, max_margin):
    with open(path) as f:
        fit = json.load(f)
    return {p["id"]: (p["rating"], p["margin95"] / 1.96)
            for p in fit["participants"] if p["margin95"] <= max_margin and p["games"] > 0}


def estimate(moves, c):
    """The engine's estimate: (estimate, low, high, sigma, n, firm) or None."""
    values = [v for _ply, best, v, _played in moves if abs(best) <= c["decided"]]
    if not values:
        return None
    n = len(values)
    mean = sum(values) / n
    squares = sum((v - mean) ** 2 for v in values)
    variance = (squares + PRIOR_MOVES * c["move_variance"]) / (n - 1 + PRIOR_MOVES)
    raw = c["intercept"] - c["scale"] * math.log(mean + c["offset"])
    slope = c["scale"] / (mean + c["offset"])
    sampling = slope * slope * variance / n
    sigma = math.sqrt(c["residual"] ** 2 + sampling)
    half = c["range_z"] * sigma
    clamp = lambda x: min(3400.0, max(100.0, x))
    return (clamp(raw), clamp(raw - half), clamp(raw + half), sigma, n,
            n >= FIRM_MOVES and sampling <= c["residual"] ** 2)


def whole_game_means(sides, ratings, decided):
    rows = []
    for entry in sides.values():
        values = [v for _ply, best, v, _played in entry["moves"] if abs(best) <= decided]
        if len(values) >= MIN_WHOLE_GAME_MOVES and entry["mover"] in ratings:
            rating, uncertainty = ratings[entry["mover"]]
            rows.append((sum(values) / len(values), values, rating, uncertainty))
    return rows


def weighted_line(xs, ys, ws):
    sw = sum(ws)
    mx = sum(w * x for w, x in zip(ws, xs)) / sw
    my = sum(w * y for w, y in zip(ws, ys)) / sw
    sxx = sum(w * (x - mx) ** 2 for w, x in zip(ws, xs))
    sxy = sum(w * (x - mx) * (y - my) for w, x, y in zip(ws, xs, ys))
    slope = sxy / sxx
    return my - slope * mx, slope


def candidate_lines(rows, offset):
    """(intercept, scale) pairs for E = intercept - scale * ln(mean + offset).

    The mean value depends on the player's strength with noise from the game. Fitting it on the
    rating and inverting centres each player's estimates on the rating; where the values say
    little about the rating that inversion blows the noise up, so the direct fit of the rating
    on ln(mean + offset) competes as well. Weights: the counted moves."""
    ratings = [r for _m, _v, r, _u in rows]
    logs = [math.log(m + offset) for m, _v, _r, _u in rows]
    ws = [len(v) for _m, v, _r, _u in rows]
    lines = []
    a, b = weighted_line(ratings, logs, ws)
    if b < 0:
        lines.append((-a / b, -1 / b))
    c, d = weighted_line(logs, ratings, ws)
    if d < 0:
        lines.append((c, -d))
    return logs, lines


def fit(sides, ratings):
    best = None
    for decided in DECIDED_GRID:
        rows = whole_game_means(sides, ratings, decided)
        if len(rows) < 20:
            continue
        for offset in OFFSET_GRID:
            logs, lines = candidate_lines(rows, offset)
            for intercept, scale in lines:
                estimates = [intercept - scale * y for y in logs]
                by_player = {}
                for row, e in zip(rows, estimates):
                    by_player.setdefault(row[2], []).append(e)
                bias = sum(len(es) * (statistics.median(es) - r) ** 2
                           for r, es in by_player.items()) / len(rows)
                spread = statistics.mean([(e - row[2]) ** 2 for e, row in zip(estimates, rows)])
                error = bias + 0.25 * spread
                if best is None or error < best[0]:
                    best = (error, decided, offset, intercept, scale, rows)
    if best is None:
        sys.exit("too few games with rated participants to fit")
    _error, decided, offset, intercept, scale, rows = best
    pooled = []
    for m, values, _r, _u in rows:
        pooled.extend(v - m for v in values)
    move_variance = sum(d * d for d in pooled) / max(1, len(pooled) - len(rows))
    c = {"intercept": intercept, "scale": scale, "offset": offset, "decided": decided,
         "residual": 0.0, "move_variance": move_variance, "range_z": 1.0}
    errors, sampling = [], []
    for m, values, rating, _u in rows:
        e = estimate([(0, 0.0, v, 0.0) for v in values], c)
        errors.append((e[0] - rating) ** 2)
        sampling.append(e[3] ** 2)
    c["residual"] = math.sqrt(max(0.0, statistics.mean(errors) - statistics.mean(sampling)))
    c["range_z"] = choose_z(sides, ratings, c)
    return c, len(rows)


def prefix_estimates(sides, ratings, c):
    """(participant, rating, point, estimate tuple) for 20, 40, 60 plies and the end."""
    out = []
    for entry in sides.values():
        if entry["mover"] not in ratings:
            continue
        rating = ratings[entry["mover"]][0]
        last = max(m[0] for m in entry["moves"])
        for point in CHECK_PLIES + ["end"]:
            limit = last if point == "end" else point
            if point != "end" and last < point:
                continue
            e = estimate([m for m in entry["moves"] if m[0] <= limit], c)
            if e:
                out.append((entry["mover"], rating, point, e))
    return out


def coverage(points):
    return sum(1 for _p, r, _pt, e in points if e[1] <= r <= e[2]) / max(1, len(points))


def choose_z(sides, ratings, c):
    for step in range(100, 401):
        c = dict(c, range_z=step / 100.0)
        if coverage(prefix_estimates(sides, ratings, c)) >= COVERAGE_TARGET:
            return step / 100.0
    return 4.0


def report(sides, ratings, c, fitted_sides, args):
    points = prefix_estimates(sides, ratings, c)
    lines = ["# Tracker calibration: fit quality", "",
             "%s %s by tools/tracker/fit_tracker.py from %s (%d game sides, %d fitted, with at "
             "least %d counted moves) with ratings from %s." % ("Checked" if args.check else "Fitted",
                 datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                 args.moves, len(sides), fitted_sides, MIN_WHOLE_GAME_MOVES, args.ratings), "",
             "Constants: " + ", ".join("%s %s" % (k, fmt(v)) for k, v in c.items()), "",
             "Median estimate after 20, 40 and 60 plies and at the end of the game against the "
             "measured rating; in brackets how often the range held the rating.", ""]

    def table(title, key):
        rows = ["| %s | rating | sides | ply 20 | ply 40 | ply 60 | end | range holds |" % title,
                "|---|---|---|---|---|---|---|---|"]
        groups = {}
        for p in points:
            groups.setdefault(key(p), []).append(p)
        for name in sorted(groups, key=lambda g: statistics.mean(p[1] for p in groups[g])):
            group = groups[name]
            cells = []
            for point in CHECK_PLIES + ["end"]:
                at = [p for p in group if p[2] == point]
                cells.append("%d (%d%%)" % (statistics.median(p[3][0] for p in at), 100 * coverage(at))
                             if at else "-")
            rows.append("| %s | %d | %d | %s | %d%% |" % (
                name, statistics.mean(p[1] for p in group),
                len([p for p in group if p[2] == "end"]), " | ".join(cells), 100 * coverage(group)))
        return rows

    band = lambda p: "%d..%d" % (p[1] // BAND_WIDTH * BAND_WIDTH, p[1] // BAND_WIDTH * BAND_WIDTH + BAND_WIDTH - 1)
    lines += table("rating band", band) + [""] + table("participant", lambda p: p[0]) + [""]
    lines.append("All estimates: the range holds the rating in %d%% (%d estimates)." % (
        100 * coverage(points), len(points)))
    return "\n".join(lines) + "\n"


def read_calibration(path):
    names = ("intercept", "scale", "offset", "decided", "residual", "move_variance", "range_z")
    c = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) != 2 or words[0] not in names:
                sys.exit("%s:%d: expected '<constant> <number>'" % (path, number))
            c[words[0]] = float(words[1])
    missing = [n for n in names if n not in c]
    if missing:
        sys.exit("%s: missing %s" % (path, ", ".join(missing)))
    return {n: c[n] for n in names}


def fmt(value):
    return ("%.4f" % value).rstrip("0").rstrip(".")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--moves", required=True)
    parser.add_argument("--ratings", required=True)
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--out", help="write the fitted constants here")
    target.add_argument("--check", help="report on the constants of this file instead of fitting")
    parser.add_argument("--report")
    parser.add_argument("--max-margin", type=float, default=500,
                        help="leave out participants whose 95%% margin is wider")
    args = parser.parse_args()

    sides = read_moves(args.moves)
    ratings = read_ratings(args.ratings, args.max_margin)
    if args.check:
        c = read_calibration(args.check)
        text = report(sides, ratings, c, 0, args)
        if args.report:
            with open(args.report, "w") as f:
                f.write(text)
        sys.stdout.write(text)
        return
    c, fitted_sides = fit(sides, ratings)
    with open(args.out, "w") as f:
        f.write("# Talvek tracker calibration: the whole-game estimate of a player from the moves the\n"
                "# live tracker rated (src/adaptive/game_estimate.h).\n"
                "# fitted %s by tools/tracker/fit_tracker.py from %d game sides of %s,\n"
                "# ratings from %s\n" % (
                    datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                    fitted_sides, args.moves, args.ratings))
        for key in ("intercept", "scale", "offset", "decided", "residual", "move_variance", "range_z"):
            f.write("%s %s\n" % (key, fmt(c[key])))
    text = report(sides, ratings, c, fitted_sides, args)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
