#!/usr/bin/env python3
"""The pure parts of tools/bots/human-match: which positions a game gives and to which part,
the move losses and standings, the rating bands, the figures per band, the caches that let a
run resume, and the table of several runs. The expected figures are worked out by hand in
the comments."""

import contextlib
import importlib.machinery
import io
import json
import os
import tempfile
import types
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "bots", "human-match")
# The tool has no .py name, so it is loaded from its path into a module of its own.
hm = types.ModuleType("human_match")
hm.__file__ = TOOL
importlib.machinery.SourceFileLoader("human_match", TOOL).exec_module(hm)


def game(plies, white_elo=1450, black_elo=1620, clock="600+0"):
    """A game record as human_games.game_line gives it; the moves need not be legal here."""
    return {"white_elo": white_elo, "black_elo": black_elo, "clock": clock,
            "moves": " ".join("m%d" % i for i in range(plies))}


def game_line(plies, **ratings):
    record = game(plies, **ratings)
    return json.dumps({"white_elo": record["white_elo"], "black_elo": record["black_elo"],
                       "tc": record["clock"], "result": "1-0", "moves": record["moves"].split()})


def run_main(argv):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        code = hm.main(argv)
    return code, out.getvalue(), err.getvalue()


class PositionChoiceTest(unittest.TestCase):
    def test_a_position_per_rated_side_with_that_side_to_move(self):
        lows, highs = set(), set()
        for number in range(300):
            plies = 13 + number % 110
            chosen = hm.choose_positions("g.jsonl:%d" % number, game(plies), 48, 0.5)
            self.assertEqual([p["side"] for p in chosen],
                             ["white", "black"] if plies >= 14 else ["white"])
            for p in chosen:
                self.assertTrue(12 <= p["ply"] <= min(70, plies - 1), (plies, p["ply"]))
                self.assertEqual(p["ply"] % 2, 0 if p["side"] == "white" else 1)
                self.assertEqual(p["moves"].split(), ["m%d" % i for i in range(p["ply"])])
                self.assertEqual(p["played"], "m%d" % p["ply"])
                self.assertEqual(p["id"], "g.jsonl:%d/%d" % (number, p["ply"]))
                self.assertEqual(p["key"], hm.position_key(p["moves"].split()))
                lows.add(p["ply"] == 12 or p["ply"] == 13)
                highs.add(p["ply"] >= 69)
        # Both ends of the range are drawn: no ply is lost at either end.
        self.assertEqual((lows, highs), ({True, False}, {True, False}))

    def test_too_short_games_and_unrated_sides_give_nothing(self):
        self.assertEqual(hm.choose_positions("g:1", game(12), 48, 0.5), [])
        # 13 plies: only ply 12 (White to move) has a move after it.
        self.assertEqual([p["ply"] for p in hm.choose_positions("g:1", game(13), 48, 0.5)], [12])
        only_black = hm.choose_positions("g:1", game(60, white_elo=None), 48, 0.5)
        self.assertEqual([(p["side"], p["rating"], p["band"]) for p in only_black],
                         [("black", 1620, 1600)])

    def test_the_draws_follow_the_seed_and_the_game_alone(self):
        first = hm.choose_positions("g:7", game(90), 48, 0.5)
        self.assertEqual(first, hm.choose_positions("g:7", game(90), 48, 0.5))
        others = [[p["ply"] for p in hm.choose_positions("g:%d" % n, game(90), 49, 0.5)]
                  for n in range(20)]
        mine = [[p["ply"] for p in hm.choose_positions("g:%d" % n, game(90), 48, 0.5)]
                for n in range(20)]
        self.assertNotEqual(mine, others)

    def test_a_whole_game_goes_to_one_part_in_the_share_asked(self):
        for share, low, high in ((0.0, 0, 0), (1.0, 400, 400), (0.5, 160, 240)):
            held = 0
            for number in range(400):
                parts = {p["part"] for p in hm.choose_positions("g:%d" % number, game(80), 48,
                                                                share)}
                self.assertEqual(len(parts), 1)
                held += parts == {"held-out"}
            self.assertTrue(low <= held <= high, (share, held))

    def test_select_reads_the_files_and_leaves_out_broken_lines(self):
        with tempfile.TemporaryDirectory() as root:
            first, second = os.path.join(root, "a.jsonl"), os.path.join(root, "b.jsonl")
            with open(first, "w") as f:
                f.write(game_line(40) + "\n\n" + '{"moves": "e2e4"}\n' + game_line(50) + "\n")
            with open(second, "w") as f:
                f.write(game_line(60, black_elo=None) + "\n")
            out = os.path.join(root, "set", "positions.jsonl")
            code, _, err = run_main(["select", first, "--out", out])
            self.assertEqual(code, 0, err)
            self.assertIn("a.jsonl:3: moves is not a list of moves (left out)", err)
            alone = hm.read_positions(out)
            code, _, err = run_main(["select", first, second, "--out", out])
            header, both = hm.read_positions(out)
            self.assertEqual(sorted(header["games"]), ["a.jsonl", "b.jsonl"])
            self.assertEqual(header["games"]["a.jsonl"], hm.file_hash(first))
            self.assertEqual((header["seed"], header["plies"]), (48, [12, 70]))
            # Lines 1 and 4 of a.jsonl, two sides each; b.jsonl's White alone. Adding a file
            # changes none of the first file's positions.
            self.assertEqual([p["id"].split("/")[0] for p in both],
                             ["a.jsonl:1"] * 2 + ["a.jsonl:4"] * 2 + ["b.jsonl:1"])
            self.assertEqual(both[:4], alone[1])

    def test_refuses_a_share_outside_zero_to_one(self):
        code, _, err = run_main(["select", "x.jsonl", "--out", "y", "--held-out", "1.5"])
        self.assertEqual((code, err.strip()), (1, "human-match: --held-out is a share from 0 to 1"))


