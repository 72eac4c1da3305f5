#!/usr/bin/env python3
"""The Chess960 scripts against Debian's Stockfish: perft_check.py agrees on all 960 start
positions and the fixture's game positions at a small depth, and referee.py passes a legal
Chess960 game (castling king takes rook) and stops an illegal one at its faulty ply.
Usage: chess960_scripts_test.py <talvek>; skipped (status 77) without /usr/games/stockfish."""

import os
import subprocess
import sys
import tempfile
import unittest

STOCKFISH = "/usr/games/stockfish"
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "chess960")
TALVEK = sys.argv.pop(1) if len(sys.argv) > 1 else "build/talvek"

START = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"
LOG = f"""[Round "1"]
[Result "*"]
[Termination "move cap"]
[Variant "Chess960"]
[SetUp "1"]
[FEN "{START}"]

f2f3 f7f6 f1f2 f8f7 g1h1 g8h8

[Round "2"]
[Result "*"]
[Termination "move cap"]
[Variant "Chess960"]
[SetUp "1"]
[FEN "{START}"]

f2f3 f7f6 f1f2 f8f7 g1g2 g8g7

[Round "3"]
[Result "*"]
[Termination "move cap"]

e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1
"""


def run(script, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, script), *args],
                          capture_output=True, text=True, timeout=600)


class Chess960Scripts(unittest.TestCase):
    def test_perft_agrees_with_stockfish_everywhere(self):
        done = run("perft_check.py", "--talvek", TALVEK, "--workers", "2", "--start-depth", "3",
                   "--game-depth", "3")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("checked 1160 positions (960 start positions at depth 3, 200 game "
                      "positions at depth 3)", done.stdout)
        self.assertIn(" 0 mismatches", done.stdout)

    def test_referee_passes_castling_and_stops_an_illegal_move(self):
        with tempfile.NamedTemporaryFile("w", suffix=".pgn", delete=False) as log:
            log.write(LOG)
        try:
            done = run("referee.py", log.name)
        finally:
            os.unlink(log.name)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        # g1g2 moves the king onto its own pawn: the first fault of game 2.
        self.assertEqual(done.stdout.splitlines(), [
            f"ILLEGAL game 2 ply 5: g1g2  (position fen {START} moves f2f3 f7f6 f1f2 f8f7)",
            "refereed 3 games (2 Chess960), 17 moves, 1 faults"])


if __name__ == "__main__":
    if not os.access(STOCKFISH, os.X_OK):
        print(f"skipped: no {STOCKFISH}")
        sys.exit(77)
    unittest.main()
