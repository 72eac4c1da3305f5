#!/usr/bin/env bash
# Prints Talvek's speed record beside the reference engines on this machine:
#   perft(6) from the start position vs stockfish "go perft 6",
#   search nodes per second (bench, one thread) vs "ethereal-chess bench",
#   time to depth 12 from the start position with one and with two threads.
# Usage: bench/speed_record.sh [path/to/talvek]   (builds build/talvek when no path is given)
set -euo pipefail
cd "$(dirname "$0")/.."
talvek=${1:-build/talvek}
if [ $# -eq 0 ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target talvek >/dev/null
fi
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
ethereal=$(command -v ethereal-chess || echo /usr/games/ethereal-chess)

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

echo "== perft(6), start position (119,060,324 nodes)"
line=$("$talvek" --perft 6)
talvek_nps=$(echo "$line" | awk '{print $NF}')
echo "talvek:    $line"
if [ -x "$stockfish" ]; then
  start=$(now_ms)
  printf 'position startpos\ngo perft 6\nquit\n' | "$stockfish" >/dev/null
  ms=$(( $(now_ms) - start ))
  sf_nps=$(( 119060324 * 1000 / (ms > 0 ? ms : 1) ))
  echo "stockfish: perft(6) in $ms ms, nps $sf_nps (whole process)"
  awk -v a="$talvek_nps" -v b="$sf_nps" 'BEGIN { printf "ratio talvek/stockfish: %.2f\n", a / b }'
fi

echo
echo "== search speed, one thread"
bench=$(printf 'setoption name Threads value 1\nbench 11\nquit\n' | "$talvek" | grep 'info string bench')
talvek_bench_nps=$(echo "$bench" | awk '{print $NF}')
echo "talvek:    $bench"
if [ -x "$ethereal" ]; then
  eth_nps=$("$ethereal" bench 2>&1 | awk '/^NPS/ {print $3}')
  echo "ethereal:  bench nps $eth_nps"
  awk -v a="$talvek_bench_nps" -v b="$eth_nps" 'BEGIN { printf "ratio talvek/ethereal: %.2f\n", a / b }'
fi

echo
echo "== time to depth 12 from the start position"
out_file=$(mktemp)
trap 'rm -f "$out_file"' EXIT
for threads in 1 2; do
  : >"$out_file"
  (printf 'setoption name Threads value %s\nposition startpos\ngo depth 12\n' "$threads"
   until grep -q '^bestmove' "$out_file"; do sleep 0.05; done
   echo quit) | "$talvek" >"$out_file"
  line=$(grep -m1 '^info depth 12 ' "$out_file" || true)
  echo "threads $threads: $(echo "$line" | awk '{for (i = 1; i < NF; i++) if ($i == "time" || $i == "nodes") printf "%s %s  ", $i, $(i + 1)}')"
done
