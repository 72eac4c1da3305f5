#!/usr/bin/env bash
# Installs what the build and the tests need (when missing), builds a release build and runs
# every test. Usage: tools/install-and-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh build test
tools/install-browser-test.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build -j"$(nproc)" --output-on-failure
