#!/usr/bin/env bash
# Builds the fuzz targets (the sanitizer tree) and fuzzes every target for
# SECONDS each (default 300), all at once, sharing the machine's cores.
# Each target keeps its corpus in build/fuzz/corpus/<target>; the faults
# found land in build/fuzz/findings/<run>/<target>/, one minimised input for
# each kind of report beside the inputs as found. Exits nonzero when a
# target found something.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
usage() { echo "usage: scripts/fuzz.sh [SECONDS]   (a positive whole number of seconds a target, default 300)" >&2; exit 1; }
# libFuzzer reads a -max_total_time it cannot parse as no limit at all.
[ $# -le 1 ] || usage
seconds=${1:-300}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage

scripts/build.sh sanitize
list=build/sanitize/fuzz/targets.txt
mapfile -t targets < <(cut -f1 "$list")
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $list" >&2; exit 1; }

run=$top/build/fuzz/findings/$(date -u +%Y%m%d-%H%M%S)
workers=$(( $(nproc) / ${#targets[@]} ))
[ $workers -ge 1 ] || workers=1
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $workers worker(s) each; findings in $run"

# fuzz NAME PROGRAM INPUTS: one target, in a directory of its own so that
# whatever it leaves behind stays there; INPUTS names its seed and
# regression directories.
fuzz() {
  local name=$1 program=$2 inputs_name=$3
  local corpus=$top/build/fuzz/corpus/$name found=$run/$name
  mkdir -p "$corpus" "$found/as-found" "$found/work"
  local inputs=("$corpus")
  for dir in "$top/fuzz/seeds/$inputs_name" "$top/fuzz/regressions/$inputs_name"; do [ -d "$dir" ] && inputs+=("$dir"); done
  (cd "$found/work" && TMPDIR=$found/work "$program" -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" \
     -timeout=30 -rss_limit_mb=2560 -artifact_prefix="$found/as-found/" "${inputs[@]}") >"$found/fuzz.log" 2>&1 || true
}

pids=()
while IFS=$'\t' read -r name program inputs_name; do
  fuzz "$name" "$program" "$inputs_name" &
  pids+=($!)
done <"$list"
for pid in "${pids[@]}"; do wait "$pid"; done

# One minimised input per kind of report: the report's summary line names
# the kind (sanitizer, place) or the failed check.
summary() { grep -m1 -E '^SUMMARY: |^check failed: |^==[0-9]+== ERROR: libFuzzer' | sed -E 's/0x[0-9a-f]+//g; s/\(BuildId[^)]*\)//g'; }
status=0
while IFS=$'\t' read -r name program _; do
  found=$run/$name
  shopt -s nullglob
  faults=("$found"/as-found/*)
  shopt -u nullglob
  if [ ${#faults[@]} -eq 0 ]; then
    echo "$name: nothing found ($(ls "$top/build/fuzz/corpus/$name" | wc -l) inputs in its corpus)"
    rm -rf "$found"
    continue
  fi
  status=1
  declare -A seen=()
  kinds=0
  unrepeated=0
  for input in "${faults[@]}"; do
    kind=$(cd "$found/work" && "$program" "$input" 2>&1 | summary || true)
    # A fault that needs what earlier inputs left behind.
    [ -n "$kind" ] || { unrepeated=$((unrepeated + 1)); continue; }
    [ -n "${seen[$kind]:-}" ] && continue
    seen[$kind]=1
    kinds=$((kinds + 1))
    minimised=$found/minimised-$kinds
    (cd "$found/work" && timeout 180 "$program" -minimize_crash=1 -max_total_time=30 \
       -exact_artifact_path="$minimised" "$input") >"$found/minimise-$kinds.log" 2>&1 || true
    [ -f "$minimised" ] || cp "$input" "$minimised"
    echo "$name: $kind"
    echo "    $minimised"
  done
  [ $unrepeated -eq 0 ] ||
    echo "$name: $unrepeated input(s) failed while fuzzing but not on their own; in $found/as-found"
  unset seen
done <"$list"
[ $status -eq 0 ] && echo "no faults found" || echo "faults found; inputs in $run"
exit $status
