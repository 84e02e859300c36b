#!/usr/bin/env bash
# Before-and-after pairs of the start figures of two app executables in one
# Release tree: each run of the bench (`^AppStart/offscreen/ours`) first puts
# its executable in place of the tree's app by a fresh copy (how a binary
# came into the page cache changes how much of its code is resident), and
# the order of the two turns round every round. Prints one line a run.
#
#   app/bench/compare_start.sh <release-build-dir> <before-exe> <after-exe> [<rounds>]
set -euo pipefail
build="$(cd "${1:?usage: compare_start.sh <release-build-dir> <before-exe> <after-exe> [<rounds>]}" && pwd)"
before="${2:?}"; after="${3:?}"; rounds="${4:-3}"
bench="$build/app/bench/app_speed_bench"
app="$build/app/corvane"
saved="$(mktemp -d)"
cp "$app" "$saved/corvane"
trap 'rm -f "$app"; cp "$saved/corvane" "$app"; rm -rf "$saved"' EXIT
printf '%-6s %5s %6s %8s %8s %6s %8s %8s %8s\n' side round load start bare ratio rss rssBare pss
for ((round = 0; round < rounds; ++round)); do
  if ((round % 2 == 0)); then order=(before after); else order=(after before); fi
  for side in "${order[@]}"; do
    exe="$before"; [[ $side == after ]] && exe="$after"
    rm -f "$app"; cp "$exe" "$app"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    table="$("$bench" --benchmark_filter='^AppStart/offscreen/ours' 2>/dev/null)"
    start="$(grep -m1 '1 start to signed-in first frame' <<<"$table" | awk '{for(i=1;i<=NF;++i){if($i=="ours"&&o=="")o=$(i+1);if($i=="bare"&&b=="")b=$(i+1)}print o, b}')"
    rss="$(grep -m1 'RSS (MB)' <<<"$table" | awk '{for(i=1;i<=NF;++i){if($i=="ours"&&o=="")o=$(i+1);if($i=="bare"&&b=="")b=$(i+1)}print o, b}')"
    pss="$(grep -m1 ' PSS (MB)' <<<"$table" | awk '{for(i=1;i<=NF;++i)if($i=="ours"){print $(i+1);exit}}')"
    read -r s b <<<"$start"; read -r r rb <<<"$rss"
    printf '%-6s %5d %6s %8s %8s %6s %8s %8s %8s\n' "$side" "$round" "$load" "$s" "$b" \
      "$(awk -v s="$s" -v b="$b" 'BEGIN{printf "%.2f", s/b}')" "$r" "$rb" "$pss"
  done
done
