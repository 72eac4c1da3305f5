#!/usr/bin/env bash
# Submits every job of a calibration job list as a Slurm job array, one task per job:
#
#   tools/calibration/slurm-campaign.sh <jobList> <logDir> [sbatch option]...
#
# Each task runs `talvek --calibrate job <jobList> <index> <logDir>`; the list, the log
# directory and the engine (TALVEK, default build/talvek) must be on a file system every node
# sees. Arrays larger than the cluster's MaxArraySize are submitted in several parts. Extra
# options go to sbatch (e.g. --wait, --partition=x). A task asks for one CPU: of its two engines
# only the side to move thinks. Fit afterwards with
#   talvek --calibrate fit <jobList> <logDir>
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <jobList> <logDir> [sbatch option]..." >&2
  exit 1
fi
list="$(realpath "$1")"
mkdir -p "$2"
logs="$(realpath "$2")"
shift 2
talvek="$(realpath "${TALVEK:-$(dirname "$0")/../../build/talvek}")"
count="$(grep -c '^job ' "$list" || true)"
if [ "$count" -eq 0 ]; then
  echo "$0: $list holds no job" >&2
  exit 2
fi
limit="$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" {print $3}')"
limit="${limit:-1001}"
for ((offset = 0; offset < count; offset += limit - 1)); do
  last=$(( count - offset < limit - 1 ? count - offset - 1 : limit - 2 ))
  sbatch --array="0-$last" --job-name=talvek-calibration --ntasks=1 --cpus-per-task=1 \
    --output="$logs/slurm-%A_%a.out" --export="ALL,CALIBRATION_OFFSET=$offset" "$@" \
    --wrap="exec '$talvek' --calibrate job '$list' \$((CALIBRATION_OFFSET + SLURM_ARRAY_TASK_ID)) '$logs'"
done
