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

Fitting: for each decided threshold and offset of a small grid, intercept and scale by weighted
least squares of the participants' ratings on ln(mean + offset) over whole games (weights: the
inverse of the expected squared error, the rating's own uncertainty included); the pair with the
smallest weighted error wins. residual: what the whole-game errors hold beyond the sampling
part. range_z: the smallest that puts the rating inside the range of COVERAGE_TARGET of all
estimates taken after 20, 40 and 60 plies and at the end.

    tools/tracker/fit_tracker.py --moves reports/tracker/moves.txt \\
        --ratings docs/strength/measured-ruler-fit.json \\
        --out data/tracker_calibration.txt --report reports/tracker/fit-report.md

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
OFFSET_GRID = [0.25, 0.5, 1, 2, 3, 5, 8, 12, 20]
CHECK_PLIES = [20, 40, 60]
COVERAGE_TARGET = 0.85
MIN_WHOLE_GAME_MOVES = 10
BAND_WIDTH = 300


def read_moves(path):
    """{(game, side): {"mover": id, "moves": [(ply, best, value)]}}"""
    sides = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            game, mover, side, ply, best, _played, value = line.split()
            entry = sides.setdefault((game, side), {"mover": mover, "moves": []})
            entry["moves"].append((int(ply), float(best), float(value)))
    return sides


def read_ratings(path, max_margin):
    with open(path) as f:
        fit = json.load(f)
    return {p["id"]: (p["rating"], p["margin95"] / 1.96)
            for p in fit["participants"] if p["margin95"] <= max_margin and p["games"] > 0}


def estimate(moves, c):
    """The engine's estimate: (estimate, low, high, sigma, n, firm) or None."""
    values = [v for _ply, best, v in moves if abs(best) <= c["decided"]]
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
        values = [v for _ply, best, v in entry["moves"] if abs(best) <= decided]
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


def fit(sides, ratings):
    best = None
    for decided in DECIDED_GRID:
        rows = whole_game_means(sides, ratings, decided)
        if len(rows) < 20:
            continue
        for offset in OFFSET_GRID:
            xs = [math.log(m + offset) for m, _v, _r, _u in rows]
            ys = [r for _m, _v, r, _u in rows]
            # First pass unweighted, then weighted by the inverse expected squared error.
            a, b = weighted_line(xs, ys, [1.0] * len(rows))
            spread = statistics.pstdev([y - (a + b * x) for x, y in zip(xs, ys)])
            ws = [1.0 / (spread ** 2 + u ** 2) for _m, _v, _r, u in rows]
            a, b = weighted_line(xs, ys, ws)
            error = sum(w * (y - (a + b * x)) ** 2 for w, x, y in zip(ws, xs, ys)) / sum(ws)
            if b < 0 and (best is None or error < best[0]):
                best = (error, decided, offset, a, -b, rows)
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
        e = estimate([(0, 0.0, v) for v in values], c)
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
        last = max(p for p, _b, _v in entry["moves"])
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
             "Fitted %s by tools/tracker/fit_tracker.py from %s (%d game sides, %d with at least %d "
             "counted moves) with ratings from %s." % (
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


def fmt(value):
    return ("%.4f" % value).rstrip("0").rstrip(".")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--moves", required=True)
    parser.add_argument("--ratings", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--report")
    parser.add_argument("--max-margin", type=float, default=500,
                        help="leave out participants whose 95%% margin is wider")
    args = parser.parse_args()

    sides = read_moves(args.moves)
    ratings = read_ratings(args.ratings, args.max_margin)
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
