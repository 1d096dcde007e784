#!/usr/bin/env bash
# Installs what is missing and builds the four trees: build/linux (native:
# the PHP module, stand-ins, portable code), build/sanitize (the same under
# clang's sanitizers, and the fuzz targets), build/win32 and build/win64
# (mingw-w64 cross builds, tested under Wine). With tree names as arguments
# (scripts/build.sh sanitize) only those.
#   scripts/build.sh [linux|sanitize|win32|win64 ...]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
known=(linux sanitize win32 win64)
for tree in "$@"; do
  [[ " ${known[*]} " == *" $tree "* ]] || {
    echo "usage: scripts/build.sh [linux|sanitize|win32|win64 ...]   (no tree '$tree'; the trees are ${known[*]})" >&2
    exit 1
  }
done
# The trees named, each once, in the order above.
trees=()
for tree in "${known[@]}"; do [[ $# -eq 0 || " $* " == *" $tree "* ]] && trees+=("$tree"); done
wanted() { [[ " ${trees[*]} " == *" $1 "* ]]; }

source scripts/hold_build.sh
hold_build "$top/scripts/build.sh" "$@"

scripts/install-deps.sh

# A tree is configured once, and again when this script's options for it change.
configure() {
  local tree=$1
  shift
  wanted "$tree" || return 0
  local options="$*" log=build/$tree.configure.log
  [ -f "build/$tree/CMakeCache.txt" ] && [ "$(cat "build/$tree.configure.options" 2>/dev/null)" = "$options" ] &&
    return 0
  echo "configuring $tree (log: $log)"
  cmake -S . -B "build/$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1 ||
    { sed "s/^/$tree: /" "$log" >&2; echo "configuring $tree failed; log: $log" >&2; exit 1; }
  echo "$options" >"build/$tree.configure.options"
}

# Each Windows tree has a Wine prefix of its own, made once.
# Once seen on a heavily loaded machine: making a prefix failed with nothing
# to show why; the log now keeps what Wine says, and a second try starts from
# a clean prefix.
make_wine_prefix() {
  local prefix=$top/build/$1/wineprefix log=build/$1.wineprefix.log
  for _ in 1 2; do
    { WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wineboot -i &&
      WINEPREFIX=$prefix wineserver -w; } >>"$log" 2>&1 && return 0
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  done
  sed "s/^/$1: /" "$log" >&2
  echo "$1: making the Wine prefix $prefix failed; log: $log" >&2
  return 1
}

mkdir -p build
configure win32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"
configure win64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake"
# The sanitizer tree: the native build under ASan and UBSan, with the fuzz
# targets (their regression inputs replay as tests; scripts/fuzz.sh fuzzes).
configure sanitize -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DZV_SANITIZE=ON -DZV_FUZZ=ON
configure linux -DZV_WINDOWS_TEST_TREES="$top/build/win32;$top/build/win64" -DZV_SANITIZER_TEST_TREE="$top/build/sanitize"

# A tree's build, and a Windows tree's Wine prefix, run beside the others;
# each says where its log is as it starts, and a failure shows the lines of
# its log around the errors, each line marked with the tree.
pids=()
for tree in win32 win64; do
  if wanted $tree && [ ! -f "build/$tree/wineprefix/system.reg" ]; then
    echo "making the Wine prefix of $tree (log: build/$tree.wineprefix.log)"
    make_wine_prefix $tree &
    pids+=($!)
  fi
done
jobs=$(nproc)
build_tree() {
  local log=build/$1.build.log
  cmake --build "build/$1" -j "$jobs" >"$log" 2>&1 && return 0
  # A log without an error line (a killed compiler, a failed link step) shows its end.
  { grep -B2 -A8 -E 'error|Error' "$log" || tail -20 "$log"; } | head -60 | sed "s/^/$1: /" >&2
  echo "$1: build failed; log: $log" >&2
  return 1
}
for tree in "${trees[@]}"; do
  echo "building $tree (log: build/$tree.build.log)"
  build_tree "$tree" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[ $status -eq 0 ] || exit 1
echo "built: ${trees[*]/#/build/}"
