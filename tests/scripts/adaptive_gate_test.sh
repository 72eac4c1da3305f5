#!/usr/bin/env bash
# adaptive-gate.sh end to end on a tiny panel of two fast internal levels: a form plays it, a
# member it scores outside 35-65 % against gets two games more, and the table comes out; the
# same command again plays nothing, a changed form is refused, --pin
# gives each game a core of its own, and bad input is one line with status 2.
# Usage: adaptive_gate_test.sh <talvek>
set -euo pipefail
TALVEK="$(realpath "$1")"
export TALVEK
here="$(cd "$(dirname "$0")" && pwd)"
gate="$here/../../tools/calibration/adaptive-gate.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# A command that fails outside a check still says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR

# A level step far above the built-in 100, and no edges (what they change skips the step), so
# the levels logged show that this form played.
printf '# a form for the test\nlevel_step 300\nedge_gain 0\nengine_edge_gain 0\n' > "$WORK/form.txt"
# A clock at which the tracker has time to rate moves on a loaded machine too (a hundredth of it).
printf 'member n0 4+0.04 2 1\nmember n350 4+0.04 2 1\n' > "$WORK/panel.txt"
cat > "$WORK/fit.json" <<'FIT'
{"participants": [{"id": "n0", "rating": 190, "margin95": 90, "games": 20},
                  {"id": "n350", "rating": 420, "margin95": 80, "games": 20}]}
FIT
echo '{"participants": [{"id": "n0", "rating": 190, "margin95": 90, "games": 20}]}' > "$WORK/one.json"
options=(--panel "$WORK/panel.txt" --ratings "$WORK/fit.json" --form "$WORK/form.txt"
         --out "$WORK/gate" --workers 2 --max-plies 60)
id="g-form-$(sha256sum "$WORK/form.txt" | cut -c1-8)"

status=0
"$gate" "${options[@]}" > "$WORK/first.out" 2>&1 || status=$?
[ "$status" -le 1 ] || fail "status $status: $(cat "$WORK/first.out")"
logs="$WORK/gate/logs"
pairings="$(cat "$logs"/*.jsonl | sed -n 's/.*"a":"\([^"]*\)","b":"\([^"]*\)","clock":"4+0.04","game":\([0-9]\),.*/\1 \2 \3/p' | sort)"
[ "$pairings" = "$(printf '%s\n' "$id n0 0" "$id n0 1" "$id n350 0" "$id n350 1")" ] ||
  fail "games: $pairings"
grep -q "^participant $id 2000 talvek .*AdaptiveFile=$WORK/form.txt Adaptive=true$" "$WORK/gate/gate.campaign" ||
  fail "campaign: $(cat "$WORK/gate/gate.campaign")"
