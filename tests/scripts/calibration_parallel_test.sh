#!/usr/bin/env bash
# The GNU parallel path of a calibration campaign, on this machine: every game played once,
# and a second run replays nothing. Usage: calibration_parallel_test.sh <talvek>
set -euo pipefail
TALVEK="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
. "$here/calibration_campaign.inc.sh"
write_tiny_campaign
script="$here/../../tools/calibration/parallel-campaign.sh"
TALVEK="$TALVEK" "$script" "$WORK/tiny.jobs" "$WORK/logs" || fail "parallel run failed"
check_logs "$WORK/logs"
before="$(cat "$WORK"/logs/*.jsonl | md5sum)"
TALVEK="$TALVEK" "$script" "$WORK/tiny.jobs" "$WORK/logs" > "$WORK/again.out" || fail "second run failed"
[ "$(cat "$WORK"/logs/*.jsonl | md5sum)" = "$before" ] || fail "the second run changed the logs"
[ "$(grep -c 'already recorded' "$WORK/again.out")" = 4 ] || fail "$(cat "$WORK/again.out")"
echo "PASS: parallel campaign, 8 games, resumed run replayed nothing"
