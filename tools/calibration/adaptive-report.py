#!/usr/bin/env python3
"""How Adaptive did in a campaign: its score against each opponent and its reading of them.

    tools/calibration/adaptive-report.py [--concessions N [--by-level] | --strength] [--spread S] <fit.json> <adaptive id> <logDir>...
    tools/calibration/adaptive-report.py --fit-concessions [--by-level] [--ply P] <fit.json> <logDir>...
    tools/calibration/adaptive-report.py --pool <opponent> <logDir>...

For each opponent of the participant <adaptive id> in the logs: games, Adaptive's wins, draws
and losses, its score, the draw rate and the mean game length, and what Adaptive read of the
opponent - the tracker's whole-game estimate plus Adaptive's balance, less N (the worth of the
chooser's concessions, which the balance makes up for; the page shows the reading with the
engine's own N), from the games' "levels" entries - after 20, 40 and 60 plies (median over the
games that lasted so long) against the opponent's rating in the fit, and how often the stated
range held that rating then and at the end of the game. Ratings come from the fit JSON of
`talvek --calibrate fit`; opponents it does not rate show "-".

--by-level takes N off only as far as the last six levels (the entry's and the five before)
played below full strength, where alone the chooser concedes, as the engine does from the
forty-fifth form on; a level above the last row of the label map (--map, default the
repository's data/calibration.txt) is full strength.

--strength reads the player as the level does in engines from 2450f234 on: anchor plus balance
(the strength its witnesses read), shifted with the estimate's range; use it without
--concessions, which that strength already allows for.

--spread S widens each range as the engine's performance line does for Adaptive's reading: its
standard deviation (the half width over the tracker calibration's range_z, --calibration,
default the repository's data/tracker_calibration.txt) with S added in quadrature.

--fit-concessions reads every Adaptive game side in the logs (the participant whose id starts
with "adaptive") and prints what estimate plus balance after P plies (default 40) reads above
the opponent's rating: the median over the game sides, the mean, and the slope of the
least-squares line of the reading on the rating. The median is the engine's N. With --by-level
it prints the N that leaves a median of 0 when taken off that way.
Python 3 standard library only.
"""

import argparse
import glob
import json
import os
import statistics
import sys

CHECK_PLIES = [20, 40, 60]
DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
DEFAULT_MAP = os.path.join(DATA_DIR, "calibration.txt")
DEFAULT_TRACKER_CALIBRATION = os.path.join(DATA_DIR, "tracker_calibration.txt")
# The levels over which the engines that read the player as estimate plus balance took the
# concessions' share (their reading_window).
READING_WINDOW = 6


def read_games(log_dirs):
    for log_dir in log_dirs:
        for path in sorted(glob.glob(os.path.join(log_dir, "*.jsonl"))):
            with open(path) as f:
                for line in f:
                    if line.strip():
                        yield json.loads(line)


def last_map_label(path):
    """The label of the map's last row: labels above it play full strength."""
    last = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) == 2 and words[0].isdigit():
                last = int(words[0])
    if last is None:
        sys.exit(f"{path}: no label rows")
    return last


def value_of(path, name):
    """The value of a "name value" line of a data file (tracker_calibration.txt, adaptive.txt)."""
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) == 2 and words[0] == name:
                return float(words[1])
    sys.exit(f"{path}: no {name} line")


def range_z_of(path):
    """The tracker calibration's range_z: how many standard deviations a range reaches."""
    return value_of(path, "range_z")



def widened(low, estimate, high, spread, range_z):
    """How much further a range reaches on either side once spread is added in quadrature."""
    if spread <= 0:
        return 0.0
    sigma = max(high - estimate, estimate - low) / range_z
    return range_z * ((sigma * sigma + spread * spread) ** 0.5 - sigma)


