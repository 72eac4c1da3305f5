#!/usr/bin/env python3
"""adaptive-report.py on a few logged games: per campaign and pooled scores, and the readings
with the concessions taken off where the levels played below full strength."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "calibration",
                      "adaptive-report.py")


def game(white, black, result):
    return {"white": white, "black": black, "result": result, "plies": 80, "levels": ""}


class PoolTest(unittest.TestCase):
    def run_pool(self, campaigns, opponent="sf2000"):
        with tempfile.TemporaryDirectory() as root:
            dirs = []
            for name, games in campaigns.items():
                path = os.path.join(root, name)
                os.makedirs(path)
                with open(os.path.join(path, "job-00000.jsonl"), "w") as f:
                    f.writelines(json.dumps(g) + "\n" for g in games)
                dirs.append(path)
            done = subprocess.run([sys.executable, REPORT, "--pool", opponent, *dirs],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout.replace(root + os.sep, ""), done.stderr

    def test_scores_each_campaign_and_all_from_adaptives_side(self):
        code, out, _ = self.run_pool({
            "a": [game("adaptive1", "sf2000", "1-0"), game("sf2000", "adaptive1", "1-0"),
                  # another opponent, and a game of two Adaptive sides, count for nothing
                  game("adaptive1", "sf1700", "0-1"), game("adaptive1", "adaptive2", "1-0")],
            "b": [game("adaptive2", "sf2000", "1/2-1/2"), game("sf2000", "adaptive2", "0-1")],
        })
        self.assertEqual(code, 0)
        # Scores 1, 0, 0.5 and 1: mean 0.625, sample spread 0.4787.
        self.assertEqual(out.splitlines(), [
            "a: 1 of 2, 50 %, -0.37 standard errors",
            "b: 1.5 of 2, 75 %, +0.37 standard errors",
            "all 2 campaigns: 2.5 of 4, 62.5 % (95 % interval 15.6 to 100.0 %)",
        ])

    def test_too_few_games_are_an_error(self):
        code, out, err = self.run_pool({"a": [game("adaptive1", "sf2000", "1-0")]})
        self.assertNotEqual(code, 0)
        self.assertEqual(out, "")
        self.assertIn("fewer than two games of Adaptive against sf2000", err)


class ReadingTest(unittest.TestCase):
    # A map whose last row is 2272: levels above it play full strength.
    MAP = "# label internal\nclock 60+0.6\n1000 800\n2272 2925\n"
    # At ply 40 the estimate is 2000 and the balance 300, after the levels of plies 30 to 40.
    GAME = {"white": "adaptive45", "black": "sf2000", "a": "adaptive45", "b": "sf2000",
            "result": "1/2-1/2", "plies": 80,
            "levels": "30:2100:2000:1800..2200:300 32:2300:2000:1800..2200:300 "
                      "34:2300:2000:1800..2200:300 36:2300:2000:1800..2200:300 "
                      "38:2300:2000:1800..2200:300 40:2400:2000:1800..2200:300"}

    def games(self, *balances):
        return [dict(self.GAME, levels=self.GAME["levels"].replace(":300", f":{b}"))
                for b in balances]

    def run_report(self, *options, games=None):
        games = games or self.games(300, 100)
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "map.txt"), "w") as f:
                f.write(self.MAP)
            with open(os.path.join(root, "tracker.txt"), "w") as f:
                f.write("# tracker calibration\nresidual 100\nrange_z 2\n")
            with open(os.path.join(root, "fit.json"), "w") as f:
                json.dump({"participants": [{"id": "sf2000", "rating": 2237, "games": 9}]}, f)
            logs = os.path.join(root, "logs")
            os.makedirs(logs)
            with open(os.path.join(logs, "job-00000.jsonl"), "w") as f:
                f.writelines(json.dumps(g) + "\n" for g in games)
            done = subprocess.run([sys.executable, REPORT, *options, "--map",
                                   os.path.join(root, "map.txt"), "--calibration",
                                   os.path.join(root, "tracker.txt"), os.path.join(root, "fit.json"),
                                   *(["adaptive45"] if "--fit-concessions" not in options else []),
                                   logs], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout

    def read_at_40(self, *options):
        row = self.run_report(*options).splitlines()[2].split(" | ")
        return row[8]

    def test_concessions_come_off_as_far_as_the_levels_played_below_full_strength(self):
        # Balances 300 and 100: estimate plus balance 2300 and 2100, median 2200.
        self.assertEqual(self.read_at_40(), "2200 (2)")
        self.assertEqual(self.read_at_40("--concessions", "252"), "1948 (2)")
        # One of the last six levels (2100) played below full strength: 252 / 6 = 42 off.
        self.assertEqual(self.read_at_40("--concessions", "252", "--by-level"), "2158 (2)")

    def test_the_spread_widens_each_range_in_quadrature(self):
        # Ranges 2000 +- 200 at range_z 2: a standard deviation of 100. Shifted by -200 the
        # range 1600..2000 misses sf2000's 2237; with 300 added in quadrature it reaches
        # 2 * sqrt(100^2 + 300^2) = 632 either side of 1800 and holds it.
        games = self.games(300, 100, -200)
        holds = lambda *options: self.run_report(*options, games=games).splitlines()[2].split(
            " | ")[10]
        self.assertEqual(holds(), "67 % of 3")
        self.assertEqual(holds("--spread", "300"), "100 % of 3")

    def test_fits_the_worth_the_same_way(self):
        # Read 2200 against 2237 before any concession: nothing leaves a median of 0 but -222.
        out = self.run_report("--fit-concessions", "--by-level")
        self.assertIn("taken off as far as the levels played below full strength, -222 leaves "
                      "a median of 0", out)


if __name__ == "__main__":
    unittest.main()
