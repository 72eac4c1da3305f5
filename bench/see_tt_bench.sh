#!/bin/sh
# Builds and runs the exchange-evaluation and transposition-table benchmark (Release build in
# build-bench unless BUILD_DIR is set). Usage: bench/see_tt_bench.sh [rounds]
# (EPD=<file> chooses the positions; without one four fixed positions are used).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
EPD=${EPD:-$ROOT/../shared/reference/wac.epd}

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTALVEK_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target see_tt_bench -j2 >/dev/null
"$BUILD_DIR/bench/see_tt_bench" "$EPD" "${1:-200}"
