#!/usr/bin/env bash
# A benchmark killed with SIGKILL takes its children with it: starts the
# bench on the offscreen start figure, waits for its app process, kills the
# bench and expects the app to be gone soon after. (A round of the figure
# may start the bare window first; each start stays up for the idle.)
#   killed_bench_test.sh <app_speed_bench>
set -u
bench="$1"
# The bench's folders go into one of this script's own: a killed bench
# leaves them behind, and this script removes them.
temp="$(mktemp -d)"
trap 'rm -rf "$temp"' EXIT
CORVANE_BENCH_TEMP="$temp" CORVANE_BENCH_IDLE_MS=20000 "$bench" --benchmark_filter='AppStart/offscreen/ours' >/dev/null 2>&1 &
pid=$!
app=""
for _ in $(seq 1 1200); do  # the seeding comes first: up to 120 s
  app=$(pgrep -P "$pid" -x corvane || true)
  [ -n "$app" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then echo "the bench ended before starting the app"; exit 1; fi
  sleep 0.1
done
if [ -z "$app" ]; then echo "no app process under the bench"; kill -9 "$pid"; exit 1; fi
kill -9 "$pid"
wait "$pid" 2>/dev/null
# Ended, or a zombie waiting for whoever inherited it.
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
for _ in $(seq 1 100); do
  if gone "$app"; then echo "the app ended with the killed bench"; exit 0; fi
  sleep 0.1
done
echo "the app $app outlived the killed bench"
kill -9 "$app"
exit 1
