#!/usr/bin/env bash
# A throw-away single-node Slurm cluster on this machine (needs root), for running a
# calibration job array without a real cluster. Everything lives in one directory; the
# daemons are stopped again by their process ids.
#
#   tools/calibration/single-node-slurm.sh start <dir>   # then: export SLURM_CONF=<dir>/slurm.conf
#   tools/calibration/single-node-slurm.sh stop <dir>
#
# Installs slurm-wlm and munge when missing. Ports: SLURM_TEST_PORT and the next one, so a
# system Slurm on the default ports is not disturbed; without it, the first free pair from
# 16817 + 2 * (pid mod 500) up, so that two clusters started at once (two test runs) do not
# meet on one pair.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command="${1:-}"
dir="${2:-}"
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 1
fi

stop_daemons() {
  for name in slurmd slurmctld munged; do
    [ -f "$dir/$name.started-pid" ] || continue
    pid="$(cat "$dir/$name.started-pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/$name.started-pid"
  done
}

if [ "$command" = stop ]; then
  stop_daemons
  exit 0
fi
if [ "$command" != start ]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: a single-node Slurm needs root" >&2
  exit 2
fi
"$here/../install-packages.sh" slurm-wlm munge

mkdir -p "$dir/munge-key" "$dir/munge-run" "$dir/state" "$dir/spool"
dir="$(cd "$dir" && pwd)"
chmod 755 "$dir"
# munged insists that only its own user can read its key, and that everyone can reach its
# socket: the key and the socket get directories of their own.
head -c 1024 /dev/urandom > "$dir/munge-key/munge.key"
chown -R munge:munge "$dir/munge-key" "$dir/munge-run"
chmod 700 "$dir/munge-key"
chmod 755 "$dir/munge-run"
chmod 400 "$dir/munge-key/munge.key"
socket="$dir/munge-run/munge.socket"
setpriv --reuid=munge --regid=munge --clear-groups \
  munged -F --socket="$socket" --key-file="$dir/munge-key/munge.key" \
  --pid-file="$dir/munge-run/munged.pid" --log-file="$dir/munge-run/munged.log" \
  --seed-file="$dir/munge-key/munged.seed" > "$dir/munged.out" 2>&1 &
echo $! > "$dir/munged.started-pid"
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
if ! [ -S "$socket" ]; then
  echo "$0: munged did not start; see $dir/munged.out" >&2
  stop_daemons
  exit 3
fi

host="$(hostname -s)"
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port="${SLURM_TEST_PORT:-}"
if [ -z "$port" ]; then
  port=$((16817 + 2 * ($$ % 500)))
  while port_in_use "$port" || port_in_use $((port + 1)); do port=$((port + 2)); done
fi
# Leave the machine some memory: the node offers 3/4 of what is free now.
memory=$(( $(awk '/MemAvailable/ {print int($2 / 1024)}' /proc/meminfo) * 3 / 4 ))
cat > "$dir/slurm.conf" <<CONF
ClusterName=talvek-calibration
SlurmctldHost=$host
SlurmUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
NodeName=$host CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=calibration Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" > "$dir/slurmctld.out" 2>&1 &
echo $! > "$dir/slurmctld.started-pid"
slurmd -D -f "$SLURM_CONF" > "$dir/slurmd.out" 2>&1 &
echo $! > "$dir/slurmd.started-pid"
for _ in $(seq 60); do
  if timeout 2 sinfo -h -o %t 2>/dev/null | grep -q idle; then
    echo "single-node Slurm up: export SLURM_CONF=$SLURM_CONF"
    exit 0
  fi
  sleep 0.5
done
echo "$0: the node did not come up; see $dir/slurmctld.log and $dir/slurmd.log" >&2
stop_daemons
exit 3
