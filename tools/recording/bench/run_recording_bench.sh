#!/bin/sh
# The encrypted recording file's throughput beside `openssl speed -evp
# aes-256-gcm` for blocks of one second of capture audio, and the CPU one
# second of recording costs. Usage: run_recording_bench.sh <recording_bench>
set -eu
bench=${1:?the recording_bench binary}
speed=$(openssl speed -elapsed -seconds 2 -bytes 32000 -evp aes-256-gcm 2>/dev/null | awk '/^AES-256-GCM/ { sub("k", "", $2); print $2 * 1000 }')
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='RecordingFile/1s/ours|RecordingCapture' --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
json=$(cat "$out")
ours=$(printf '%s\n' "$json" | awk -F': ' '/"name": "RecordingFile\/1s\/ours/ { f = 1 } f && /"bytes_per_second"/ { gsub(",", "", $2); print $2; exit }')
cpu=$(printf '%s\n' "$json" | awk -F': ' '/"name": "RecordingCapture\/1s\/ours/ { f = 1 } f && /"real_time"/ { gsub(",", "", $2); print $2; exit }')
unit=$(printf '%s\n' "$json" | awk -F'"' '/"name": "RecordingCapture\/1s\/ours/ { f = 1 } f && /"time_unit"/ { print $4; exit }')
awk -v ours="$ours" -v speed="$speed" -v cpu="$cpu" -v unit="$unit" 'BEGIN {
  printf "recording file:   %.1f MB/s (seal + write of 32000-byte chunks)\n", ours / 1e6
  printf "openssl speed:    %.1f MB/s (aes-256-gcm, 32000-byte blocks)\n", speed / 1e6
  printf "ratio:            %.2fx of openssl speed\n", ours / speed
  scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1
  printf "recording CPU:    %.3f%% of one core per second of audio (%.3f ms)\n", cpu * scale * 100, cpu * scale * 1e3
}'
