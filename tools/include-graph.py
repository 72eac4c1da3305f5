#!/usr/bin/env python3
"""The include graph of src/ between folders, drawn from the #include lines.

Prints every arrow between two folders with the files behind it, then the arrows that run
upward against LAYERS, then the circles: pairs of folders that include each other, directly or
through others. Exits with status 1 when an arrow runs upward or a folder is missing from
LAYERS, so it serves as a check. With an output path it also writes the graph in Graphviz's dot
language, and an SVG beside it when `dot` is installed.

usage: tools/include-graph.py [out.dot]
"""
import collections
import os
import re
import shutil
import subprocess
import sys

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
# The folders of src/ from the bottom up: a folder may include only folders before it.
LAYERS = ["core", "eval", "search", "botdata", "bots", "adaptive", "match", "calibration",
          "selftest", "tools", "server", "uci"]
INCLUDE = re.compile(r'#include "([a-z_]+)/([^"]+)"')


def folder_edges():
    edges = collections.defaultdict(set)
    for folder in sorted(os.listdir(SRC)):
        for root, _, files in os.walk(os.path.join(SRC, folder)):
            for name in sorted(files):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m and m.group(1) != folder:
                            edges[(folder, m.group(1))].add(name)
    return edges


def reachable(edges, start):
    seen, todo = set(), [start]
    while todo:
        here = todo.pop()
        for (a, b) in edges:
            if a == here and b not in seen:
                seen.add(b)
                todo.append(b)
    return seen


def upward(a, b):
    return a not in LAYERS or b not in LAYERS or LAYERS.index(a) < LAYERS.index(b)


def main():
    edges = folder_edges()
    for (a, b), files in sorted(edges.items()):
        print(f"{a} -> {b}: {', '.join(sorted(files))}")
    unplaced = sorted(f for f in os.listdir(SRC) if f not in LAYERS)
    if unplaced:
        print("\nfolders missing from LAYERS: " + ", ".join(unplaced))
    up = [(a, b) for (a, b) in sorted(edges) if upward(a, b)]
    print("\nupward: " + (", ".join(f"{a} -> {b}" for a, b in up) or "none"))
    folders = sorted({f for edge in edges for f in edge})
    circles = [(a, b) for a in folders for b in folders
               if a < b and b in reachable(edges, a) and a in reachable(edges, b)]
    print("circles: " + (", ".join(f"{a} <-> {b}" for a, b in circles) or "none"))
    if len(sys.argv) > 1:
        dot_path = sys.argv[1]
        with open(dot_path, "w", encoding="utf-8") as out:
            out.write("digraph includes {\n  rankdir=BT;\n  node [shape=box, fontname=sans];\n")
            for (a, b), files in sorted(edges.items()):
                colour = ' color="#c33"' if upward(a, b) else ""
                out.write(f'  "{a}" -> "{b}" [label="{len(files)}"{colour}];\n')
            out.write("}\n")
        if shutil.which("dot"):
            subprocess.run(["dot", "-Tsvg", dot_path, "-o", os.path.splitext(dot_path)[0] + ".svg"],
                           check=True)
    return 1 if up or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
