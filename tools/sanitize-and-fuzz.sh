#!/usr/bin/env bash
# The hardening checks, a second CI step after tools/install-and-test.sh:
#   1. unit and black-box tests built with AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. the threaded tests (table stress, helper-thread search, go/stop races, match reader
#      threads, game reviews) built with ThreadSanitizer,
#   3. each libFuzzer target (clang) for a fixed time.
# Any sanitizer report fails the step, even from an engine process a test started.
# Usage: tools/sanitize-and-fuzz.sh [seconds per fuzz target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${1:-60}
jobs=$(nproc)

tools/install-packages.sh build test sanitize

# Sanitizers write their reports here (one file per process) instead of to a pipe a test
# may be reading; the step fails when any file appears.
reports=$(mktemp -d /tmp/talvek-sanitizer-reports.XXXXXX)
fail_on_reports() {
  if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports ($1):"
    cat "$reports"/*
    exit 1
  fi
  echo "no sanitizer reports ($1)"
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit and black-box tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1" \
UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1" \
TALVEK_UCI_FUZZ_STREAMS=240 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900
fail_on_reports "address/undefined"

echo "== ThreadSanitizer: the threaded tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_TSAN=ON
cmake --build build-tsan -j"$jobs"
threaded='TranspositionTable\.|HelperThreads|OpponentEngine\.|MatchRun\.|MatchGames\.'
threaded+='|GoSearch\.|UciLoop\.|UciFuzz|UciGames\.|MatchCommandLine\.|AdaptiveUci\.|AdaptiveLevel\.'
threaded+='|Ponder\.|NoClockRunsWhilePondering|ReviewSession\.|ReviewRegistry\.'
# Some kernels place mappings where ThreadSanitizer cannot shadow them; a fixed layout avoids it.
no_aslr=()
setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)
TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=0:second_deadlock_stack=1" \
TALVEK_UCI_FUZZ_STREAMS=120 \
  "${no_aslr[@]}" ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 900 \
  -R "$threaded"
fail_on_reports "thread"

echo "== libFuzzer: ${fuzz_seconds} s per target"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVEK_FUZZ=ON -DTALVEK_TESTS=OFF -DTALVEK_NATIVE=OFF
targets=(fuzz_fen fuzz_move fuzz_weights_file fuzz_bots_file fuzz_calibration_file fuzz_pgn)
cmake --build build-fuzz -j"$jobs" --target "${targets[@]}"
corpus=build-fuzz/corpus
for target in "${targets[@]}"; do mkdir -p "$corpus/$target"; done
printf '%s' 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' >"$corpus/fuzz_fen/start"
printf '%s' 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' >"$corpus/fuzz_fen/kiwi"
printf '%s' '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1' >"$corpus/fuzz_fen/ending"
printf '%s' 'bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9' >"$corpus/fuzz_fen/chess960"
for move in e2e4 e1g1 a7a8q 0000; do printf '%s' "$move" >"$corpus/fuzz_move/$move"; done
cp data/weights_default.txt "$corpus/fuzz_weights_file/"
cp data/bots.txt "$corpus/fuzz_bots_file/"
cp tests/fixtures/calibration.txt "$corpus/fuzz_calibration_file/"
printf '%s' '[FEN "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 30"] 30... g1=Q+ {c} (31. Kf2) 31. Ke2 O-O $1 32. bxa8=N 0-1' \
  >"$corpus/fuzz_pgn/promotions"
printf '%s' '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. 0-0 Be7 6. Re1 b5 7. Bb3 d6 *' >"$corpus/fuzz_pgn/ruy"
for target in "${targets[@]}"; do
  echo "-- $target"
  "build-fuzz/tests/fuzz/$target" "$corpus/$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$target-"
done
echo "all hardening checks passed"
