#!/usr/bin/env python3
"""Turns rated human games into the game lines `talvek --tracker-replay` reads.

Input: files of one game a line, {"white_elo", "black_elo", "tc", "result", "moves": [UCI
moves]} (the lichess samples in ../shared/data/human-games). Output: one game-log line a game,
numbered in input order (the replay names game N "gN"), carrying the players' ratings, the
clock and where the game came from, so that the fit reads its ratings from the same file:

    tools/tracker/human_games.py ../shared/data/human-games/*.jsonl > reports/tracker/human/games.jsonl
    talvek --tracker-replay reports/tracker/human/games.jsonl 7 > reports/tracker/human/moves.txt

A line that is not such a game is reported on stderr with its file and line, and left out
(the exit status is then 1). Python 3 standard library only.
"""

import json
import sys

RESULTS = {"1-0", "0-1", "1/2-1/2"}


def rating(value):
    """A rating as a positive whole number, None when the export had none."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int) or value <= 0:
        raise ValueError("a rating is a positive whole number or null")
    return value


def game_line(number, source, text):
    game = json.loads(text)
    if not isinstance(game, dict):
        raise ValueError("not a JSON object")
    moves = game.get("moves")
    if not isinstance(moves, list) or not all(isinstance(m, str) and m for m in moves):
        raise ValueError("moves is not a list of moves")
    if game.get("result") not in RESULTS:
        raise ValueError("result is not 1-0, 0-1 or 1/2-1/2")
    white, black = "w%d" % number, "b%d" % number
    return json.dumps({
        "white": white, "black": black, "a": white, "b": black,
        "clock": str(game.get("tc") or "-"), "game": number, "opening": 0,
        "result": game["result"], "reason": "-", "plies": len(moves), "moves": " ".join(moves),
        "white_elo": rating(game.get("white_elo")), "black_elo": rating(game.get("black_elo")),
        "source": source,
    })


def main(paths):
    if not paths:
        print("usage: human_games.py <games.jsonl>...", file=sys.stderr)
        return 2
    number, failed = 0, False
    for path in paths:
        with open(path) as f:
            for line_number, text in enumerate(f, 1):
                if not text.strip():
                    continue
                source = "%s:%d" % (path.rsplit("/", 1)[-1], line_number)
                try:
                    line = game_line(number + 1, source, text)
                except (ValueError, TypeError) as problem:
                    print("human_games.py: %s: %s" % (source, problem), file=sys.stderr)
                    failed = True
                    continue
                number += 1
                print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
