# Shared by the calibration script tests: a tiny campaign of fast games, and the checks of a
# finished log directory. Source it; needs TALVEK (the engine) and WORK (a scratch directory).

write_tiny_campaign() {
  cat > "$WORK/tiny.campaign" <<'CAMPAIGN'
participant low 700 talvek Bot=v700-normal Threads=1 Hash=1
participant mid 1000 talvek Bot=v1000-normal Threads=1 Hash=1
ruler anchor 1200 talvek Bot=v1200-normal Threads=1 Hash=1
opening e2e4 e7e5
opening d2d4 d7d5
games-per-job 2
max-plies 14
pairing low mid 4 2+0.02
pairing mid anchor 4 2+0.02
CAMPAIGN
  "$TALVEK" --calibrate plan "$WORK/tiny.campaign" "$WORK/tiny.jobs"
}

fail() {
  echo "FAIL: $*"
  exit 1
}

# Every game of the campaign is in the logs exactly once, and the fit sees all eight games,
# four per pairing, the same from the directory as from the logs concatenated.
check_logs() {
  local logs="$1"
  local keys
  keys="$(cat "$logs"/*.jsonl | sed -n 's/.*"a":"\([a-z]*\)","b":"\([a-z]*\)","clock":"[^"]*","game":\([0-9]*\),.*/\1 \2 \3/p' | sort)"
  local expected
  expected="$(for p in "low mid" "mid anchor"; do for g in 0 1 2 3; do echo "$p $g"; done; done | sort)"
  [ "$keys" = "$expected" ] || fail "games in $logs: $keys"
  "$TALVEK" --calibrate fit "$WORK/tiny.jobs" "$logs" --out "$WORK/dir" > "$WORK/fit.out" || fail "fit failed"
  cat "$logs"/*.jsonl > "$WORK/all.jsonl"
  "$TALVEK" --calibrate fit "$WORK/tiny.jobs" "$WORK/all.jsonl" --out "$WORK/file" > /dev/null
  grep -q '^Calibration fit: 8 games, 3 participants' "$WORK/fit.out" || fail "$(cat "$WORK/fit.out")"
  [ "$(grep -cE ' 2\+0\.02 +4   ' "$WORK/fit.out")" = 2 ] || fail "pairing lines: $(cat "$WORK/fit.out")"
  cmp -s "$WORK/dir.json" "$WORK/file.json" || fail "the concatenated logs fit differently"
}
