#!/usr/bin/env python3
"""Chooses the games the tracker calibration is fitted from.

Reads the calibration game logs (reports/calibration/*/logs/*.jsonl) and the ratings of their
participants (the JSON a `talvek --calibrate fit` writes), keeps games at one clock whose two
players both have a rating measured well enough, and picks a set spread evenly over rating
bands, deterministically (a fixed seed), so that a rerun on the same logs picks the same games.
Each chosen line is written as it was logged plus "book": the opening plies the players did not
choose (the book line of the campaign, campaigns/openings.txt).

    tools/tracker/select_games.py --ratings docs/strength/measured-ruler-fit.json \\
        --out reports/tracker/games.jsonl [--per-band 30] [--max-margin 500]

Python 3 standard library only.
"""

import argparse
import glob
import json
import os
import random
import sys

BAND_WIDTH = 200


def read_openings(path):
    lines = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                lines.append(line)
    return lines


def read_ratings(path, max_margin, min_games):
    with open(path) as f:
        fit = json.load(f)
    ratings = {}
    for p in fit["participants"]:
        if p["games"] >= min_games and p["margin95"] <= max_margin:
            ratings[p["id"]] = p["rating"]
    return ratings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ratings", required=True)
    parser.add_argument("--logs", default="reports/calibration/*/logs/*.jsonl")
    parser.add_argument("--openings", default="campaigns/openings.txt")
    parser.add_argument("--clock", default="60+0.6")
    parser.add_argument("--out", required=True)
    parser.add_argument("--per-band", type=int, default=30,
                        help="game sides wanted per %d-Elo band of the players' ratings" % BAND_WIDTH)
    parser.add_argument("--max-margin", type=float, default=500)
    parser.add_argument("--min-games", type=int, default=20)
    parser.add_argument("--seed", type=int, default=24)
    parser.add_argument("--one-rated", action="store_true",
                        help="also games with one unrated player (such as Adaptive), for a check")
    args = parser.parse_args()

    ratings = read_ratings(args.ratings, args.max_margin, args.min_games)
    openings = read_openings(args.openings)
    games = []
    seen = set()
    for path in sorted(glob.glob(args.logs)):
        with open(path) as f:
            for line in f:
                try:
                    game = json.loads(line)
                except ValueError:
                    continue
                if game.get("clock") != args.clock:
                    continue
                rated = [game.get(side) in ratings for side in ("white", "black")]
                if not (any(rated) if args.one_rated else all(rated)):
                    continue
                key = (game["moves"], game["white"], game["black"])
                if key in seen:
                    continue
                seen.add(key)
                moves = game["moves"].split()
                opening = game.get("opening", -1)
                book = 0
                if 0 <= opening < len(openings) and moves[:len(openings[opening])] == openings[opening]:
                    book = len(openings[opening])
                game["book"] = book
                games.append(game)

    random.Random(args.seed).shuffle(games)
    bands = {}
    chosen = []
    for game in games:
        wanted = [int(ratings[game[side]] // BAND_WIDTH) for side in ("white", "black")
                  if game[side] in ratings]
        # A game is taken for a band that still needs sides, unless it overfills the other one.
        if (any(bands.get(band, 0) < args.per_band for band in wanted)
                and all(bands.get(band, 0) < 2 * args.per_band for band in wanted)):
            for band in wanted:
                bands[band] = bands.get(band, 0) + 1
            chosen.append(game)

    os.makedirs(os.path.dirname(args.out) or ".", exist_ok=True)
    with open(args.out, "w") as f:
        for game in chosen:
            f.write(json.dumps(game, separators=(",", ":")) + "\n")
    for band in sorted(bands):
        print("band %4d..%4d: %3d game sides" % (band * BAND_WIDTH, band * BAND_WIDTH + BAND_WIDTH - 1,
                                                bands[band]), file=sys.stderr)
    print("%d games written to %s" % (len(chosen), args.out), file=sys.stderr)


if __name__ == "__main__":
    main()