def parse_levels(text, concessions=0, full_above=None, spread=0, range_z=1.0, strength=False):
    """[(ply, reading, low, high, share)]: estimate and range plus balance, less the concessions'
    worth (with full_above, times the share of the last six levels played at or below that
    label); with strength, shifted to the level's own reading, anchor plus balance; None fields
    before the first estimate."""
    entries, below = [], []
    for entry in text.split():
        # Later fields (anchor, edge, target, rule) say how the level was reached.
        fields = entry.split(":")
        ply, label, estimate, rng, balance = fields[:5]
        below.append(full_above is None or float(label) <= full_above)
        share = sum(below[-READING_WINDOW:]) / len(below[-READING_WINDOW:])
        if estimate == "none":
            entries.append((int(ply), None, None, None, share))
            continue
        low, high = map(int, rng.split(".."))
        shift = int(balance) - concessions * share
        if strength and len(fields) > 5:
            shift += int(fields[5]) - int(estimate)
        extra = widened(low, int(estimate), high, spread, range_z)
        entries.append((int(ply), int(estimate) + shift, low + shift - extra, high + shift + extra,
                        share))
    return entries


def reading_at(entries, ply):
    """The latest reading made at or before `ply`, or None."""
    seen = [e for e in entries if e[0] <= ply and e[1] is not None]
    return seen[-1] if seen else None


def ratings_of(fit_path):
    with open(fit_path) as f:
        return {p["id"]: p["rating"] for p in json.load(f)["participants"] if p["games"] > 0}


def side_of(game, player):
    """(the opponent of `player`, `player`'s points) in a game `player` played."""
    white = game["white"] == player
    points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[game["result"]]
    return game["black"] if white else game["white"], points if white else 1.0 - points


def adaptive_side(game):
    """(Adaptive's id, its opponent, its points), or None unless exactly one side is Adaptive."""
    adaptive = [side for side in (game["white"], game["black"]) if side.startswith("adaptive")]
    if len(adaptive) != 1:
        return None
    return (adaptive[0], *side_of(game, adaptive[0]))


def pool(opponent, log_dirs):
    per_dir = {}
    for log_dir in log_dirs:
        for game in read_games([log_dir]):
            side = adaptive_side(game)
            if side and side[1] == opponent:
                per_dir.setdefault(log_dir, []).append(side[2])
    scores = [points for dir_scores in per_dir.values() for points in dir_scores]
    if len(scores) < 2:
        sys.exit(f"fewer than two games of Adaptive against {opponent}")
    mean, spread = statistics.mean(scores), statistics.stdev(scores)
    for log_dir, dir_scores in per_dir.items():
        dir_mean, error = statistics.mean(dir_scores), spread / len(dir_scores) ** 0.5
        offset = (dir_mean - mean) / error if error else 0.0
        print(f"{log_dir}: {sum(dir_scores):g} of {len(dir_scores)}, "
              f"{100 * dir_mean:.0f} %, {offset:+.2f} standard errors")
    margin = 1.96 * spread / len(scores) ** 0.5
    low, high = max(mean - margin, 0.0), min(mean + margin, 1.0)
    print(f"all {len(per_dir)} campaigns: {sum(scores):g} of {len(scores)}, {100 * mean:.1f} % "
          f"(95 % interval {100 * low:.1f} to {100 * high:.1f} %)")


def fit_concessions(fit_path, log_dirs, ply, full_above):
    ratings = ratings_of(fit_path)
    pairs, shares = [], []
    for game in read_games(log_dirs):
        side = adaptive_side(game)
        if side is None or game["plies"] < ply:
            continue
        opponent = side[1]
        read = reading_at(parse_levels(game.get("levels", ""), 0, full_above), ply)
        if read and opponent in ratings:
            pairs.append((ratings[opponent], read[1]))
            shares.append(read[4])
    if len(pairs) < 2:
        sys.exit("fewer than two rated game sides")
    if full_above is not None:
        # The median of over - n * share falls as n grows: bisect for the n that makes it 0.
        low, high = -5000.0, 5000.0
        for _ in range(60):
            n = (low + high) / 2
            if statistics.median(read - rating - n * share
                                 for (rating, read), share in zip(pairs, shares)) > 0:
                low = n
            else:
                high = n
        print(f"{len(pairs)} game sides at ply {ply}: taken off as far as the levels played "
              f"below full strength, {(low + high) / 2:.0f} leaves a median of 0")
        return
    over = [read - rating for rating, read in pairs]
    mean_rating = statistics.mean(r for r, _ in pairs)
    mean_read = statistics.mean(read for _, read in pairs)
    slope = sum((r - mean_rating) * (read - mean_read) for r, read in pairs) / sum(
        (r - mean_rating) ** 2 for r, _ in pairs)
    print(f"{len(pairs)} game sides at ply {ply}: estimate plus balance reads "
          f"{statistics.median(over):+.0f} (median), {statistics.mean(over):+.0f} (mean) "
          f"against the rating; slope {slope:.3f}")


