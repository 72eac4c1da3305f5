#!/usr/bin/env bash
# The Adaptive gate: a form of Adaptive plays the panel (campaigns/adaptive/panel.txt) and
# tools/calibration/gate-report.py says whether it keeps every member close.
#
#   tools/calibration/adaptive-gate.sh [--quick] [--form FILE] [--runner local|parallel|slurm]
#       [--workers N] [--pin FIRST_CORE] [--ratings FIT_JSON] [--out DIR] [--halves]
#       [--panel FILE] [--participants FILE] [--max-plies N]
#
# The form's id is its name and the start of its sha256 (g-adaptive-1a2b3c4d), so that another
# form never plays under an id that has played. In the full gate a member whose games score
# outside 35-65 % gets as many games again (<out>/jobs-added, logged in <out>/logs/extension),
# and all of them decide. The campaign goes to <out>/gate.campaign and
# its jobs to <out>/jobs; run again with the same arguments, the gate resumes where it stopped
# (Ctrl-C loses at most the games in progress), and it refuses an <out> planned for another
# campaign. Each sitting's wall time is kept in <out>/sittings. The engine is TALVEK (default
# build/talvek). Exit status: 0 every member passes, 1 some member fails, 3 games still
# missing (a runner failed), 2 bad usage or input, 130 interrupted.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
me="adaptive-gate"

bad() {
  echo "$me: $*" >&2
  exit 2
}

quick=0 halves=0 runner=local workers="" pin="" out="" maxPlies=400
form="$repo/data/adaptive.txt"
ratings="$repo/docs/strength/panel-fit.json"
panel="$repo/campaigns/adaptive/panel.txt"
participants="$repo/campaigns/participants.txt"
book="$repo/campaigns/openings.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --halves) halves=1 ;;
    --form | --runner | --workers | --pin | --ratings | --out | --panel | --participants | --max-plies)
      [ $# -ge 2 ] || bad "$1 needs a value"
      case "$1" in
        --form) form="$2" ;;
        --runner) runner="$2" ;;
        --workers) workers="$2" ;;
        --pin) pin="$2" ;;
        --ratings) ratings="$2" ;;
        --out) out="$2" ;;
        --panel) panel="$2" ;;
        --participants) participants="$2" ;;
        --max-plies) maxPlies="$2" ;;
      esac
      shift ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) bad "unknown option '$1' (--help lists them)" ;;
  esac
  shift
done

case "$runner" in local | parallel | slurm) ;; *) bad "runner '$runner' is not local, parallel or slurm" ;; esac
positive='^[1-9][0-9]*$'
[[ "$maxPlies" =~ $positive ]] || bad "--max-plies '$maxPlies' is not a positive count"
[ -z "$workers" ] || [[ "$workers" =~ $positive ]] || bad "--workers '$workers' is not a positive count"
if [ -n "$pin" ]; then
  [[ "$pin" =~ ^[0-9]+$ ]] || bad "--pin '$pin' is not a core number"
  [ "$runner" != slurm ] || bad "--pin is for this machine's cores; under Slurm the cluster places the tasks"
  cores="$(nproc --all)"
  [ "$pin" -lt "$cores" ] || bad "--pin $pin: this machine's cores are 0 to $((cores - 1))"
  workers="${workers:-$((cores - pin))}"
  [ $((pin + workers)) -le "$cores" ] ||
    bad "--pin $pin with $workers workers needs cores $pin to $((pin + workers - 1)); this machine has 0 to $((cores - 1))"
  # Only GNU parallel knows which slot, and so which core, a job runs in.
  runner=parallel
fi
workers="${workers:-$(nproc)}"
[ -f "$form" ] && [ -r "$form" ] || bad "no form file '$form'"
[ -f "$participants" ] || bad "no participants file '$participants'"
[ -f "$ratings" ] || bad "no ratings file '$ratings' (the fit of the panel's members)"
talvek="${TALVEK:-$repo/build/talvek}"
[ -x "$talvek" ] || bad "no engine '$talvek' (build it, or set TALVEK)"
talvek="$(realpath "$talvek")"
form="$(realpath "$form")"
participants="$(realpath "$participants")"
for path in "$form" "$participants" "$book"; do
  [[ "$path" != *[[:space:]]* ]] || bad "'$path': a campaign cannot name a path with blanks"
done
checked="$(python3 "$here/gate-report.py" --check "$panel" "$ratings" - - 2>&1)" || bad "${checked#gate-report: }"

name="$(basename "$form")"
name="${name%.txt}"
[[ "$name" =~ ^[A-Za-z0-9._+-]+$ ]] || bad "form file name '$name' holds other characters than letters, digits and ._+-"
formHash() { sha256sum "$form" | cut -c1-8; }
hash="$(formHash)"
formtag="$name-$hash"
id="g-$formtag"
# A broken form would leave the built-in values playing under this form's id.
problem="$(printf 'uci\nsetoption name AdaptiveFile value %s\nisready\nquit\n' "$form" |
  "$talvek" | grep -m1 'adaptive parameters error' || true)"