class LossStandingBandTest(unittest.TestCase):
    def test_move_loss(self):
        for best, move, loss in ((50, 20, 30), (20, 50, 0), (-200, -200, 0), (-40, -1100, 1000),
                                 (30995, 150, 1000), (-30990, -30995, 5)):
            self.assertEqual(hm.move_loss(best, move), loss, (best, move))

    def test_standing(self):
        for score, name in ((150, "ahead"), (149, "level"), (0, "level"), (-149, "level"),
                            (-150, "behind"), (30995, "ahead")):
            self.assertEqual(hm.standing(score), name, score)

    def test_bands(self):
        for rating, band, name in ((999, 800, "800-999"), (1000, 1000, "1000-1199"),
                                   (1399, 1200, "1200-1399"), (1400, 1400, "1400-1599")):
            self.assertEqual((hm.band_of(rating), hm.band_name(hm.band_of(rating))),
                             (band, name))


def position(key, band, played):
    return {"key": key, "band": band, "played": played}


REFERENCE = {
    ("p1", None): {"best": "e2e4", "score": 200, "forced": False},
    ("p1", "d2d4"): {"score": 90},
    ("p1", "a2a3"): {"score": -150},
    ("p2", None): {"best": "g1f3", "score": 0, "forced": False},
    ("p2", "h2h4"): {"score": 5},  # scored above the best when searched alone
    ("p2", "e1e3"): {"illegal": True},
    ("p3", None): {"best": "e8g8", "score": -300, "forced": True},
    ("p4", None): {"best": "c7c5", "score": -160, "forced": False},
    ("p4", "c7c6"): {"score": -460},
}


