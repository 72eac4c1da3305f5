#!/usr/bin/env python3
"""The measured ruler beside both assumed scales: a Markdown table and an SVG plot.

Reads the fit JSON of measured-ruler.campaign (every stockfish setting fitted, one anchor) and
prints, for each ruler setting, its games, measured rating and 95 % interval, next to the
nominal scale (rating = UCI_Elo) and to the makers' later refit of the skill-level formula.

usage: tools/calibration/ruler-report.py <measured fit .json> <table .md> <plot .svg>
"""
import json
import math
import sys


def skill_level(elo):
    """Stockfish 15.1's skill level for a UCI_Elo setting."""
    return ((elo - 1346.6) / 143.4) ** (1 / 0.806) if elo > 1346.6 else 0.0


def refit_elo(level):
    """The Elo that the later formula gives to a skill level, solved by bisection."""
    def level_of(elo):
        e = (elo - 1320) / 1870
        return ((37.2473 * e - 40.8525) * e + 22.2943) * e - 0.311438
    low, high = 1000.0, 4000.0
    for _ in range(60):
        middle = (low + high) / 2
        low, high = (middle, high) if level_of(middle) < level else (low, middle)
    return low


def rulers(fit):
    rows = [p for p in fit["participants"] if p["ruler"] and p["games"] > 0]
    return sorted(rows, key=lambda p: p["nominal"])


def table(fit):
    lines = [
        "# The measured ruler",
        "",
        "Stockfish 15.1 with `UCI_LimitStrength` at each `UCI_Elo` setting, rated by the fit of",
        "every calibration game with one anchor, `UCI_Elo` 1350 = 1350 (written by",
        "`tools/calibration/ruler-report.py` from the fit's JSON). Beside it the two assumed",
        "scales: nominal (the rating is the setting) and the refit formula (the Elo that",
        "stockfish's makers' later formula gives to the skill level 15.1 plays at the setting).",
        "",
        "![Measured ruler against both formulas](measured-ruler.svg)",
        "",
        "| setting (UCI_Elo) | skill level | games | measured | 95 % interval | nominal | refit formula |",
        "|---|---|---|---|---|---|---|",
    ]
    for p in rulers(fit):
        setting = p["nominal"]
        if p["anchor"]:
            measured, interval = f"{p['rating']:.0f}", "anchor"
        else:
            measured = f"{p['rating']:.0f}"
            interval = f"{p['rating'] - p['margin95']:.0f} .. {p['rating'] + p['margin95']:.0f}"
        lines.append(f"| {setting} | {skill_level(setting):.2f} | {p['games']} | {measured} | "
                     f"{interval} | {setting} | {refit_elo(skill_level(setting)):.0f} |")
    lines.append("")
    lines.append(f"Fit of {fit['games']} games; log-likelihood {fit['logLikelihood']:.1f}.")
    return "\n".join(lines) + "\n"


def plot(fit):
    rows = rulers(fit)
    low = 1200
    high = max(3300, max(p["rating"] + min(p["margin95"], 500) for p in rows) + 100)
    size, pad = 560, 60
    x = lambda elo: pad + (elo - low) / (high - low) * size
    y = lambda elo: pad + size - (elo - low) / (high - low) * size
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size + 2 * pad}" height="{size + 2 * pad}" '
           'font-family="sans-serif" font-size="11">', '<rect width="100%" height="100%" fill="white"/>']
    for elo in range(int(math.ceil(low / 200) * 200), int(high) + 1, 200):
        out.append(f'<line x1="{x(elo):.1f}" y1="{y(low):.1f}" x2="{x(elo):.1f}" y2="{y(high):.1f}" stroke="#ddd"/>'
                   f'<line x1="{x(low):.1f}" y1="{y(elo):.1f}" x2="{x(high):.1f}" y2="{y(elo):.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{x(elo):.1f}" y="{y(low) + 16:.1f}" text-anchor="middle">{elo}</text>'
                   f'<text x="{x(low) - 4:.1f}" y="{y(elo) + 4:.1f}" text-anchor="end">{elo}</text>')
    out.append(f'<line x1="{x(low):.1f}" y1="{y(low):.1f}" x2="{x(high):.1f}" y2="{y(high):.1f}" '
               'stroke="#888" stroke-dasharray="4 4"/>')
    curve = " ".join(f"{x(s):.1f},{y(refit_elo(skill_level(s))):.1f}"
                     for s in range(1350, 2851, 25) if refit_elo(skill_level(s)) <= high)
    out.append(f'<polyline points="{curve}" fill="none" stroke="#c83" stroke-width="1.5"/>')
    for p in rows:
        s, r, m = p["nominal"], p["rating"], min(p["margin95"], 500)
        out.append(f'<line x1="{x(s):.1f}" y1="{y(r - m):.1f}" x2="{x(s):.1f}" y2="{y(r + m):.1f}" stroke="#236"/>'
                   f'<circle cx="{x(s):.1f}" cy="{y(r):.1f}" r="3.5" fill="#236"><title>{p["id"]}: '
                   f'{r:.0f} +/- {p["margin95"]:.0f}</title></circle>')
    legend = [("#236", "measured, 95 % interval"), ("#888", "nominal: rating = UCI_Elo"),
              ("#c83", "refit formula")]
    for i, (colour, text) in enumerate(legend):
        out.append(f'<line x1="{pad + 10}" y1="{pad + 14 + 16 * i}" x2="{pad + 30}" y2="{pad + 14 + 16 * i}" '
                   f'stroke="{colour}" stroke-width="2"/><text x="{pad + 36}" y="{pad + 18 + 16 * i}">{text}</text>')
    out.append(f'<text x="{pad + size / 2}" y="{size + pad + 40}" text-anchor="middle">stockfish 15.1 UCI_Elo setting</text>')
    out.append(f'<text x="16" y="{pad + size / 2}" text-anchor="middle" '
               f'transform="rotate(-90 16 {pad + size / 2})">rating (anchor: UCI_Elo 1350 = 1350)</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], encoding="utf-8") as f:
        fit = json.load(f)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(table(fit))
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write(plot(fit))


if __name__ == "__main__":
    main()
