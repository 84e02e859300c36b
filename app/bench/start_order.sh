#!/usr/bin/env bash
# Writes the start's order (app/bench/start_order.txt): the names of the app
# executable's functions that one start runs, and of its read-only data that
# the start reads, from the spawn through the signed-in first frame to a
# while of idle, as the bench starts it (offscreen, the seeded returning
# user's folder, the scripted model server). The app's link lays these out
# together (app/CMakeLists.txt), so the code and data a start never uses are
# never read into the process.
#
#   app/bench/start_order.sh <release-build-dir> [<output>]
#
# The functions: one start under callgrind (valgrind) through the bench's
# CORVANE_BENCH_APP; a function's symbol name (mangled) is taken when it ran
# at least once and the executable defines it. The data: the app linked
# again by mold (which keeps the string literals out of .rodata) is started
# with start_order_touch.c preloaded, which records each page of .rodata
# read; a datum is taken when it lies on such a page (needs mold, a C
# compiler and python3). Names are sorted, so a new list
# differs from the old one only by the functions that came or went; a name
# the code no longer has is ignored by the linker.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: start_order.sh <release-build-dir> [<output>]}" && pwd)"
out="${2:-$here/start_order.txt}"
app="$build/app/corvane"
bench="$build/app/bench/app_speed_bench"
command -v valgrind >/dev/null || { echo "start_order.sh: valgrind is not installed" >&2; exit 1; }
[[ -x "$app" && -x "$bench" ]] || { echo "start_order.sh: build corvane and app_speed_bench in $build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/app" <<WRAP
#!/bin/sh
exec valgrind --tool=callgrind --demangle=no --compress-strings=no --compress-pos=no \
  --dump-line=no --callgrind-out-file="$work/callgrind.%p" --log-file="$work/valgrind.%p" "$app" "\$@"
WRAP
chmod +x "$work/app"

# One start; the idle is long enough for the work a start leaves for after
# its first frame (the menus, the system services) to run under valgrind.
CORVANE_BENCH_APP="$work/app" CORVANE_BENCH_START_ROUNDS=1 CORVANE_BENCH_IDLE_MS="${CORVANE_ORDER_IDLE_MS:-20000}" \
  CORVANE_BENCH_TEMP="$work" "$bench" --benchmark_filter='^AppStart/offscreen/ours/' >"$work/bench.log" 2>&1 ||
  { cat "$work/bench.log" >&2; exit 1; }

grep -q 'start to signed-in first frame' "$work/bench.log" || { echo "start_order.sh: the app did not show signed in" >&2; cat "$work/bench.log" >&2; exit 1; }
profiles=("$work"/callgrind.*)
[[ -e "${profiles[0]}" ]] || { echo "start_order.sh: callgrind wrote no profile" >&2; cat "$work/bench.log" >&2; exit 1; }
# Every function the profile names (callgrind does not always know a
# function's object: the static initialisers come as "???"), kept when the
# executable defines a function of that name.
nm --defined-only "$app" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | LC_ALL=C sort -u >"$work/defined.txt"
sed -nE 's/^c?fn=//p' "${profiles[@]}" | LC_ALL=C sort -u >"$work/profiled.txt"
LC_ALL=C comm -12 "$work/defined.txt" "$work/profiled.txt" >"$work/order.txt"
[[ -s "$work/order.txt" ]] || { echo "start_order.sh: no function of $app in the profile" >&2; exit 1; }

# The read-only data, from the app's own link command with mold in place of
# the ordered link.
link="$(ninja -C "$build" -t commands corvane | tail -n 1)"
link="${link#: && }"; link="${link% && :}"
link="$(sed -E 's/-fuse-ld=[a-z]+/-fuse-ld=mold/g; s/ -Wl,--symbol-ordering-file=[^ ]*//; s/ -Wl,--no-warn-symbol-ordering//; s# -o app/corvane # -o '"$work"'/corvane #' <<<"$link")"
(cd "$build" && eval "$link")
cc -O2 -shared -fPIC -o "$work/touch.so" "$here/start_order_touch.c"
rodata="$(readelf -SW "$work/corvane" | sed -E 's/^ *\[ *[0-9]+\] *//' | awk '$1 == ".rodata" { print $3, $5 }')"
read -r address size <<<"$rodata"
range="$(printf '%x,%x' "$((16#$address))" "$((16#$address + 16#$size))")"
cat > "$work/touching" <<WRAP
#!/bin/sh
LD_PRELOAD="$work/touch.so" TOUCH_RANGE="$range" TOUCH_OUT="$work/pages.\$\$" exec "$work/corvane" "\$@"
WRAP
chmod +x "$work/touching"
CORVANE_BENCH_APP="$work/touching" CORVANE_BENCH_START_ROUNDS=1 CORVANE_BENCH_IDLE_MS=3000 \
  CORVANE_BENCH_TEMP="$work" "$bench" --benchmark_filter='^AppStart/offscreen/ours/' >"$work/touch.log" 2>&1 ||
  { cat "$work/touch.log" >&2; exit 1; }
grep -q 'start to signed-in first frame' "$work/touch.log" || { echo "start_order.sh: the app did not show signed in with its data watched" >&2; cat "$work/touch.log" >&2; exit 1; }
nm -S --defined-only "$work/corvane" >"$work/symbols.txt"
python3 - "$work/symbols.txt" "$range" "$work"/pages.* >>"$work/order.txt" <<'PY'
import sys
start, end = (int(x, 16) for x in sys.argv[2].split(","))
pages = set()
for name in sys.argv[3:]:
    pages.update(int(line, 16) for line in open(name) if line.strip())
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) != 4:
        continue
    address, size = int(fields[0], 16), int(fields[1], 16)
    if start <= address < end and size > 0 and any(p in pages for p in range(address & ~4095, address + size, 4096)):
        print(fields[3])
PY
LC_ALL=C sort -u -o "$work/order.txt" "$work/order.txt"
mv "$work/order.txt" "$out"
echo "start_order.sh: $(wc -l <"$out") names in $out"