class FiguresTest(unittest.TestCase):
    def rows(self, moves):
        positions = [position("p1", 1200, "d2d4"), position("p2", 1200, "g1f3"),
                     position("p3", 1400, "e8g8"), position("p4", 1400, "c7c6")]
        return hm.position_rows(positions, REFERENCE, moves)

    def test_rows_score_both_moves_and_leave_out_forced_positions(self):
        rows = self.rows({"p1": "a2a3", "p2": "e1e3", "p3": "e8g8", "p4": "c7c5"})
        self.assertEqual([(r["band"], r["standing"], r["people_loss"], r["player_loss"],
                           r["match"]) for r in rows],
                         [(1200, "ahead", 110, 350, False),
                          (1200, "level", 0, 1000, False),  # an illegal move costs the cap
                          (1400, "behind", 300, 0, False)])
        self.assertEqual([sorted(r) for r in self.rows(None)], [["band", "people_loss",
                                                                 "standing"]] * 3)
        self.assertEqual(self.rows({"p1": "d2d4", "p2": "h2h4", "p4": "c7c6"})[1]["player_loss"],
                         0)

    def test_band_table(self):
        rows = self.rows({"p1": "d2d4", "p2": "g1f3", "p4": "c7c5"})
        bands = hm.band_table(rows, True)
        self.assertEqual([(b["band"], b["positions"]) for b in bands],
                         [("1200-1399", 2), ("1400-1599", 1), ("all", 3)])
        low = bands[0]
        # 2 of 2 matched: Wilson centre (1 + 0.9604) / 2.9208 = 0.6712, half 1.96 *
        # sqrt(3.8416 / 16) / 2.9208 = 0.3288: 34.2 to 100.
        self.assertEqual(round(low["player"]["match"], 1), 100.0)
        self.assertEqual((round(low["player"]["match_low"], 1), low["player"]["match_high"]),
                         (34.2, 100.0))
        self.assertEqual((low["people"]["mean_loss"], low["people"]["share_100"],
                          low["people"]["share_300"]), (55.0, 50.0, 0.0))
        self.assertEqual(low["people"]["by_standing"],
                         {"ahead": {"positions": 1, "mean_loss": 110.0},
                          "level": {"positions": 1, "mean_loss": 0.0},
                          "behind": {"positions": 0, "mean_loss": None}})
        whole = bands[2]
        # People lose 110, 0 and 300: a loss of exactly 300 counts in both shares. The player
        # matches 2 of 3: centre (0.6667 + 0.6403) / 2.2805 = 0.5731, half 1.96 *
        # sqrt(0.0741 + 0.1067) / 2.2805 = 0.3655: 20.8 to 93.9.
        self.assertEqual((whole["people"]["mean_loss"], round(whole["people"]["share_100"], 1),
                          round(whole["people"]["share_300"], 1)), (410 / 3, 66.7, 33.3))
        self.assertEqual([round(whole["player"][k], 1) for k in ("match", "match_low",
                                                                 "match_high")],
                         [66.7, 20.8, 93.9])
        self.assertEqual(whole["player"]["mean_loss"], 110 / 3)
        self.assertNotIn("player", hm.band_table(self.rows(None), False)[0])


class CacheTest(unittest.TestCase):
    def test_resumes_from_a_cut_off_file_and_rewrites_it_in_order(self):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "moves.jsonl")
            cache = hm.Cache(path, "player", {"go": "depth 64"})
            cache.add({"key": "b", "move": "e2e4"})
            cache.add({"key": "a", "move": "d2d4"})
            cache.file.close()  # the run was stopped while writing the next line
            with open(path, "a") as f:
                f.write('{"key": "c", "mo')
            again = hm.Cache(path, "player", {"go": "other"})
            self.assertEqual((again.header, [e["key"] for e in again.entries]),
                             ({"go": "depth 64"}, ["b", "a"]))
            again.add({"key": "c", "move": "c2c4"})
            again.close()
            self.assertEqual([e.get("key") for e in hm.read_jsonl(path)], [None, "a", "b", "c"])

    def test_a_broken_line_before_the_last_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "reference.jsonl")
            with open(path, "w") as f:
                f.write('{"reference": {"depth": 14}}\n{"key": \n{"key": "a"}\n')
            with self.assertRaisesRegex(hm.ToolError, "line 2: not a JSON line"):
                hm.Cache(path, "reference", {})
            with open(path, "w") as f:
                f.write('{"player": {}}\n')
            with self.assertRaisesRegex(hm.ToolError, "not a reference cache"):
                hm.Cache(path, "reference", {})