def main(argv):
    parser = argparse.ArgumentParser(description="Adaptive's scores and readings in a campaign.")
    parser.add_argument("--fit-concessions", action="store_true",
                        help="fit the concessions' worth: <fit.json> <logDir>...")
    parser.add_argument("--ply", type=int, default=40, help="the ply --fit-concessions reads")
    parser.add_argument("--concessions", type=int, default=0,
                        help="taken off estimate plus balance in the report")
    parser.add_argument("--by-level", action="store_true",
                        help="take the concessions off only where the levels played below full "
                             "strength")
    parser.add_argument("--map", default=DEFAULT_MAP,
                        help="the label map whose last row --by-level reads")
    parser.add_argument("--spread", type=float, default=0,
                        help="added in quadrature to each range's standard deviation")
    parser.add_argument("--calibration", default=DEFAULT_TRACKER_CALIBRATION,
                        help="the tracker calibration whose range_z --spread reads")
    parser.add_argument("--strength", action="store_true",
                        help="read the level's strength, anchor plus balance (engines from 2450f234 on)")
    parser.add_argument("--pool", action="store_true",
                        help="Adaptive's score per campaign and pooled: <opponent> <logDir>...")
    parser.add_argument("fit", metavar="fit.json|opponent")
    parser.add_argument("rest", nargs="+", metavar="[adaptive id] logDir")
    args = parser.parse_args(argv[1:])
    if args.pool:
        pool(args.fit, args.rest)
        return
    full_above = last_map_label(args.map) if args.by_level else None
    if args.fit_concessions:
        fit_concessions(args.fit, args.rest, args.ply, full_above)
        return
    if len(args.rest) < 2:
        parser.error("the report needs <adaptive id> and at least one <logDir>")
    fit_path, adaptive, log_dirs, concessions = args.fit, args.rest[0], args.rest[1:], args.concessions
    range_z = range_z_of(args.calibration) if args.spread > 0 else 1.0
    ratings = ratings_of(fit_path)
    per_opponent = {}
    for game in read_games(log_dirs):
        if adaptive not in (game["white"], game["black"]):
            continue
        opponent, points = side_of(game, adaptive)
        row = per_opponent.setdefault(opponent, {"scores": [], "plies": [], "games": []})
        row["scores"].append(points)
        row["plies"].append(game["plies"])
        row["games"].append((parse_levels(game.get("levels", ""), concessions, full_above,
                                          args.spread, range_z, args.strength),
                             game["plies"]))

    header = ["opponent", "rating", "games", "+ = -", "score", "draws", "mean moves"]
    header += [f"read at ply {p}" for p in CHECK_PLIES] + ["range holds at 40", "at the end"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for opponent in sorted(per_opponent, key=lambda o: ratings.get(o, 0)):
        row = per_opponent[opponent]
        scores, n = row["scores"], len(row["scores"])
        rating = ratings.get(opponent)
        wins, draws = scores.count(1.0), scores.count(0.5)
        cells = [opponent, f"{rating:.0f}" if rating is not None else "-", str(n),
                 f"+{wins} ={draws} -{n - wins - draws}", f"{100 * sum(scores) / n:.0f} %",
                 f"{100 * draws / n:.0f} %", f"{statistics.mean(row['plies']) / 2:.0f}"]
        for ply in CHECK_PLIES:
            read = [r[1] for entries, plies in row["games"] if plies >= ply
                    for r in [reading_at(entries, ply)] if r]
            cells.append(f"{statistics.median(read):.0f} ({len(read)})" if read else "-")
        for ply in (40, None):
            held = []
            for entries, plies in row["games"]:
                r = reading_at(entries, plies if ply is None else ply)
                if r and rating is not None and (ply is None or plies >= ply):
                    held.append(r[2] <= rating <= r[3])
            cells.append(f"{100 * sum(held) / len(held):.0f} % of {len(held)}" if held else "-")
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv)
