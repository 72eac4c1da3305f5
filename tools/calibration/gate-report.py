#!/usr/bin/env python3
"""The Adaptive gate's table: does Adaptive keep every member of the panel close?

    tools/calibration/gate-report.py <panel.txt> <fit.json> <logDir> <adaptive id> [--quick] [--halves]
    tools/calibration/gate-report.py --check <panel.txt> <fit.json> <logDir> <adaptive id>
    tools/calibration/gate-report.py --extensions <panel.txt> <fit.json> <logDir> <adaptive id>

One row per panel line (`member <id> <clock> <full games> <quick games>`): the member's rating
(with its 95 % margin) from the fit JSON of `talvek --calibrate fit`, the games played of those
planned, Adaptive's score with its 95 % Wilson interval (draws as half points, so a little
wider than the games' own spread; it never collapses to a point, as the sample spread does
for a sweep),
Adaptive's wins, draws and losses, the draw rate, the mean game length in moves, Adaptive's
performance rating (the member's rating + 400 log10(p / (1 - p)), p clipped to
[0.5 / n, 1 - 0.5 / n] so that a clean sweep stays finite) and how far it lies from the
member's rating ("off by").

A row is open until all its planned games are played. Then the full gate passes it when the
score lies within 35-65 %; a row whose full games score outside that gets as many games again,
and all of them decide. The quick gate, whose few games say little, fails a row only when the
whole interval lies outside 35-65 %.

The games of a row are those of the pairing <adaptive id> against the member at the row's
clock, numbered below the planned count (a game recorded twice counts once); other games in
the log directory are counted as ignored, and lines that do not read as a game as unreadable.
--halves adds the table for the games of the book's first ten openings (games 0-19, and 40-59
and so on) and for those of the other ten (games 20-39, ...).

--check reads only the panel and the ratings, as the gate does before it plays a game.
--extensions prints, as campaign job lines, every game the full gate's rule adds ("job
<adaptive id> <member> <clock> <game> 1", played or not, so that the list stays the same from
one sitting to the next once the full games are in), and nothing else.

Every *.jsonl file under <logDir> counts, in subdirectories too (the gate keeps the added
games' logs in <logDir>/extension).

Exit status: 0 every row passes, 1 some row fails, 3 no row fails but some are open, 2 bad
input (one line on stderr). Python 3 standard library only.
"""

import argparse
import glob
import json
import math
import os
import re
import statistics
import sys

LOW, HIGH = 35, 65
Z95 = 1.96
RESULTS = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}
CLOCK = re.compile(r"^(\d+(?:\.\d*)?)\+(\d+(?:\.\d*)?)$")
HALF = 20  # games per half: ten openings, both colours


class BadInput(Exception):
    pass


def clock_key(text):
    """A clock as numbers, so that 60+0.6 and 60.0+0.60 are one clock."""
    match = CLOCK.match(text)
    return (float(match.group(1)), float(match.group(2))) if match else None