def result(player, label, bands, part="held-out"):
    figures = {"mean_loss": 10.0, "share_100": 5.0, "share_300": 1.0,
               "by_standing": {s: {"positions": 1, "mean_loss": 10.0}
                               for s in ("ahead", "level", "behind")}}
    return {"player": player, "label_elo": label,
            "positions": {"sha256": "ab12", "part": part, "bands": None},
            "bands": [{"band": b, "positions": 7, "people": figures,
                       "player": dict(figures, match=40.0, match_low=30.0, match_high=50.0)}
                      for b in bands]}


class TableTest(unittest.TestCase):
    def test_people_once_per_band_and_each_label_in_its_own_band(self):
        bot = {"name": "Talvek 0.8.6", "options": [["Threads", "1"], ["Bot", "v1300-normal"]],
               "go": "depth 64"}
        full = {"name": "Talvek 0.8.6", "options": [["Threads", "1"]], "go": "nodes 250000"}
        sf = {"name": "Stockfish 15.1", "options": [["UCI_LimitStrength", "true"],
                                                    ["UCI_Elo", "1500"]], "go": "nodes 1000"}
        bands = ["1200-1399", "1400-1599", "800-999", "all"]
        with tempfile.TemporaryDirectory() as root:
            paths = []
            for name, record in (("bot", result(bot, 1300, bands)),
                                 ("full", result(full, None, bands)),
                                 ("sf", result(sf, 1500, bands))):
                paths.append(os.path.join(root, name + ".json"))
                with open(paths[-1], "w") as f:
                    json.dump(record, f)
            code, out, err = run_main(["table", "--own-band"] + paths)
            self.assertEqual(code, 0, err)
            rows = [line.split(" | ")[:2] for line in out.splitlines()[2:]]
            self.assertEqual(rows, [
                ["| 800-999", "people"], ["| 800-999", "Talvek 0.8.6, go nodes 250000"],
                ["| 1200-1399", "people"], ["| 1200-1399", "v1300-normal"],
                ["| 1200-1399", "Talvek 0.8.6, go nodes 250000"],
                ["| 1400-1599", "people"], ["| 1400-1599", "Talvek 0.8.6, go nodes 250000"],
                ["| 1400-1599", "stockfish 1500"],
                ["| all", "people"], ["| all", "v1300-normal"],
                ["| all", "Talvek 0.8.6, go nodes 250000"], ["| all", "stockfish 1500"]])
            self.assertIn("| 1200-1399 | v1300-normal | 7 | 40.0 (30.0-50.0) | 10 | 5.0 | 1.0 | "
                          "10 / 10 / 10 |", out)
            code, _, err = run_main(["table", os.path.join(root, "missing.json")])
            self.assertEqual(code, 1)
            self.assertIn("missing.json: cannot be read", err)
            with open(os.path.join(root, "fit.json"), "w") as f:
                json.dump(result(bot, 1300, bands, part="fit"), f)
            code, _, err = run_main(["table", paths[0], os.path.join(root, "fit.json")])
            self.assertEqual((code, err.strip()), (1, "human-match: the runs cover different "
                                                      "positions: ab12 fit None, ab12 held-out None"))

    def test_label_elo(self):
        for options, elo in (([["Bot", "v1300-normal"]], 1300), ([["Bot", "i450-fire"]], None),
                             ([["UCI_LimitStrength", "true"], ["UCI_Elo", "1350"]], 1350),
                             ([["UCI_Elo", "1350"]], None), ([["Threads", "1"]], None)):
            self.assertEqual(hm.label_elo(options), elo, options)


if __name__ == "__main__":
    unittest.main()
