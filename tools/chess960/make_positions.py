#!/usr/bin/env python3
"""Writes the fixture of positions from Chess960 games that perft_check.py checks: each game
starts from a random one of the 960 start positions and goes on for a random number of plies,
every ply either a random legal move or Stockfish's choice at a small depth (so that castling,
which random moves seldom reach, comes up as in real games). Moves and FENs come from Stockfish
alone, so the fixture does not depend on the engine it is there to check. Fixed seed: the same
Stockfish writes the same file.

    tools/chess960/make_positions.py [--stockfish /usr/games/stockfish] [--count 200]
        [--seed 960] [--out tests/fixtures/chess960_positions.txt]
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_positions import start_fen  # noqa: E402
from uci_engine import UciEngine  # noqa: E402

SHORT_GAME_PLIES = (2, 14)  # half the games: castling rights mostly still held
LONG_GAME_PLIES = (15, 70)
ENGINE_MOVE_SHARE = 0.5
ENGINE_LIMITS = "depth 3"


def one_position(engine, rng):
    """The FEN after one random game, or None when the game ended before its last ply."""
    start = start_fen(rng.randrange(960))
    low, high = SHORT_GAME_PLIES if rng.random() < 0.5 else LONG_GAME_PLIES
    moves = []
    for _ in range(rng.randint(low, high)):
        legal = engine.legal_moves(start, moves)
        if not legal:
            return None
        if rng.random() < ENGINE_MOVE_SHARE:
            moves.append(engine.best_move(start, moves, ENGINE_LIMITS))
        else:
            moves.append(rng.choice(legal))
    if not engine.legal_moves(start, moves):
        return None
    return engine.fen(start, moves)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=960)
    parser.add_argument("--out", default="tests/fixtures/chess960_positions.txt")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    engine = UciEngine([args.stockfish])
    fens = []
    while len(fens) < args.count:
        fen = one_position(engine, rng)
        if fen and fen not in fens:
            fens.append(fen)
    engine.close()
    with open(args.out, "w") as out:
        out.write(f"# {args.count} positions from Chess960 games (tools/chess960/make_positions.py "
                  f"--seed {args.seed}), one FEN a line, castling rights as Stockfish writes them.\n")
        for fen in fens:
            out.write(fen + "\n")
    print(f"wrote {len(fens)} positions to {args.out}")


if __name__ == "__main__":
    main()
