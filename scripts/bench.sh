#!/usr/bin/env bash
# Benchmarks, never part of the tests: builds the benchmark driver and the PHP
# module in a tree of their own (build/bench) at the shipped build's
# optimisation level (RelWithDebInfo, as scripts/build.sh), writes the
# benchmark's messages into a scratch directory on tmpfs and one on disk, and
# prints, workload by workload, our speed beside the anchor's (GMime 3,
# OpenSSL, plain PHP unpack/pack, a plain read/write copy) with the ratio,
# min/median/max over the rounds and the peak memory.
#   BENCH_ROUNDS (default 5) rounds a workload; BENCH_FILTER picks workloads
#   by a piece of their name; arguments pick groups: codec mime copy php.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/install-deps.sh
# What only the benchmarks need.
bench_packages=(libgmime-3.0-dev libssl-dev pkg-config python3)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

tree=$top/build/bench
mkdir -p "$tree"
[ -f "$tree/CMakeCache.txt" ] ||
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BENCH=ON >"$tree.configure.log" 2>&1 ||
  { cat "$tree.configure.log"; exit 1; }
cmake --build "$tree" -j "$(nproc)" --target zv_bench php_zvgate >"$tree.build.log" 2>&1 ||
  { grep -B2 -A8 -E 'error|Error' "$tree.build.log" | head -60; exit 1; }

groups=("$@")
[ ${#groups[@]} -ne 0 ] || groups=(codec mime copy php)
wants() { printf '%s\n' "${groups[@]}" | grep -qx "$1"; }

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
for g in codec mime copy; do
  if wants $g; then "${on_one_cpu[@]}" "$tree/bin/zv_bench" $g; fi
done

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
