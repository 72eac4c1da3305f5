#!/usr/bin/env python3
"""Referees logged games with Stockfish: every move of every game in a PGN log written by
`talvek --match` or `uci_games --pgn` (moves as UCI texts, a Chess960 game's start in its FEN
tag) must be one of the legal moves Stockfish lists for that position, with UCI_Chess960 on
for the Chess960 games and off for the others. A game ended by checkmate or stalemate must
leave no legal move. Prints one line per fault and a summary.

    tools/chess960/referee.py reports/match-v2800-ausgeglichen-1500-1500-100ms.pgn
        [--stockfish /usr/games/stockfish]

Exit status 0 when every move is legal, 1 otherwise. Python 3 standard library only.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_engine import UciEngine  # noqa: E402

STANDARD_START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
TAG = re.compile(r'^\[(\w+) "(.*)"\]$')


def read_games(path):
    """(tags, moves) of every game: the tags above its movetext line."""
    games, tags = [], {}
    with open(path) as lines:
        for line in lines:
            line = line.strip()
            match = TAG.match(line)
            if match:
                tags[match.group(1)] = match.group(2)
            elif line and not line.startswith(";") and "Round" in tags:
                games.append((tags, line.split()))
                tags = {}
    return games


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pgn")
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    args = parser.parse_args()

    engines = {True: UciEngine([args.stockfish]), False: UciEngine([args.stockfish], False)}
    games = read_games(args.pgn)
    faults, moves_checked, chess960_games = 0, 0, 0
    for tags, moves in games:
        start = tags.get("FEN", STANDARD_START)
        chess960 = tags.get("Variant") == "Chess960"
        chess960_games += chess960
        engine = engines[chess960]
        name = f"game {tags.get('Round', '?')}"
        for ply, move in enumerate(moves):
            if move not in engine.legal_moves(start, moves[:ply]):
                faults += 1
                print(f"ILLEGAL {name} ply {ply + 1}: {move}  (position fen {start} moves "
                      f"{' '.join(moves[:ply])})")
                break
            moves_checked += 1
        else:
            ending = tags.get("Termination", "")
            if ending.startswith("checkmate") or ending == "stalemate":
                if engine.legal_moves(start, moves):
                    faults += 1
                    print(f"WRONG END {name}: '{ending}' but the last position has legal moves")
    for engine in engines.values():
        engine.close()
    print(f"refereed {len(games)} games ({chess960_games} Chess960), {moves_checked} moves, "
          f"{faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
