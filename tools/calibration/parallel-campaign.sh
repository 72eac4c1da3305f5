#!/usr/bin/env bash
# Plays every job of a calibration job list with GNU parallel, on this machine by default:
#
#   tools/calibration/parallel-campaign.sh <jobList> <logDir> [parallel option]...
#   tools/calibration/parallel-campaign.sh list logs --sshloginfile hosts --bar
#
# Options go to GNU parallel unchanged, so --sshloginfile spreads the jobs over hosts; the
# list, the log directory and the engine (TALVEK, default build/talvek) must then have the
# same paths on every host (a shared file system). Of a job's two engines only the side to
# move thinks, so the default is one job per core (-j). PIN_FROM=<core> pins each job to a core
# of its own, the job slot k (1 to -j) to core PIN_FROM + k - 1, so that clocked games do not
# share a core with each other or anything else. Exit status: the number of failed jobs
# (0 = all done); running the same command again resumes.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <jobList> <logDir> [parallel option]..." >&2
  exit 1
fi
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../install-packages.sh" parallel
list="$(realpath "$1")"
mkdir -p "$2"
logs="$(realpath "$2")"
shift 2
talvek="$(realpath "${TALVEK:-$here/../../build/talvek}")"
count="$(grep -c '^job ' "$list" || true)"
if [ "$count" -eq 0 ]; then
  echo "$0: $list holds no job" >&2
  exit 2
fi
pin=()
if [ -n "${PIN_FROM:-}" ]; then
  if ! [[ "$PIN_FROM" =~ ^[0-9]+$ ]]; then
    echo "$0: PIN_FROM must be a core number, not '$PIN_FROM'" >&2
    exit 2
  fi
  # {%} is GNU parallel's job slot: no two running jobs share one.
  pin=(taskset -c "\$(($PIN_FROM + {%} - 1))")
fi
seq 0 $((count - 1)) |
  parallel --will-cite -j "$(nproc)" "$@" "${pin[@]}" "'$talvek'" --calibrate job "'$list'" {} "'$logs'"