# Adaptive's points in a member's games "<first> <last>" (numbers) of the logs under a directory.
points() {
  cat "$1"/*.jsonl 2>/dev/null | python3 -c '
import json, sys
member, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
total = 0
for line in sys.stdin:
    g = json.loads(line)
    if g["b"] == member and first <= g["game"] <= last:
        score = {"1-0": 1, "0-1": 0, "1/2-1/2": 0.5}[g["result"]]
        total += score if g["white"] == g["a"] else 1 - score
print(total)' "$2" "$3" "$4"
}
new=4
for member in n0 n350; do
  base="$(points "$logs" "$member" 0 1)"
  added="$(cat "$logs"/extension/*.jsonl 2>/dev/null | grep -c "\"b\":\"$member\"" || true)"
  if [ "$base" = 1 ]; then games=2/2 want=0; else games=4/4 want=2; fi  # 50 %, or outside
  [ "$added" = "$want" ] || fail "$member scored $base of 2: $added games added"
  # A member that scored even has no added games: grep finds nothing, which is no failure.
  numbers="$(cat "$logs"/extension/*.jsonl 2>/dev/null | { grep "\"b\":\"$member\"" || true; } |
    sed 's/.*"game":\([0-9]*\),.*/\1/' | sort | tr '\n' ' ')"
  [ "$want" = 0 ] || [ "$numbers" = "2 3 " ] || fail "$member's added games: $numbers"
  new=$((new + want))
  grep -qE "^\| $member \| 4\+0\.04 \| [0-9]+ ± [0-9]+ \| $games \| [0-9.]+ % " "$WORK/first.out" ||
    fail "no row of $member with $games games: $(cat "$WORK/first.out")"
done
grep -q '^verdict: \(pass\|fail\)' "$WORK/first.out" || fail "no verdict: $(cat "$WORK/first.out")"
grep -q "^time: this sitting [0-9:]* ($new new games); in all [0-9:]* over 1 sitting\$" "$WORK/first.out" ||
  fail "time: $(cat "$WORK/first.out")"
# Adaptive's levels move by more than the built-in step only under this form.
steps="$(cat "$logs"/*.jsonl | python3 -c '
import json, sys
most = 0
for line in sys.stdin:
    # A game the engine lost before its first level (on time, on a loaded machine) logs none.
    labels = [int(e.split(":")[1]) for e in json.loads(line).get("levels", "").split()]
    most = max([most] + [abs(b - a) for a, b in zip(labels, labels[1:])])
print(most)')"
[ "$steps" -gt 100 ] && [ "$steps" -le 300 ] || fail "largest level step $steps"

before="$(cat "$logs"/*.jsonl "$logs"/extension/*.jsonl 2>/dev/null | md5sum)"
again=0
"$gate" "${options[@]}" > "$WORK/again.out" 2>&1 || again=$?
[ "$again" = "$status" ] || fail "status $again the second time, $status the first"
grep -q '^time: this sitting [0-9:]* (0 new games); in all [0-9:]* over 2 sittings$' "$WORK/again.out" ||
  fail "resumed: $(cat "$WORK/again.out")"
[ "$(cat "$logs"/*.jsonl "$logs"/extension/*.jsonl 2>/dev/null | md5sum)" = "$before" ] ||
  fail "the second run changed the logs"
[ "$(wc -l < "$WORK/gate/sittings")" = 2 ] || fail "sittings: $(cat "$WORK/gate/sittings")"

printf 'level_step 250\n' > "$WORK/form.txt"
changed=0
"$gate" "${options[@]}" > "$WORK/changed.out" 2>&1 || changed=$?
[ "$changed" = 2 ] && [ "$(wc -l < "$WORK/changed.out")" = 1 ] &&
  grep -q "planned for another gate" "$WORK/changed.out" || fail "changed form: $(cat "$WORK/changed.out")"
[ "$(cat "$logs"/*.jsonl "$logs"/extension/*.jsonl 2>/dev/null | md5sum)" = "$before" ] ||
  fail "the refused run changed the logs"

# --pin: every job on one core of its own. The cores are two neighbours this test may use, or
# its only one, so that it never takes a core another run's clocked games hold.
read -r first width <<< "$(python3 -c '
import os
cores = sorted(os.sched_getaffinity(0))
pair = next((c for c in cores if c + 1 in cores), None)
print(*((pair, 2) if pair is not None else (cores[0], 1)))')"
cat > "$WORK/pinned-talvek" <<WRAP
#!/usr/bin/env bash
[ "\${2:-}" != job ] || taskset -cp \$\$ | sed 's/.*: //' >> "$WORK/cores"
exec "$TALVEK" "\$@"
WRAP
chmod +x "$WORK/pinned-talvek"
pinned=0
TALVEK="$WORK/pinned-talvek" "$gate" "${options[@]}" --quick --out "$WORK/pinned" --pin "$first" \
  --workers "$width" > "$WORK/pinned.out" 2>&1 || pinned=$?
[ "$pinned" -le 1 ] || fail "pinned: status $pinned: $(cat "$WORK/pinned.out")"
expected="$first $((first + width - 1)) "
[ "$(sort -n "$WORK/cores" | tr '\n' ' ')" = "$expected" ] ||
  fail "cores of the jobs: $(cat "$WORK/cores"), not $expected"

while IFS='|' read -r expected args; do
  read -ra extra <<< "$args"
  code=0
  "$gate" "${options[@]}" --out "$WORK/bad" "${extra[@]}" > "$WORK/bad.out" 2>&1 || code=$?
  [ "$code" = 2 ] && [ "$(wc -l < "$WORK/bad.out")" = 1 ] && grep -qF -- "$expected" "$WORK/bad.out" ||
    fail "$args: status $code: $(cat "$WORK/bad.out")"
done <<CASES
unknown option '--fast'|--fast
no form file|--form $WORK/none.txt
fit.json:1: not 'member|--panel $WORK/fit.json
no rating for panel member n350|--ratings $WORK/one.json
--pin is for this machine's cores|--runner slurm --pin 0
CASES
[ ! -e "$WORK/bad/logs" ] || fail "a refused gate played"
echo "PASS: adaptive gate of $new games, resumed with 0 new, changed form refused, pinned, bad input"