def read_panel(path):
    try:
        with open(path) as f:
            lines = f.readlines()
    except OSError as e:
        raise BadInput(f"{path}: cannot be read ({e.strerror})")
    rows, seen = [], set()
    for number, line in enumerate(lines, 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        where = f"{path}:{number}"
        if (len(words) != 5 or words[0] != "member" or clock_key(words[2]) is None
                or not words[3].isdigit() or not words[4].isdigit()):
            raise BadInput(f"{where}: not 'member <id> <seconds+increment> <full games> "
                           f"<quick games>'")
        full, quick = int(words[3]), int(words[4])
        if not 1 <= quick <= full:
            raise BadInput(f"{where}: the quick gate's games must be 1 to the full gate's")
        key = (words[1], clock_key(words[2]))
        if key in seen:
            raise BadInput(f"{where}: {words[1]} at {words[2]} given twice")
        seen.add(key)
        rows.append({"member": words[1], "clock": words[2], "full": full, "quick": quick})
    if not rows:
        raise BadInput(f"{path}: no member line")
    return rows


def read_ratings(path, rows):
    try:
        with open(path) as f:
            participants = json.load(f)["participants"]
        rated = {p["id"]: p for p in participants
                 if p.get("games", 1) > 0 and isinstance(p.get("rating"), (int, float))}
    except OSError as e:
        raise BadInput(f"{path}: cannot be read ({e.strerror})")
    except (ValueError, KeyError, TypeError):
        raise BadInput(f"{path}: not a fit JSON with a participants list")
    for row in rows:
        if row["member"] not in rated:
            raise BadInput(f"{path}: no rating for panel member {row['member']}")
    return rated


def game_of(line):
    """The logged game on a line, or None when the line does not read as one."""
    try:
        game = json.loads(line)
    except ValueError:
        return None
    if not isinstance(game, dict):
        return None
    if not all(isinstance(game.get(k), str) for k in ("white", "black", "a", "b", "clock")):
        return None
    if not isinstance(game.get("game"), int) or not isinstance(game.get("plies"), int):
        return None
    if game.get("result") not in RESULTS or {game["white"], game["black"]} != {game["a"], game["b"]}:
        return None
    return game


def read_logs(log_dir):
    if not os.path.isdir(log_dir):
        raise BadInput(f"{log_dir}: no such directory")
    games, unreadable = [], 0
    for path in sorted(glob.glob(os.path.join(log_dir, "**", "*.jsonl"), recursive=True)):
        with open(path, errors="replace") as f:
            for line in f:
                if not line.strip():
                    continue
                game = game_of(line)
                if game is None:
                    unreadable += 1
                else:
                    games.append(game)
    return games, unreadable


def assign(rows, games, adaptive, quick):
    """Each row's games ({game number: game}) and planned count; the count of ignored and of
    repeated games."""
    by_pairing = {(row["member"], clock_key(row["clock"])): row for row in rows}
    for row in rows:
        row["games"] = {}
    repeated = 0
    reach = (lambda row: row["quick"]) if quick else (lambda row: 2 * row["full"])
    for game in games:
        row = by_pairing.get((game["b"], clock_key(game["clock"]))) if game["a"] == adaptive else None
        if row is not None and 0 <= game["game"] < reach(row):
            if game["game"] in row["games"]:
                repeated += 1
            else:
                row["games"][game["game"]] = game
    for row in rows:
        row["planned"] = row["quick"] if quick else row["full"] * (2 if extended(row, adaptive) else 1)
        row["games"] = {n: g for n, g in row["games"].items() if n < row["planned"]}
    counted = sum(len(row["games"]) for row in rows)
    return len(games) - counted - repeated, repeated


def within(points, n):
    """Whether `points` of n games lie within LOW-HIGH %; counted in half points, so that 35 %
    and 65 % exactly lie within without rounding."""
    half_points = round(2 * points)
    return 2 * LOW * n <= 100 * half_points <= 2 * HIGH * n


def extended(row, adaptive):
    """The full gate's rule: a row whose full games are all played and score outside LOW-HIGH %
    plays as many again."""
    base = [row["games"].get(n) for n in range(row["full"])]
    if None in base:
        return False
    return not within(sum(adaptive_points(g, adaptive) for g in base), row["full"])


def adaptive_points(game, adaptive):
    points = RESULTS[game["result"]]
    return points if game["white"] == adaptive else 1.0 - points


def wilson(p, n):
    """The 95 % Wilson interval of a score p over n games, draws as half points. Unlike the
    sample spread it never collapses to a point: two wins say 34 to 100 %, not 100 to 100."""
    z2 = Z95 * Z95
    centre = (p + z2 / (2 * n)) / (1 + z2 / n)
    half = Z95 * math.sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n)
    return max(0.0, centre - half), min(1.0, centre + half)


def row_figures(row, rating, adaptive, numbers, quick):
    """The figures of a row over its planned game numbers `numbers`."""
    played = [row["games"][g] for g in numbers if g in row["games"]]
    scores = [adaptive_points(g, adaptive) for g in played]
    n, planned = len(scores), len(numbers)
    f = {"n": n, "planned": planned}
    if n:
        points = sum(scores)
        p = points / n
        f["score"] = 100 * p
        f["low"], f["high"] = (100 * end for end in wilson(p, n))
        f["wins"], f["draws"] = scores.count(1.0), scores.count(0.5)
        f["losses"] = n - f["wins"] - f["draws"]
        f["moves"] = statistics.mean(g["plies"] for g in played) / 2
        clipped = min(max(p, 0.5 / n), 1 - 0.5 / n)
        f["performance"] = rating + 400 * math.log10(clipped / (1 - clipped))
        f["off"] = abs(f["performance"] - rating)
    if n < planned:
        f["verdict"] = "open"
    elif quick:
        f["verdict"] = "fail" if f["high"] < LOW or f["low"] > HIGH else "pass"
    else:
        f["verdict"] = "pass" if within(points, n) else "fail"
    return f, played