problem="${problem#info string adaptive parameters error: }"
[ -z "$problem" ] || bad "the engine refuses the form: ${problem% (built-in values in force)}"

kind=full
[ "$quick" -eq 0 ] || kind=quick
out="${out:-$repo/reports/calibration/gate-$formtag$([ "$quick" -eq 0 ] || echo -quick)}"
mkdir -p "$out"
out="$(realpath "$out")"
exec 9>"$out/lock"
flock -n 9 || bad "another gate is running in $out"

campaign() {
  echo "# The Adaptive gate ($kind) of $form, written by tools/calibration/adaptive-gate.sh"
  echo "participants $participants"
  echo "book $book"
  echo "games-per-job 1"
  echo "max-plies $maxPlies"
  echo "participant $id 2000 talvek Threads=1 Hash=32 AdaptiveFile=$form Adaptive=true"
  awk -v id="$id" -v quick="$quick" '{ sub(/#.*/, "") } NF { print "pairing", id, $2, quick ? $5 : $4, $3 }' "$panel"
}
text="$(campaign)"
if [ -e "$out/jobs" ]; then
  if [ "$text" != "$(cat "$out/gate.campaign" 2>/dev/null)" ]; then
    first="$(diff <(cat "$out/gate.campaign" 2>/dev/null) <(printf '%s\n' "$text") | grep -m1 '^>' || true)"
    bad "$out was planned for another gate (now '${first#> }' differs): give another --out or remove it"
  fi
  echo "$me: resuming the $kind gate of $id in $out"
else
  printf '%s\n' "$text" > "$out/gate.campaign"
  planned="$("$talvek" --calibrate plan "$out/gate.campaign" "$out/jobs.new" 2>&1)" ||
    bad "planning failed: $planned"
  mv "$out/jobs.new" "$out/jobs"
  echo "$me: the $kind gate of $id in $out: ${planned#wrote *: }"
fi

logs="$out/logs"
mkdir -p "$logs"
recorded() { cat "$logs"/*.jsonl "$logs"/extension/*.jsonl 2>/dev/null | grep -c '"result"' || true; }
clock() { printf '%d:%02d:%02d' $(($1 / 3600)) $(($1 / 60 % 60)) $(($1 % 60)); }
before="$(recorded)"
start="$(date +%s)"
ended=0
# Every sitting counts, an interrupted one too, so the total is the gate's whole wall time.
end_sitting() {
  [ "$ended" -eq 0 ] || return 0
  ended=1
  local seconds=$(($(date +%s) - start)) new=$(($(recorded) - before))
  echo "$(date -u -d "@$start" +%Y-%m-%dT%H:%M:%SZ) $seconds $new $runner" >> "$out/sittings"
  local total sittings
  total="$(awk '{ s += $2 } END { print s + 0 }' "$out/sittings")"
  sittings="$(grep -c . "$out/sittings")"
  echo "time: this sitting $(clock "$seconds") ($new new games); in all $(clock "$total") over $sittings sitting$([ "$sittings" -eq 1 ] || echo s)"
}
trap 'end_sitting; echo "$me: interrupted; the same command resumes"; exit 130' INT TERM

# run_jobs <job list> <log dir>
run_jobs() {
  mkdir -p "$2"
  case "$runner" in
    local) "$talvek" --calibrate run "$1" "$workers" "$2" ;;
    parallel) PIN_FROM="$pin" TALVEK="$talvek" "$here/parallel-campaign.sh" "$1" "$2" -j "$workers" ;;
    slurm) TALVEK="$talvek" "$here/slurm-campaign.sh" "$1" "$2" --wait ;;
  esac
}

status=0
run_jobs "$out/jobs" "$logs" || status=$?
if [ "$quick" -eq 0 ] && [ "$status" -eq 0 ]; then
  added="$(python3 "$here/gate-report.py" --extensions "$panel" "$ratings" "$logs" "$id")" ||
    bad "cannot list the added games"
  if [ -n "$added" ]; then
    { echo "# the games added for the members outside 35-65 %, written by $me"
      grep -v '^job \|^# calibration job list' "$out/jobs"
      printf '%s\n' "$added"; } > "$out/jobs-added"
    echo "$me: $(grep -c . <<< "$added") games added for the members outside 35-65 %"
    run_jobs "$out/jobs-added" "$logs/extension" || status=$?
  fi
fi
end_sitting
trap - INT TERM
[ "$status" -eq 0 ] || echo "$me: the $runner runner stopped with status $status; the same command resumes"
[ "$(formHash)" = "$hash" ] || bad "$form changed while the gate ran: its games may have played another form"

args=("$panel" "$ratings" "$logs" "$id")
[ "$quick" -eq 0 ] || args+=(--quick)
[ "$halves" -eq 0 ] || args+=(--halves)
echo
report=0
python3 "$here/gate-report.py" "${args[@]}" || report=$?
exit "$report"
