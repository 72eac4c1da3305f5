#!/usr/bin/env bash
# Compares two Talvek builds, and the newer one with the reference engines, side by side in
# one run: each round runs every measure once, in turn, so a drift of the machine's speed
# hits all of them alike; the medians over the rounds and of the per-round ratios are printed.
#   bench:  nodes per second of "bench 11" on one thread (the engine's own figure), and of
#           "ethereal-chess bench"
#   perft:  whole-process wall time of perft(6) from the start position, and of stockfish's
#           "go perft 6"
# Usage: bench/speed_compare.sh <old talvek> <new talvek> [rounds, default 5]
set -euo pipefail
old=$1 new=$2 rounds=${3:-5}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
ethereal=$(command -v ethereal-chess || echo /usr/games/ethereal-chess)

now_ns() { date +%s%N; }
bench_nps() { printf 'setoption name Threads value 1\nbench 11\nquit\n' | "$1" | awk '/info string bench/ {print $NF}'; }
perft_ms() {
  local start; start=$(now_ns)
  "$1" --perft 6 >/dev/null
  echo $(( ($(now_ns) - start) / 1000000 ))
}
stockfish_perft_ms() {
  local start; start=$(now_ns)
  printf 'position startpos\ngo perft 6\nquit\n' | "$stockfish" >/dev/null
  echo $(( ($(now_ns) - start) / 1000000 ))
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A col
for ((r = 1; r <= rounds; r++)); do
  o=$(bench_nps "$old"); n=$(bench_nps "$new"); e=$("$ethereal" bench 2>&1 | awk '/^NPS/ {print $3}')
  po=$(perft_ms "$old"); pn=$(perft_ms "$new"); ps=$(stockfish_perft_ms)
  echo "round $r: bench nps old $o new $n ethereal $e; perft ms old $po new $pn stockfish $ps"
  col[bench_old]+="$o "; col[bench_new]+="$n "; col[ethereal]+="$e "
  col[perft_old]+="$po "; col[perft_new]+="$pn "; col[perft_sf]+="$ps "
  col[r_bench]+="$(awk -v a="$n" -v b="$o" 'BEGIN {print a / b}') "
  col[r_eth]+="$(awk -v a="$n" -v b="$e" 'BEGIN {print a / b}') "
  col[r_perft]+="$(awk -v a="$po" -v b="$pn" 'BEGIN {print a / b}') "
  col[r_sf]+="$(awk -v a="$ps" -v b="$pn" 'BEGIN {print a / b}') "
done
m() { echo "${col[$1]}" | tr ' ' '\n' | grep . | median; }
echo
echo "medians of $rounds rounds"
echo "bench 11 nps:    old $(m bench_old)  new $(m bench_new)  ethereal $(m ethereal)"
echo "perft(6) ms:     old $(m perft_old)  new $(m perft_new)  stockfish $(m perft_sf)"
echo "new/old bench nps:             $(m r_bench)"
echo "new/ethereal nps:              $(m r_eth)"
echo "perft speed new/old (time old/new):       $(m r_perft)"
echo "perft speed new/stockfish (time sf/new):  $(m r_sf)"
