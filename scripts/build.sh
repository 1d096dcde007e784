#!/usr/bin/env bash
# Installs what is missing and builds the four trees: build/linux (native:
# the PHP module, stand-ins, portable code), build/sanitize (the same under
# clang's sanitizers, and the fuzz targets), build/win32 and build/win64
# (mingw-w64 cross builds, tested under Wine). With tree names as arguments
# (scripts/build.sh sanitize) only those.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
read -r -a trees <<<"${*:-linux sanitize win32 win64}"
wanted() { [[ " ${trees[*]} " == *" $1 "* ]]; }

scripts/install-deps.sh

# A tree is configured once, and again when this script's options for it change.
configure() {
  local tree=$1
  shift
  wanted "$tree" || return 0
  local options="$*"
  [ -f "build/$tree/CMakeCache.txt" ] && [ "$(cat "build/$tree.configure.options" 2>/dev/null)" = "$options" ] &&
    return 0
  cmake -S . -B "build/$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"build/$tree.configure.log" 2>&1 ||
    { cat "build/$tree.configure.log"; exit 1; }
  echo "$options" >"build/$tree.configure.options"
}

# Each Windows tree has a Wine prefix of its own, made once.
# Once seen on a heavily loaded machine: making a prefix failed with nothing
# to show why; the log now keeps what Wine says, and a second try starts from
# a clean prefix.
make_wine_prefix() {
  local prefix=$top/build/$1/wineprefix log=$top/build/$1.wineprefix.log
  [ -f "$prefix/system.reg" ] && return 0
  for _ in 1 2; do
    { WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wineboot -i &&
      WINEPREFIX=$prefix wineserver -w; } >>"$log" 2>&1 && return 0
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  done
  echo "making the Wine prefix $prefix failed:" >&2
  cat "$log" >&2
  return 1
}

mkdir -p build
configure win32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"
configure win64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake"
# The sanitizer tree: the native build under ASan and UBSan, with the fuzz
# targets (their regression inputs replay as tests; scripts/fuzz.sh fuzzes).
configure sanitize -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DZV_SANITIZE=ON -DZV_FUZZ=ON
configure linux -DZV_WINDOWS_TEST_TREES="$top/build/win32;$top/build/win64" -DZV_SANITIZER_TEST_TREE="$top/build/sanitize"

pids=()
for tree in win32 win64; do wanted $tree && { make_wine_prefix $tree & pids+=($!); }; done
jobs=$(nproc)
for tree in "${trees[@]}"; do
  cmake --build "build/$tree" -j "$jobs" >"build/$tree.build.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if [ $status -ne 0 ]; then
  # A log without an error line (a killed compiler, a failed link step) shows its end.
  for tree in "${trees[@]}"; do
    { grep -B2 -A8 -E 'error|Error' "build/$tree.build.log" || tail -20 "build/$tree.build.log"; } | head -60 || true
  done
  echo "build failed; logs in build/*.build.log" >&2
  exit 1
fi
echo "built:${trees[*]/#/ build/}"
