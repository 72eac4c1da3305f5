#!/usr/bin/env python3
"""adaptive-report.py --pool on a few logged games: per campaign and pooled scores."""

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


if __name__ == "__main__":
    unittest.main()
