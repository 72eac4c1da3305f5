#!/usr/bin/env python3
"""Checks the live estimate against the fitted one: rated human games are played into the
engine over UCI as a GUI would (LivePerformance on, `position startpos moves ...` and
`performance prepare` after every ply), each side's whole-game estimate is read after 20, 40
and 60 plies and at the end, and set beside what the calibration gives for the same side from
the replayed moves (tools/tracker/fit_tracker.py). The live tracker searches to its own depth
and time, the replay to a fixed depth: this shows how far that moves the estimate.

    tools/tracker/uci_check.py --engine build/talvek --games reports/tracker/human/games.jsonl \\
        --moves reports/tracker/human/moves.txt [--every 50]

Takes every --every-th game from the first. Python 3 standard library only.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit_tracker  # noqa: E402

CUTS = ["20", "40", "60", "end"]


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, prefix):
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("uci_check.py: the engine stopped")
            if line.startswith(prefix):
                return line.strip()


def live_estimates(engine, moves):
    """{cut: {"w": estimate or None, "b": ...}} as the performance line reads after each cut."""
    engine.send("ucinewgame")
    engine.send("isready")
    engine.until("readyok")
    read = {}
    for ply in range(1, len(moves) + 1):
        engine.send("position startpos moves " + " ".join(moves[:ply]))
        engine.send("performance prepare")
        engine.until("info string performance prepared")
        cut = "end" if ply == len(moves) else str(ply)
        if cut in CUTS:
            engine.send("performance")
            words = engine.until("info string performance ").split()
            fields = dict(zip(words[3::2], words[4::2]))
            value = lambda side: (None if fields.get(side + "_estimate", "none") == "none"
                                  else float(fields[side + "_estimate"]))
            read[cut] = {"w": value("white"), "b": value("black")}
    return read


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--games", required=True)
    parser.add_argument("--moves", required=True)
    parser.add_argument("--calibration", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "tracker_calibration.txt"))
    parser.add_argument("--every", type=int, default=50)
    args = parser.parse_args()
    if args.every < 1:
        parser.error("--every must be a positive count")
    c = fit_tracker.read_calibration(args.calibration)
    games = fit_tracker.read_games(args.games)
    sides = fit_tracker.read_moves(args.moves)
    with open(args.games) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    engine = Engine(args.engine)
    engine.send("uci")
    engine.until("uciok")
    engine.send("setoption name LivePerformance value true")
    rows = {cut: [] for cut in CUTS}
    for index in range(0, len(lines), args.every):
        game = "g%d" % (index + 1)
        moves = lines[index]["moves"].split()
        for cut, read in live_estimates(engine, moves).items():
            for side in "wb":
                rating = games[game][side]
                got = fit_tracker.features(
                    [m for m in sides.get((game, side), []) if cut == "end" or m[0] <= int(cut)],
                    c["decided"])
                if read[side] is not None and rating is not None and got:
                    rows[cut].append((read[side], fit_tracker.estimate(c, *got), rating))
    engine.send("quit")
    print("| after | sides | live less fitted, mean | mean difference | mean error live | "
          "mean error fitted | guessing the mean |")
    print("|---|---|---|---|---|---|---|")
    for cut, part in rows.items():
        if part:
            mean = lambda f: statistics.fmean(f(*row) for row in part)
            print("| %s | %d | %+.0f | %.0f | %.0f | %.0f | %.0f |" % (
                cut if cut == "end" else cut + " plies", len(part), mean(lambda a, b, r: a - b),
                mean(lambda a, b, r: abs(a - b)), mean(lambda a, b, r: abs(a - r)),
                mean(lambda a, b, r: abs(b - r)), mean(lambda a, b, r: abs(c["population_mean"] - r))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
