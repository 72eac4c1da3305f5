#!/usr/bin/env python3
"""Checks Talvek's Chess960 move generation against Stockfish's: perft of all 960 start
positions (depth 4 by default) and of the positions from Chess960 games in the fixture (depth
5), both engines in UCI_Chess960 mode. A position whose totals differ is shown with the moves
whose counts differ (perft divide), so the faulty move is found at once. Each worker runs one
process of each engine; pin the whole run to the cores it may use:

    taskset -c 0-3 tools/chess960/perft_check.py --talvek build/talvek [--workers 4]
        [--stockfish /usr/games/stockfish] [--start-depth 4] [--game-depth 5]
        [--positions tests/fixtures/chess960_positions.txt]

Exit status 0 when every count agrees, 1 otherwise. Python 3 standard library only.
"""

import argparse
import multiprocessing
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_positions import start_fen  # noqa: E402
from uci_engine import UciEngine  # noqa: E402

engines = {}


def open_engines(talvek, stockfish):
    engines["talvek"] = UciEngine([talvek])
    engines["stockfish"] = UciEngine([stockfish])


def compare(job):
    """(label, fen, depth, talvek total or error text, stockfish total, differing moves)."""
    label, fen, depth = job
    expected, expected_moves = engines["stockfish"].divide(fen, depth)
    try:
        total, moves = engines["talvek"].divide(fen, depth)
    except ValueError as error:
        return label, fen, depth, str(error), expected, []
    differing = sorted(
        f"{move} talvek {moves.get(move, '-')} stockfish {expected_moves.get(move, '-')}"
        for move in set(moves) | set(expected_moves) if moves.get(move) != expected_moves.get(move))
    return label, fen, depth, total, expected, differing


def read_positions(path):
    with open(path) as lines:
        return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--talvek", required=True)
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--start-depth", type=int, default=4)
    parser.add_argument("--game-depth", type=int, default=5)
    parser.add_argument("--positions", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures",
        "chess960_positions.txt"))
    args = parser.parse_args()

    jobs = [(f"start {n}", start_fen(n), args.start_depth) for n in range(960)]
    jobs += [(f"game {i + 1}", fen, args.game_depth)
             for i, fen in enumerate(read_positions(args.positions))]
    began = time.monotonic()
    checked, failed, nodes = 0, 0, 0
    with multiprocessing.Pool(args.workers, open_engines, (args.talvek, args.stockfish)) as pool:
        for label, fen, depth, total, expected, differing in pool.imap_unordered(compare, jobs):
            checked += 1
            nodes += expected
            if total != expected:
                failed += 1
                print(f"MISMATCH {label} depth {depth}: talvek {total} stockfish {expected}  {fen}")
                for line in differing:
                    print(f"    {line}")
    starts = sum(1 for job in jobs if job[0].startswith("start"))
    print(f"checked {checked} positions ({starts} start positions at depth {args.start_depth}, "
          f"{checked - starts} game positions at depth {args.game_depth}), {nodes} nodes, "
          f"{failed} mismatches, {time.monotonic() - began:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
