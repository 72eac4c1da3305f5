#!/usr/bin/env bash
# Soak run, not part of the test suite: many games of Talvek at 1 s + 0.01 s against
# Stockfish and Ethereal through the games host, to catch crashes, illegal moves and time
# forfeits that short tests miss. Usage: tools/soak.sh [games] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-20}
build=${2:-build}
for binary in "$build/talvek" "$build/uci_games"; do
  [ -x "$binary" ] || { echo "missing $binary: build first (see README)"; exit 1; }
done
for opponent in /usr/games/stockfish /usr/games/ethereal-chess; do
  if [ ! -x "$opponent" ]; then
    echo "skipping $opponent: not installed"
    continue
  fi
  echo "== Talvek (A) vs $opponent (B): $games games at 1+0.01"
  "$build/uci_games" "$build/talvek" "$opponent" --games "$games" --tc 1+0.01
done
