#!/usr/bin/env bash
# Memory of `talvek --serve` with 8 games running: the resident size (VmRSS) of the server
# and of each game's engine process, after every game has played a few moves.
# Usage: tools/serve-memory.sh [talvek binary, default build/talvek] [games, default 8]
set -euo pipefail
binary=${1:-build/talvek}
games=${2:-8}
log=$(mktemp)
"$binary" --serve --port 0 --max-games "$games" >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q 'in a browser' "$log" && break; sleep 0.1; done
port=$(grep -o '127\.0\.0\.1:[0-9]*' "$log" | cut -d: -f2)
api="http://127.0.0.1:$port/api"

rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
echo "server alone: $(rss_kib $server) KiB"

ids=()
for i in $(seq "$games"); do
  state=$(curl -sf -X POST "$api/games" \
    -d '{"opponent":"v1500-normal","color":"white","clock":"5+3","estimate":true}')
  ids+=("$(sed 's/.*"id":"\([0-9a-f]*\)".*/\1/' <<<"$state")")
done
# Three moves each, so every engine has searched and filled its tables.
for move in d2d4 g1f3 e2e3; do
  for id in "${ids[@]}"; do
    curl -s -X POST "$api/games/$id/move" -d "{\"move\":\"$move\"}" >/dev/null
  done
  sleep 3
done

server_kib=$(rss_kib $server)
engine_kib=0
engines=0
for child in $(pgrep -P $server); do
  engine_kib=$((engine_kib + $(rss_kib "$child")))
  engines=$((engines + 1))
done
echo "games: ${#ids[@]}, engine processes: $engines"
echo "server: $server_kib KiB"
echo "engines: $engine_kib KiB in total, $((engine_kib / (engines > 0 ? engines : 1))) KiB each"
echo "server + engines: $(( (server_kib + engine_kib) / 1024 )) MiB"
