#!/bin/sh
# Builds and runs the evaluation benchmark (Release build in build-bench unless BUILD_DIR is set).
# Usage: bench/eval_bench.sh [rounds]   (EPD=<file> to choose the positions file)
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
EPD=${EPD:-$ROOT/../shared/reference/wac.epd}

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTALVEK_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target eval_bench -j2 >/dev/null
"$BUILD_DIR/bench/eval_bench" "$EPD" "${1:-2000}"
