#!/usr/bin/env bash
# The load scenario: one dedicated host and a crowd of bot processes on loopback, in a level made
# from blightmoor with 5,000 trees and 200 zombies, for a while. Prints the host's frame cost
# (median and 99th percentile, from its status lines), bytes per second per client each way (from
# the bots' status lines), the host's resident memory at start and end, disconnects and crashes.
#
#   bench/load_scenario.sh [--minutes M] [--bots N] [--zombies Z] [--trees T] [--interval S]
#                          [--warmup MINUTES] [--soak] [--netem] [--build DIR] [--keep]
#
# --soak exits non-zero on host memory growth beyond 5 % after the warm-up, any disconnect or any
# crash (tools/soak/run.sh runs it so). --netem puts the host and the bots in two network
# namespaces joined by a veth pair that loses 5 % of packets and delays each by 100 ms each way;
# it needs root. Not part of CI: it takes minutes and the whole machine.
set -euo pipefail

minutes=5 bots=24 zombies=200 trees=5000 interval=10 warmup="" soak=0 netem=0 keep=0
build="${BUILD:-build}"
port=7950
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --bots) bots="$2"; shift 2 ;;
    --zombies) zombies="$2"; shift 2 ;;
    --trees) trees="$2"; shift 2 ;;
    --interval) interval="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --soak) soak=1; shift ;;
    --netem) netem=1; shift ;;
    --build) build="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
# The warm-up: joins, level loads and first allocations settle before memory is compared.
[ -n "$warmup" ] || warmup=$(awk -v m="$minutes" 'BEGIN { w = m / 5; if (w > 2) w = 2; print w }')

root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/$build/apps/quellan/quellan"
[ -x "$game" ] || { echo "no game at $game: build first (cmake --build $build)" >&2; exit 2; }
work="$(mktemp -d /tmp/quellan-load.XXXXXX)"
pids=()
host_ns="" bot_ns=""

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$host_ns" ]; then ip netns del "$host_ns" 2>/dev/null || true; fi
  if [ -n "$bot_ns" ]; then ip netns del "$bot_ns" 2>/dev/null || true; fi
  if [ "$keep" = 1 ]; then echo "logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

host_address=127.0.0.1
run_host=() run_bot=()
if [ "$netem" = 1 ]; then
  if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null || ! command -v tc >/dev/null; then
    echo "--netem needs root and the ip and tc tools (iproute2); skipped"
    exit 0
  fi
  host_ns="qload-host-$$" bot_ns="qload-bots-$$"
  ip netns add "$host_ns"
  ip netns add "$bot_ns"
  ip link add "qh$$" type veth peer name "qb$$"
  ip link set "qh$$" netns "$host_ns"
  ip link set "qb$$" netns "$bot_ns"
  ip -n "$host_ns" addr add 10.77.0.1/24 dev "qh$$"
  ip -n "$bot_ns" addr add 10.77.0.2/24 dev "qb$$"
  for ns in "$host_ns" "$bot_ns"; do ip -n "$ns" link set lo up; done
  ip -n "$host_ns" link set "qh$$" up
  ip -n "$bot_ns" link set "qb$$" up
  if ! ip netns exec "$host_ns" tc qdisc add dev "qh$$" root netem delay 100ms loss 5% 2>/dev/null ||
     ! ip netns exec "$bot_ns" tc qdisc add dev "qb$$" root netem delay 100ms loss 5% 2>/dev/null; then
    echo "--netem: this kernel has no netem queueing discipline (module sch_netem); skipped"
    exit 0
  fi
  host_address=10.77.0.1
  run_host=(ip netns exec "$host_ns")
  run_bot=(ip netns exec "$bot_ns")
fi

