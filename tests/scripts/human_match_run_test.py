#!/usr/bin/env python3
"""tools/bots/human-match with the real engine over the four positions of two human games:
the reference cache, a bot's moves that do not depend on how many engines play them or on
an interrupted run, the report's figures against the moves played, and refused players.

    human_match_run_test.py <talvek binary>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "bots", "human-match")
GAMES = os.path.join(HERE, "..", "fixtures", "human-games.jsonl")
ENGINE = None
DEPTH = "6"  # the reference search: deep enough to score moves, quick enough for a test


def tool(*args):
    done = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)
    return done.returncode, done.stderr


class HumanMatchRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        cls.positions = os.path.join(cls.root, "positions.jsonl")
        cls.reference = os.path.join(cls.root, "reference.jsonl")
        code, err = tool("select", GAMES, "--out", cls.positions)
        assert code == 0, err

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_player(self, out, *player, jobs="1"):
        return tool("run", "--positions", self.positions, "--reference", self.reference,
                    "--reference-engine", ENGINE, "--reference-depth", DEPTH, "--part", "all",
                    "--jobs", jobs, "--out", os.path.join(self.root, out), *player)

    def read(self, name):
        with open(os.path.join(self.root, name)) as f:
            if name.endswith(".json"):
                return [json.load(f)]
            return [json.loads(line) for line in f]

    def test_a_bot_plays_each_position_alike_however_it_is_run(self):
        bot = ("--engine", ENGINE, "--bot", "v1300-normal")
        code, err = self.run_player("two", *bot, jobs="2")
        self.assertEqual(code, 0, err)
        code, err = self.run_player("one", *bot)
        self.assertEqual(code, 0, err)
        moves = self.read("one.moves.jsonl")
        self.assertEqual(moves, self.read("two.moves.jsonl"))
        self.assertEqual(len(moves), 5)  # the header and four positions
        # Cut the file as a stopped run leaves it: the rerun plays the rest to the same moves.
        with open(os.path.join(self.root, "one.moves.jsonl"), "w") as f:
            f.write("\n".join(json.dumps(m) for m in moves[:2]) + '\n{"key": "')
        code, err = self.run_player("one", *bot)
        self.assertEqual(code, 0, err)
        self.assertIn("player moves 3/3", err)
        self.assertEqual(self.read("one.moves.jsonl"), moves)
        self.assertEqual(self.read("one.json")[0]["bands"], self.read("two.json")[0]["bands"])

    def test_the_report_follows_the_moves_and_the_reference(self):
        code, err = self.run_player("full", "--engine", ENGINE, "--go", "nodes 20000")
        self.assertEqual(code, 0, err)
        positions = {p["key"]: p for p in self.read("positions.jsonl")[1:]}
        played = {m["key"]: m["move"] for m in self.read("full.moves.jsonl")[1:]}
        reference = self.read("reference.jsonl")
        self.assertEqual(reference[0]["reference"]["depth"], int(DEPTH))
        best = {e["key"]: e for e in reference[1:] if "best" in e}
        scored = {(e["key"], e["move"]) for e in reference[1:] if "move" in e}
        self.assertEqual(set(best), set(positions))
        for key, p in positions.items():
            for move in (p["played"], played[key]):
                self.assertTrue(move == best[key]["best"] or (key, move) in scored, move)
        result = self.read("full.json")[0]
        whole = result["bands"][-1]
        self.assertEqual((whole["band"], whole["positions"]), ("all", 4))
        matches = sum(played[k] == p["played"] for k, p in positions.items())
        self.assertAlmostEqual(whole["player"]["match"], 100 * matches / 4)
        self.assertEqual(result["player"]["options"], [["Threads", "1"]])
        self.assertEqual(result["refused"], {"people": 0, "player": 0})
        # The movers are rated 1398, 1305, 1239 and 1054.
        self.assertEqual([(b["band"], b["positions"]) for b in result["bands"]],
                         [("1000-1199", 1), ("1200-1399", 3), ("all", 4)])
        with open(os.path.join(self.root, "full.md")) as f:
            report = f.read()
        self.assertIn("| all | 4 | ", report)
        self.assertIn("at depth %s" % DEPTH, report)

    def test_refuses_another_player_into_the_same_moves_and_broken_players(self):
        code, err = self.run_player("mixed", "--engine", ENGINE, "--bot", "v1500-fire")
        self.assertEqual(code, 0, err)
        code, err = self.run_player("mixed", "--engine", ENGINE, "--bot", "v1500-stone")
        self.assertEqual(code, 1)
        self.assertIn("was played by another player or revision", err)
        for player, message in (
                (("--engine", ENGINE, "--bot", "v1500-stony"), "v1500-stony' not found"),
                (("--engine", ENGINE, "--option", "Hash"), "--option wants name=value"),
                (("--engine", ENGINE, "--option", "NoSuchOption=3"), "has no option NoSuchOption"),
                (("--engine", os.path.join(self.root, "none")), "cannot start"),
                (("--bot", "v1500-fire"), "need --engine")):
            code, err = self.run_player("broken", *player)
            self.assertEqual(code, 1, player)
            self.assertIn(message, err, player)


if __name__ == "__main__":
    ENGINE = sys.argv.pop(1)
    unittest.main()
