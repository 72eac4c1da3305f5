#!/usr/bin/env bash
# Builds the engine of an earlier revision beside the working tree, for comparisons against
# the current build (bench/speed_compare.sh, campaigns/speed/speed-strength.campaign).
# Usage: bench/build_revision.sh <revision> <directory>
# The revision is checked out into <directory>/src (a git worktree) and built in
# <directory>/build; the engine is then <directory>/build/talvek.
set -euo pipefail
revision=$1 dir=$2
cd "$(dirname "$0")/.."
if [ ! -d "$dir/src" ]; then
  mkdir -p "$dir"
  git worktree add --detach "$dir/src" "$revision"
fi
cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DTALVEK_TESTS=OFF >/dev/null
cmake --build "$dir/build" -j"$(nproc)" --target talvek >/dev/null
echo "$dir/build/talvek"
