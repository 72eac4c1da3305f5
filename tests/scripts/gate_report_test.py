#!/usr/bin/env python3
"""gate-report.py on a few hand-written game lines: each row's figures, the verdicts of the
full and the quick gate, the full gate's added games, the halves, what is ignored and what is
refused. The expected figures
are worked out by hand in the comments."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "calibration",
                      "gate-report.py")
G = "g-form-0123abcd"
FIT = {"participants": [
    {"id": "m1", "rating": 1500.2, "margin95": 40.4, "games": 50},
    {"id": "m2", "rating": 2000, "margin95": 60, "games": 30},
    {"id": "m3", "rating": 1800, "games": 44},
    {"id": "idle", "rating": 1000, "games": 0},
]}
PANEL = """# a comment, and a blank line
member m1 60+0.6 4 2

member m2 60+0.6 4 2   # m2 is open in the full gate
member m1 180+2 2 1
"""


def game(number, result, adaptive_white, member="m1", clock="60+0.6", plies=80, a=G, **extra):
    """A log line of game `number` of the pairing a (Adaptive) against `member`."""
    white, black = (a, member) if adaptive_white else (member, a)
    return dict({"white": white, "black": black, "a": a, "b": member, "clock": clock,
                 "game": number, "opening": number // 2, "result": result, "reason": "x",
                 "plies": plies, "moves": ""}, **extra)


R1 = {"revision": "r1", "parameters": "adaptive.txt:aa"}
R2 = {"revision": "r2", "parameters": "adaptive.txt:bb"}
# From Adaptive's side: m1 at 60+0.6 W D D L (plies 80 82 100 58, mean 80: 40.0 moves);
# m2 W W W (plies 60 61 62: 30.5 moves); m1 at 180+2 L D.
FIRST_FILE = [
    game(0, "1-0", True, **R1),
    game(1, "1/2-1/2", False, plies=82, **R1),
    game(2, "1/2-1/2", True, plies=100, **R1),
    game(3, "1-0", False, plies=58, **R1),  # the member wins with White
    game(0, "1-0", True, "m2", plies=60, **R2),
    game(1, "0-1", False, "m2", plies=61, **R2),
    game(2, "1-0", True, "m2", plies=62, **R2),
    game(0, "0-1", True, clock="180+2", **R1),
    game(1, "1/2-1/2", False, clock="180.0+2.0"),  # the same clock, and no revision logged
]
SECOND_FILE = [
    game(0, "0-1", True),  # m1 game 0 again: the first one read counts
    game(4, "1-0", True, "m2"),  # beyond the 4 planned
    game(0, "1-0", True, a="g-other"),  # another form
    game(0, "1-0", True, clock="120+1"),  # a clock the panel does not name
    dict(game(0, "1-0", True), a="m1", b=G),  # the member as the pairing's first side
]
UNREADABLE = ['{"white":"g-form-0123abcd","bla', json.dumps(game(5, "*", True)), "[1, 2]",
              json.dumps(dict(game(6, "1-0", True), white="someone"))]


def run(panel=PANEL, files=(FIRST_FILE, SECOND_FILE), options=(), fit=FIT, extra_lines=UNREADABLE,
        logs=True, extension=()):
    """extension: games logged in the log directory's subdirectory, as the gate's added games are."""
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "panel.txt"), "w") as f:
            f.write(panel)
        with open(os.path.join(root, "fit.json"), "w") as f:
            f.write(fit if isinstance(fit, str) else json.dumps(fit))
        log_dir = os.path.join(root, "logs")
        if logs:
            os.makedirs(log_dir)
            for i, games in enumerate(files):
                with open(os.path.join(log_dir, f"job-{i:05d}.jsonl"), "w") as f:
                    f.writelines(json.dumps(g) + "\n" for g in games)
                    if i == 0:
                        f.write("\n" + "\n".join(extra_lines) + "\n")
            with open(os.path.join(log_dir, "job-00000.pgn"), "w") as f:
                f.write("[Event x]\n")  # not a log: never read
            if extension:
                os.makedirs(os.path.join(log_dir, "extension"))
                with open(os.path.join(log_dir, "extension", "job-00000.jsonl"), "w") as f:
                    f.writelines(json.dumps(g) + "\n" for g in extension)
        done = subprocess.run([sys.executable, REPORT, os.path.join(root, "panel.txt"),
                               os.path.join(root, "fit.json"), log_dir, G, *options],
                              capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr.replace(root + os.sep, "")


def tables(out):
    """[(title, {(member, clock): cells after the clock})] for each table, in order."""
    result, title = [], None
    for line in out.splitlines():
        if line.startswith("| ") and not line.startswith("| member "):
            cells = line.strip("| ").split(" | ")
            result[-1][1][(cells[0], cells[1])] = cells[2:]
        elif line.startswith("| member "):
            result.append((title, {}))
        elif line and not line.startswith("|"):
            title = line
    return result


def line_starting(out, start):
    return next(line for line in out.splitlines() if line.startswith(start))


class FullGateTest(unittest.TestCase):
    def test_rows_scores_intervals_and_performances(self):
        code, out, err = run()
        self.assertEqual(code, 3, err)
        (_, rows), = tables(out)
        # Wilson, z = 1.96, z^2 = 3.8416: centre (p + z^2/2n) / (1 + z^2/n), half width
        # z sqrt(p(1-p)/n + z^2/4n^2) / (1 + z^2/n).
        # m1 60+0.6: 2 of 4: centre 0.5, half 1.96 * sqrt(0.0625 + 0.0600) / 1.9604 = 0.350;
        # an even score performs at the rating.
        self.assertEqual(rows[("m1", "60+0.6")], ["1500 ± 40", "4/4", "50.0 % (15.0 to 85.0)",
                                                  "+1 =2 -1", "50 %", "40.0", "1500", "0", "pass"])
        # m2: 3 of 3: centre 1.6403 / 2.2805 = 0.719, half 1.96 * 0.3267 / 2.2805 = 0.281; p
        # clipped to 1 - 0.5 / 3 = 5/6: 400 log10(5) = 280 above.
        self.assertEqual(rows[("m2", "60+0.6")], ["2000 ± 60", "3/4", "100.0 % (43.8 to 100.0)",
                                                  "+3 =0 -0", "0 %", "30.5", "2280", "280", "open"])
        # m1 180+2: 0.5 of 2: centre 1.2104 / 2.9208 = 0.414, half 1.96 * 0.5778 / 2.9208 =
        # 0.388; 25 % is out, so two more games are planned. 400 log10(1/3) = -191.
        self.assertEqual(rows[("m1", "180+2")], ["1500 ± 40", "2/4", "25.0 % (2.7 to 80.2)",
                                                 "+0 =1 -1", "50 %", "40.0", "1309", "191", "open"])
        # 60+0.6: (0 + 279.6) / 2; all: (0 + 279.6 + 190.8) / 3.
        self.assertEqual(line_starting(out, "mean |"), "mean |performance - rating|: 60+0.6 140 "
                         "(2 of 2 rows), 180+2 191 (1 of 1 rows), all 157 (3 of 3 rows)")
        self.assertEqual(line_starting(out, "verdict:"),
                         "verdict: open (2 of 3 rows still playing; none fails)")
        self.assertEqual(line_starting(out, "games:"), "games: 9 of 12 played")

    def test_traces_the_counted_games_to_their_revisions_and_parameters(self):
        _, out, _ = run()
        self.assertEqual(line_starting(out, "revisions:"),
                         "revisions: r1 (5 games), r2 (3 games), (not logged) (1 game)")
        self.assertEqual(line_starting(out, "parameters:"), "parameters: adaptive.txt:aa "
                         "(5 games), adaptive.txt:bb (3 games), (not logged) (1 game)")

    def test_counts_what_it_does_not_use(self):
        _, out, _ = run()
        self.assertEqual(line_starting(out, "unreadable"), "unreadable log lines: 4")
        self.assertEqual(line_starting(out, "ignored:"), "ignored: 4 games of other pairings or "
                         "beyond the planned games, 1 recorded twice")


class QuickGateTest(unittest.TestCase):
    def test_the_first_games_and_the_interval_rule(self):
        code, out, err = run(options=["--quick"])
        self.assertEqual(code, 0, err)
        (_, rows), = tables(out)
        # m1: W D, 75 %: centre 1.7104 / 2.9208 = 0.586, half 0.388 (as for 25 %); p = 0.75
        # sits inside [0.25, 0.75]: 400 log10(3) = 191 above.
        self.assertEqual(rows[("m1", "60+0.6")], ["1500 ± 40", "2/2", "75.0 % (19.8 to 97.3)",
                                                  "+1 =1 -0", "50 %", "40.5", "1691", "191", "pass"])
        # m2: W W: centre 1.9604 / 2.9208 = 0.671, half 1.96 * 0.49 / 2.9208 = 0.329: two
        # wins do not show the score above 65 %.
        self.assertEqual(rows[("m2", "60+0.6")][1:3], ["2/2", "100.0 % (34.2 to 100.0)"])
        self.assertEqual(rows[("m2", "60+0.6")][6:], ["2191", "191", "pass"])
        # m1 180+2: one loss: centre = half = 1.9208 / 4.8416 = 0.397; p clipped to 0.5.
        self.assertEqual(rows[("m1", "180+2")][1:3], ["1/1", "0.0 % (0.0 to 79.3)"])
        self.assertEqual(rows[("m1", "180+2")][6:], ["1500", "0", "pass"])
        self.assertEqual(line_starting(out, "verdict:"), "verdict: pass (3 of 3 rows)")
        # The full gate's four and, beyond the quick games, m1 60+0.6 games 2 and 3, m2 game 2
        # and m1 180+2 game 1.
        self.assertEqual(line_starting(out, "ignored:"), "ignored: 8 games of other pairings or "
                         "beyond the planned games, 1 recorded twice")


def member_games(scores, clock="60+0.6"):
    result = {1.0: "1-0", 0.5: "1/2-1/2", 0.0: "0-1"}
    return [game(g, result[s], True, "m3", clock) for g, s in enumerate(scores)]


class VerdictTest(unittest.TestCase):
    CASES = [  # Adaptive's scores, planned games, quick, verdict
        ([1, 1, 1], 4, False, "open"),
        ([1] * 7 + [0] * 13, 20, False, "pass"),  # 35 % exactly
        ([1] * 13 + [0] * 7, 20, False, "pass"),  # 65 % exactly
        # Outside after the full games: as many again, and all of them decide.
        ([1] * 6 + [0.5] + [0] * 13, 20, False, "open"),  # 32.5 %
        ([1] * 14 + [0] * 6, 20, False, "open"),  # 70 %
        ([1] * 14 + [0] * 6 + [0.5] * 20, 20, False, "pass"),  # then 50 %: 60 % over 40
        ([1] * 14 + [0] * 6 + [1] * 14 + [0] * 6, 20, False, "fail"),  # 70 % over 40
        ([1] * 6 + [0.5] + [0] * 13 + [1] * 8 + [0] * 12, 20, False, "pass"),  # 36.25 %
        ([1] * 6 + [0.5] + [0] * 13 + [1] * 7 + [0] * 13, 20, False, "fail"),  # 33.75 %
        ([1] * 13 + [0] * 7 + [0] * 20, 20, False, "pass"),  # inside: later games not counted
        ([1, 1], 2, True, "pass"),  # 34.2 to 100: two wins show nothing
        ([0, 0, 0], 3, True, "pass"),  # 0 to 56.2
        ([0] * 8, 8, True, "fail"),  # 0 to 32.4: eight losses do
        ([1] * 8, 8, True, "fail"),  # 67.6 to 100
        ([1] + [0] * 7, 8, True, "pass"),  # 12.5 % from 2.2 to 47.1
        ([1, 0], 2, True, "pass"),
        ([1], 1, True, "pass"),  # 20.7 to 100
        ([1, 1, 0.5], 3, True, "pass"),  # 83.3 % from 31.0 to 98.2: not wholly outside
        ([1], 2, True, "open"),
    ]

    def test_cases(self):
        for scores, planned, quick, verdict in self.CASES:
            with self.subTest(scores=scores, planned=planned, quick=quick):
                panel = f"member m3 60+0.6 {planned} {planned}\n"
                code, out, err = run(panel, [member_games(scores)], ["--quick"] if quick else [],
                                     extra_lines=[])
                (_, rows), = tables(out)
                self.assertEqual(rows[("m3", "60+0.6")][-1], verdict)
                self.assertEqual(code, {"pass": 0, "fail": 1, "open": 3}[verdict], err)
                self.assertTrue(line_starting(out, "verdict:").startswith(f"verdict: {verdict}"))


class ExtensionsTest(unittest.TestCase):
    def test_lists_the_added_games(self):
        # m3 scores 3 of 4 (75 %): games 4 to 7 are added, played or not (5 is logged in the
        # subdirectory), so that the list does not change as they are played.
        panel = "member m3 60+0.6 4 2\nmember m4 60+0.6 4 2\n"
        fit = {"participants": FIT["participants"] + [{"id": "m4", "rating": 1200, "games": 9}]}
        inside = [game(g, "1-0" if g % 2 == 0 else "0-1", True, "m4") for g in range(4)]
        logged = member_games([1, 1, 0.5, 0.5]) + inside
        code, out, err = run(panel, [logged], ["--extensions"], fit=fit, extra_lines=[],
                             extension=[game(5, "1-0", True, "m3")])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "".join(f"job {G} m3 60+0.6 {g} 1\n" for g in (4, 5, 6, 7)))
        # The report counts the added game and waits for the rest.
        _, out, _ = run(panel, [logged], fit=fit, extra_lines=[],
                        extension=[game(5, "1-0", True, "m3")])
        (_, rows), = tables(out)
        self.assertEqual(rows[("m3", "60+0.6")][1], "5/8")
        self.assertEqual(rows[("m4", "60+0.6")][1:2] + rows[("m4", "60+0.6")][-1:], ["4/4", "pass"])
        # The quick gate adds nothing.
        self.assertEqual(run(panel, [logged], ["--extensions", "--quick"], fit=fit,
                             extra_lines=[])[1], "")


class HalvesTest(unittest.TestCase):
    def test_each_half_of_the_book_apart(self):
        # Twenty draws on the first ten openings, two losses on the next: 10 of 22.
        panel = "member m3 60+0.6 22 2\n"
        code, out, err = run(panel, [member_games([0.5] * 20 + [0, 0])], ["--halves"],
                             extra_lines=[])
        self.assertEqual(code, 0, err)
        (_, whole), (first_title, first), (second_title, second) = tables(out)
        # 45.5 %: centre (0.4545 + 0.0873) / 1.1746 = 0.461, half 1.96 * sqrt(0.01127 +
        # 0.00198) / 1.1746 = 0.192: 26.9 to 65.3; 400 log10(10 / 12) = -32.
        self.assertEqual(whole[("m3", "60+0.6")][1:3], ["22/22", "45.5 % (26.9 to 65.3)"])
        self.assertEqual(whole[("m3", "60+0.6")][6:], ["1768", "32", "pass"])
        self.assertIn("0-19", first_title)
        # Draws count as half points, so twenty of them say no more than ten wins and losses.
        self.assertEqual(first[("m3", "60+0.6")], ["1800", "20/20", "50.0 % (29.9 to 70.1)",
                                                   "+0 =20 -0", "100 %", "40.0", "1800", "0",
                                                   "pass"])
        self.assertIn("20-39", second_title)
        # Two losses: p clipped to 0.25, 400 log10(1/3) = -191.
        self.assertEqual(second[("m3", "60+0.6")], ["1800", "2/2", "0.0 % (0.0 to 65.8)",
                                                    "+0 =0 -2", "0 %", "40.0", "1609", "191",
                                                    "fail"])
        self.assertEqual(line_starting(out, "verdict:"), "verdict: pass (1 of 1 rows)")

    def test_a_half_the_quick_gate_does_not_reach(self):
        _, out, _ = run(options=["--quick", "--halves"])
        self.assertEqual(len(tables(out)), 2)
        self.assertIn("games 20-39: the book's other ten openings\nno games planned", out)


class BadInputTest(unittest.TestCase):
    CASES = [  # panel, fit, log dir present, the line on stderr
        ("member m1 60+0.6 four 2\n", FIT, True,
         "panel.txt:1: not 'member <id> <seconds+increment> <full games> <quick games>'"),
        ("# panel\nmember m1 60 4 2\n", FIT, True,
         "panel.txt:2: not 'member <id> <seconds+increment> <full games> <quick games>'"),
        ("player m1 60+0.6 4 2\n", FIT, True,
         "panel.txt:1: not 'member <id> <seconds+increment> <full games> <quick games>'"),
        ("member m1 60+0.6 4 5\n", FIT, True,
         "panel.txt:1: the quick gate's games must be 1 to the full gate's"),
        ("member m1 60+0.6 4 2\nmember m1 60.0+0.6 4 2\n", FIT, True,
         "panel.txt:2: m1 at 60.0+0.6 given twice"),
        ("# nobody\n", FIT, True, "panel.txt: no member line"),
        ("member m9 60+0.6 4 2\n", FIT, True, "fit.json: no rating for panel member m9"),
        ("member idle 60+0.6 4 2\n", FIT, True, "fit.json: no rating for panel member idle"),
        ("member m1 60+0.6 4 2\n", "{not json", True,
         "fit.json: not a fit JSON with a participants list"),
        ("member m1 60+0.6 4 2\n", FIT, False, "logs: no such directory"),
    ]

    def test_each_is_one_line_and_status_2(self):
        for panel, fit, logs, message in self.CASES:
            with self.subTest(message=message):
                code, out, err = run(panel, fit=fit, logs=logs)
                self.assertEqual((code, out, err), (2, "", f"gate-report: {message}\n"))

    def test_check_reads_only_the_panel_and_the_ratings(self):
        self.assertEqual(run(options=["--check"], logs=False), (0, "", ""))
        code, _, err = run("member m9 60+0.6 4 2\n", options=["--check"], logs=False)
        self.assertEqual((code, err), (2, "gate-report: fit.json: no rating for panel member m9\n"))


if __name__ == "__main__":
    unittest.main()