# The level: blightmoor with its trees replaced by `trees` spread outside the spawn area and
# `zombies` placed around it, dropped from above the terrain.
mkdir -p "$work/content"
cp -r "$root/content/." "$work/content/"
python3 - "$work/content/levels" "$trees" "$zombies" <<'PY'
import json, math, random, sys
levels, trees, zombies = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
level = json.load(open(f"{levels}/blightmoor.json"))
rng = random.Random(7)
terrain = next(o for o in level["objects"] if o.get("name") == "Terrain")
component = next(c for c in terrain["components"] if c["type"] == "Terrain")
size = component["Size"][0]
clear = 15 / size  # spawn points stand within 15 m of the centre
planted = []
while len(planted) < trees:
    x, z = rng.uniform(0.01, 0.99), rng.uniform(0.01, 0.99)
    if math.hypot(x - 0.5, z - 0.5) < clear:
        continue
    planted.append({"Position": [round(x, 4), 0, round(z, 4)],
                    "HeightScale": round(rng.uniform(0.8, 1.2), 2), "WidthScale": round(rng.uniform(0.8, 1.2), 2)})
component["Trees"] = planted
for i in range(zombies):
    angle, distance = rng.uniform(0, 2 * math.pi), rng.uniform(20, 100)
    level["objects"].append({"template": "characters/zombie", "name": f"Zombie {i}",
                             "transform": {"position": [round(distance * math.cos(angle), 2),
                                                        component["Size"][1] + 2,
                                                        round(distance * math.sin(angle), 2)]}})
json.dump(level, open(f"{levels}/loadmoor.json", "w"))
PY

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
common=(--headless --level loadmoor --content "$work/content" --status-interval "$interval")

echo "Load scenario: $bots bots, $zombies zombies, $trees trees, $minutes min, status every $interval s$([ "$netem" = 1 ] && echo ", 5 % loss and 100 ms delay each way")"
"${run_host[@]}" "$game" "${common[@]}" --host-lan --port "$port" --max-players $((bots + 4)) \
  --profile "$work/host" >"$work/host.log" 2>&1 &
host_pid=$!
pids+=("$host_pid")
for _ in $(seq 600); do
  grep -q "Hosting on port" "$work/host.log" && break
  kill -0 "$host_pid" 2>/dev/null || { echo "the host ended while starting:"; tail -5 "$work/host.log"; exit 1; }
  sleep 0.1
done
grep -q "Hosting on port" "$work/host.log" || { echo "the host did not start"; exit 1; }
rss_launch=$(rss_kb "$host_pid")

bot_pids=()
for i in $(seq 1 "$bots"); do
  "${run_bot[@]}" "$game" "${common[@]}" --bot --bot-seed "$i" --join "$host_address:$port" --timeout 15 \
    --profile "$work/bot$i" >"$work/bot$i.log" 2>&1 &
  bot_pids+=($!)
  pids+=($!)
  sleep 0.2
done

# Everyone in: the host's status line counts the players.
joined=0
for _ in $(seq $((120 / interval + 2))); do
  sleep "$interval"
  if grep -q "Host status: $bots players" "$work/host.log"; then joined=1; break; fi
done
[ "$joined" = 1 ] || echo "warning: the host never counted $bots players (last: $(grep 'Host status' "$work/host.log" | tail -1))"
start_line=$(grep -c "Host status" "$work/host.log" || true)
rss_start=$(rss_kb "$host_pid")
start_time=$(date +%s)

