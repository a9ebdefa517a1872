#!/usr/bin/env bash
# The soak: the load scenario for 30 minutes by default, failing (non-zero) on host memory growth
# beyond 5 % after the warm-up, any disconnect or any crash. --netem runs it between two network
# namespaces with 5 % loss and 100 ms delay each way (root only; skipped with a message otherwise).
# Every other argument goes to bench/load_scenario.sh (--minutes, --bots, --warmup, --build...).
set -euo pipefail
exec "$(dirname "$0")/../../bench/load_scenario.sh" --minutes 30 --soak "$@"
