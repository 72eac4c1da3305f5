#!/usr/bin/env bash
# The Slurm path of a calibration campaign end to end: a single-node Slurm started here, the
# job list submitted as an array, the merged logs checked and fitted, the daemons stopped.
# Needs root; otherwise it is skipped (exit 77). Usage: calibration_slurm_test.sh <talvek>
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the Slurm test starts munged, slurmctld and slurmd, which needs root"
  exit 77
fi
TALVEK="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../tools/calibration"
WORK="$(mktemp -d)"
chmod 755 "$WORK"
trap '"$tools/single-node-slurm.sh" stop "$WORK/slurm"; rm -rf "$WORK"' EXIT
. "$here/calibration_campaign.inc.sh"
write_tiny_campaign
"$tools/single-node-slurm.sh" start "$WORK/slurm"
export SLURM_CONF="$WORK/slurm/slurm.conf"
TALVEK="$TALVEK" "$tools/slurm-campaign.sh" "$WORK/tiny.jobs" "$WORK/logs" --wait ||
  fail "the job array failed: $(cat "$WORK"/logs/slurm-*.out)"
[ "$(ls "$WORK"/logs/slurm-*_*.out | wc -l)" = 4 ] || fail "expected 4 array tasks"
check_logs "$WORK/logs"
echo "PASS: Slurm job array of 4 tasks, 8 games merged and fitted"
