#!/usr/bin/env python3
"""The labels' own measurement: a Markdown table from a fit's JSON.

For each label=participant pair (the participant that plays the label's level), prints the
level (from the participant's Bot option in the participants file), the games, the measured
rating, its 95 % interval with the ruler's own uncertainty, its half width with the ruler held
at its fitted ratings, and whether the label lies inside that interval.

usage: tools/calibration/label-report.py <fit .json> <participants file> LABEL=ID...
e.g.   tools/calibration/label-report.py docs/strength/measured-ruler-fit.json \\
           campaigns/participants.txt 1000=M1000 1400=M1400 1800=M1800
"""
import json
import sys


def levels(participants_path):
    """{id: "internal-style"} from the participants file's Bot=i<level>-<style> options."""
    found = {}
    with open(participants_path) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) < 4 or words[0] not in ("participant", "ruler"):
                continue
            for word in words[4:]:
                if word.startswith("Bot=i"):
                    found[words[1]] = word[len("Bot=i"):]
    return found


def main(argv):
    if len(argv) < 4 or any("=" not in a for a in argv[3:]):
        sys.exit("usage: tools/calibration/label-report.py <fit .json> <participants file> LABEL=ID...")
    with open(argv[1]) as f:
        fitted = {p["id"]: p for p in json.load(f)["participants"]}
    bots = levels(argv[2])
    print("| label | level | games | measured | 95 % interval | ± given the ruler | label inside |")
    print("|---|---|---|---|---|---|---|")
    for pair in argv[3:]:
        label, ident = pair.split("=", 1)
        p = fitted.get(ident)
        if p is None or p["games"] == 0:
            print(f"| {label} | {bots.get(ident, '?')} | 0 | — | — | — | — |")
            continue
        rating, whole = p["rating"], p["margin95"]
        given = p.get("margin95GivenRuler", whole)
        inside = "yes" if abs(rating - float(label)) <= given else "no"
        print(f"| {label} | {bots.get(ident, '?')} | {p['games']} | {rating:.0f} | "
              f"{rating - whole:.0f} .. {rating + whole:.0f} | ±{given:.0f} | {inside} |")


if __name__ == "__main__":
    main(sys.argv)