def table(rows, ratings, adaptive, quick, keep=lambda g: True):
    """Prints one table and its mean distances; returns the rows' figures and counted games."""
    header = ["member", "clock", "rating", "games", "score (95 % interval)", "+ = -", "draws",
              "moves", "performance", "off by", "verdict"]
    planned = [(row, [g for g in range(row["planned"]) if keep(g)]) for row in rows]
    planned = [(row, numbers) for row, numbers in planned if numbers]  # a half quick leaves out
    if not planned:
        print("no games planned")
        return [], []
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    figures, counted = [], []
    for row, numbers in planned:
        rated = ratings[row["member"]]
        f, played = row_figures(row, rated["rating"], adaptive, numbers, quick)
        figures.append((row, f))
        counted += played
        margin = rated.get("margin95")
        cells = [row["member"], row["clock"],
                 f"{rated['rating']:.0f}" + (f" ± {margin:.0f}" if margin is not None else ""),
                 f"{f['n']}/{f['planned']}"]
        if f["n"]:
            cells += [f"{f['score']:.1f} % ({f['low']:.1f} to {f['high']:.1f})",
                      f"+{f['wins']} ={f['draws']} -{f['losses']}",
                      f"{100 * f['draws'] / f['n']:.0f} %", f"{f['moves']:.1f}",
                      f"{f['performance']:.0f}", f"{f['off']:.0f}"]
        else:
            cells += ["-"] * 6
        cells.append(f["verdict"])
        print("| " + " | ".join(cells) + " |")
    parts = []
    clocks = list(dict.fromkeys(row["clock"] for row, _ in planned))
    for label, members in [(c, [f for r, f in figures if r["clock"] == c]) for c in clocks] + [
            ("all", [f for _, f in figures])]:
        offs = [f["off"] for f in members if f["n"]]
        parts.append(f"{label} {statistics.mean(offs):.0f} ({len(offs)} of {len(members)} rows)"
                     if offs else f"{label} - (0 of {len(members)} rows)")
    print("mean |performance - rating|: " + ", ".join(parts))
    return figures, counted


def tally(values):
    counts = {}
    for value in values:
        counts[value] = counts.get(value, 0) + 1
    return ", ".join(f"{value} ({count} game{'' if count == 1 else 's'})"
                     for value, count in counts.items()) or "-"


def main(argv):
    parser = argparse.ArgumentParser(description="The Adaptive gate's table.")
    parser.add_argument("panel")
    parser.add_argument("fit")
    parser.add_argument("logs")
    parser.add_argument("adaptive")
    parser.add_argument("--quick", action="store_true", help="the quick gate's games and rule")
    parser.add_argument("--halves", action="store_true",
                        help="also the tables of the book's first ten openings and the other ten")
    parser.add_argument("--check", action="store_true",
                        help="only check the panel and the ratings (exit 0, or 2 and the problem)")
    parser.add_argument("--extensions", action="store_true",
                        help="only print the job lines of the games the full gate's rule adds")
    args = parser.parse_args(argv[1:])
    try:
        rows = read_panel(args.panel)
        ratings = read_ratings(args.fit, rows)
        if args.check:
            return 0
        games, unreadable = read_logs(args.logs)
    except BadInput as e:
        print(f"gate-report: {e}", file=sys.stderr)
        return 2
    ignored, repeated = assign(rows, games, args.adaptive, args.quick)
    if args.extensions:
        for row in rows:
            for number in range(row["full"], 0 if args.quick else row["planned"]):
                print(f"job {args.adaptive} {row['member']} {row['clock']} {number} 1")
        return 0
    kind = "quick" if args.quick else "full"
    print(f"Adaptive gate ({kind}) of {args.adaptive}: Adaptive's score against each member, "
          f"pass within {LOW} to {HIGH} %" + (" (the whole interval outside fails)" if args.quick
                                              else ""))
    figures, counted = table(rows, ratings, args.adaptive, args.quick)
    if args.halves:
        for title, first in (("games 0-19: the book's first ten openings", True),
                             ("games 20-39: the book's other ten openings", False)):
            print(f"\n{title}")
            table(rows, ratings, args.adaptive, args.quick, lambda g, first=first:
                  (g % (2 * HALF) < HALF) == first)
    print()
    failed = [f"{r['member']} {r['clock']}" for r, f in figures if f["verdict"] == "fail"]
    still = sum(f["verdict"] == "open" for _, f in figures)
    if failed:
        print(f"verdict: fail ({', '.join(failed)})")
    elif still:
        print(f"verdict: open ({still} of {len(figures)} rows still playing; none fails)")
    else:
        print(f"verdict: pass ({len(figures)} of {len(figures)} rows)")
    print(f"games: {sum(f['n'] for _, f in figures)} of {sum(f['planned'] for _, f in figures)} "
          f"played")
    print("revisions: " + tally(g.get("revision", "(not logged)") for g in counted))
    print("parameters: " + tally(g.get("parameters", "(not logged)") for g in counted))
    print(f"unreadable log lines: {unreadable}")
    print(f"ignored: {ignored} games of other pairings or beyond the planned games, "
          f"{repeated} recorded twice")
    return 1 if failed else 3 if still else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