end_time=$((start_time + $(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')))
warm_time=$((start_time + $(awk -v m="$warmup" 'BEGIN { printf "%d", m * 60 }')))
rss_warm="" crashed_early=0
: >"$work/rss.txt"
while [ "$(date +%s)" -lt "$end_time" ]; do
  sleep 5
  kill -0 "$host_pid" 2>/dev/null || { crashed_early=1; break; }
  now=$(date +%s)
  rss=$(rss_kb "$host_pid")
  echo "$((now - start_time)) $rss" >>"$work/rss.txt"
  if [ -z "$rss_warm" ] && [ "$now" -ge "$warm_time" ]; then rss_warm=$rss; fi
done
rss_end=$(rss_kb "$host_pid")
[ -n "$rss_warm" ] || rss_warm=$rss_start

# Bots still running just before the host stops; the rest left early.
gone=0
for pid in "${bot_pids[@]}"; do kill -0 "$pid" 2>/dev/null || gone=$((gone + 1)); done
lost=$(cat "$work"/bot*.log | grep -c "Disconnected from the host" || true)

kill -TERM "$host_pid" 2>/dev/null || true
host_status=0
wait "$host_pid" || host_status=$?
bot_crashes=0
for pid in "${bot_pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  # 0: the host closed the session; 1: the connection was lost (counted above); more: a crash.
  [ "$status" -le 1 ] || bot_crashes=$((bot_crashes + 1))
done
pids=()

# Figures from the status lines written after everyone joined.
tail -n +"$((start_line + 1))" <(grep "Host status" "$work/host.log") >"$work/host_status.txt" || true
# The n-th of a column's sorted values: the middle one (median over intervals) and the largest.
column() { awk -v word="$1" '{ for (i = 1; i <= NF; ++i) if ($i == word) print $(i - 2) }' "$work/host_status.txt" | sort -g; }
middle() { awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
samples=$(wc -l <"$work/host_status.txt")
median=$(column "median," | middle)
p99=$(column "99th" | middle)
worst=$(column "99th" | tail -1)
read -r host_in host_out < <(awk '
  { for (i = 1; i <= NF; ++i) { if ($i == "in,") a += $(i - 2); if ($i == "out") b += $(i - 2) } ++n }
  END { if (n) printf "%d %d\n", a / n, b / n; else print "- -" }' "$work/host_status.txt")
read -r client_in client_out < <(cat "$work"/bot*.log | grep "Bot status" | awk '
  { for (i = 1; i <= NF; ++i) { if ($i == "in,") a += $(i - 2); if ($i == "out") b += $(i - 2) } ++n }
  END { if (n) printf "%d %d\n", a / n, b / n; else print "- -" }')
walked=$(for f in "$work"/bot*.log; do grep "Bot status" "$f" | tail -1 | sed -E 's/.*walked ([0-9]+) m.*/\1/'; done |
  awk '{ s += $1; ++n } END { if (n) printf "%d", s / n; else print "-" }')
growth=$(awk -v a="$rss_warm" -v b="$rss_end" 'BEGIN { if (a > 0) printf "%.1f", (b - a) * 100 / a; else print "0" }')

echo "Host frame: ${median} ms median, ${p99} ms 99th percentile (median over $samples status lines; worst ${worst} ms)"
echo "Per client: ${client_in} B/s in, ${client_out} B/s out (bots' own counters); host total ${host_in} B/s in, ${host_out} B/s out"
echo "Host memory: $((rss_launch / 1024)) MiB at launch, $((rss_start / 1024)) MiB when all joined, $((rss_warm / 1024)) MiB after the warm-up, $((rss_end / 1024)) MiB at the end (${growth} % since the warm-up)"
echo "Bots: walked ${walked} m each on average; ${gone} left early, ${lost} disconnects logged, ${bot_crashes} crashed"
echo "Host: exit status ${host_status}$([ "$crashed_early" = 1 ] && echo ", ended before the run was over")"

if [ "$soak" = 1 ]; then
  failed=0
  if awk -v g="$growth" 'BEGIN { exit !(g > 5) }'; then echo "FAIL: host memory grew ${growth} % after the warm-up"; failed=1; fi
  if [ "$gone" -gt 0 ] || [ "$lost" -gt 0 ] || [ "$joined" = 0 ]; then echo "FAIL: disconnects"; failed=1; fi
  if [ "$crashed_early" = 1 ] || [ "$host_status" -ne 0 ] || [ "$bot_crashes" -gt 0 ]; then echo "FAIL: a crash"; failed=1; fi
  [ "$failed" = 0 ] && echo "Soak passed"
  exit "$failed"
fi
