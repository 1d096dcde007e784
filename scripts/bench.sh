#!/usr/bin/env bash
# Benchmarks, never part of the tests: builds the benchmark driver and the PHP
# module in a tree of their own (build/bench) at the shipped build's
# optimisation level (RelWithDebInfo, as scripts/build.sh), writes the
# benchmark's messages into a scratch directory on tmpfs and one on disk, and
# prints, workload by workload, our speed beside the anchor's (GMime 3,
# OpenSSL, plain PHP unpack/pack, a plain read/write copy) with the ratio,
# min/median/max over the rounds and the peak memory.
#   BENCH_ROUNDS (a positive whole number, default 5) rounds a workload;
#   BENCH_FILTER picks the codec, mime and copy workloads by a piece of their
#   name, and the run fails when it picks none; arguments pick groups: codec
#   mime copy php.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

usage() {
  echo "usage: [BENCH_ROUNDS=N] [BENCH_FILTER=TEXT] scripts/bench.sh [codec] [mime] [copy] [php]" >&2
  [ $# -eq 0 ] || echo "$*" >&2
  exit 1
}
all_groups=(codec mime copy php)
for g in "$@"; do [[ " ${all_groups[*]} " == *" $g "* ]] || usage "no group $g"; done
[[ ${BENCH_ROUNDS:-5} =~ ^[1-9][0-9]*$ ]] || usage "BENCH_ROUNDS is a positive whole number, not '${BENCH_ROUNDS}'"
groups=("$@")
[ ${#groups[@]} -ne 0 ] || groups=("${all_groups[@]}")
wants() { [[ " ${groups[*]} " == *" $1 "* ]]; }
driver_groups=()
for g in codec mime copy; do wants $g && driver_groups+=("$g"); done
[ -z "${BENCH_FILTER:-}" ] || [ ${#driver_groups[@]} -ne 0 ] ||
  usage "BENCH_FILTER picks workloads of the codec, mime and copy groups"

# What only the benchmarks need besides the build's packages.
scripts/install-deps.sh libgmime-3.0-dev libssl-dev pkg-config python3

tree=$top/build/bench
mkdir -p "$tree"
[ -f "$tree/CMakeCache.txt" ] ||
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BENCH=ON >"$tree.configure.log" 2>&1 ||
  { cat "$tree.configure.log"; exit 1; }
cmake --build "$tree" -j "$(nproc)" --target zv_bench php_zvgate >"$tree.build.log" 2>&1 ||
  { grep -B2 -A8 -E 'error|Error' "$tree.build.log" | head -60; exit 1; }

tmpfs=$(mktemp -d /dev/shm/zv-bench.XXXXXX)
disk=$(mktemp -d "$tree/scratch.XXXXXX")
trap 'rm -rf "$tmpfs" "$disk"' EXIT
if wants mime; then
  python3 bench/make_workloads.py "$tmpfs"
  cp -r "$tmpfs"/*.eml "$tmpfs"/batch "$disk"/
fi

export ZV_BENCH_ROUNDS=${BENCH_ROUNDS:-5} ZV_BENCH_FILTER=${BENCH_FILTER:-}
export ZV_BENCH_TMPFS=$tmpfs ZV_BENCH_DISK=$disk
# Every round runs on one and the same CPU: measured here, rounds that the
# scheduler spread over the CPUs of a virtual machine ran up to 1.6 times
# apart, so that a side could draw mostly slow rounds and the other fast.
# The last CPU this script may run on: affinity lists end in a CPU number.
last_cpu=$(taskset -pc $$ | grep -oE '[0-9]+$')
on_one_cpu=(taskset -c "$last_cpu")
# One driver process a group, so that no group's buffers count in the peak
# memory of the next one's rounds.
# Their tables are kept to tell whether BENCH_FILTER picked anything: a table
# is its column header line ("workload ...") and the rows up to a blank line.
tables=$disk/driver.out
for g in "${driver_groups[@]}"; do
  "${on_one_cpu[@]}" "$tree/bin/zv_bench" "$g" | tee -a "$tables"
done
if [ -n "$ZV_BENCH_FILTER" ] &&
   ! awk -v filter="$ZV_BENCH_FILTER" '/^workload /{rows=1; next} /^$/{rows=0} rows && index($0, filter){found=1} END{exit !found}' "$tables"; then
  echo "BENCH_FILTER='$ZV_BENCH_FILTER' matches no workload of ${driver_groups[*]}" >&2
  exit 1
fi

if wants mime; then
  # The shipped i686 DLL under Wine against the floor written with Win32 calls,
  # with the goals of the native rows (our time at most this many times the
  # floor's).
  scripts/build.sh win32 >/dev/null
  cmake --build build/win32 --target mimvola_wine_bench >"$tree.wine.build.log" 2>&1 ||
    { grep -B2 -A8 -E 'error|Error' "$tree.wine.build.log" | head -60; exit 1; }
  echo
  echo "mimvola.dll (i686) under Wine against the same files made with Win32 calls (parses per second)"
  for where in tmpfs disk; do
    dir=${!where}
    mkdir -p "$dir/wine-work"
    "${on_one_cpu[@]}" env WINEPREFIX="$top/build/win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
      wine build/win32/bin/mimvola_wine_bench.exe "$dir/wine-work" "$ZV_BENCH_ROUNDS" \
      "1.2:10 small parts, $where=$dir/parts_10.eml" "1.2:100 small parts, $where=$dir/parts_100.eml" \
      "1.5:24 KB mail-shaped (generated), $where=$dir/real_mail_shaped.eml"
  done
fi

if wants php; then
  module=$tree/bin/php_zvgate.so
  ZVGATE_LOG=$tmpfs/gate.log php -n -d extension="$module" bench/php/record_bench.php verify "$tmpfs/gate.log"
  "${on_one_cpu[@]}" php -n -d extension="$module" bench/php/record_bench.php measure "$ZV_BENCH_ROUNDS"
fi
