#!/usr/bin/env bash
# The project's commands refuse what they cannot take, before they do any
# work: each case runs a command with a wrong argument and expects exit
# status 1 and the text that says what is wrong. The commands run from a copy
# of scripts/ in a scratch clone whose path holds a blank, with a stand-in
# install-deps.sh that fails, so that a check that lets the argument through
# fails its case there and never builds, installs, fuzzes or benchmarks.
#   argument_checks.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "$PWD/command checks.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp -r "$source_dir/scripts" "$scratch/"
printf '#!/usr/bin/env bash\necho "install-deps.sh reached"; exit 97\n' >"$scratch/scripts/install-deps.sh"
unset ZV_BUILD_HELD BENCH_ROUNDS BENCH_FILTER

failures=0
# refuses CASE TEXT COMMAND...: COMMAND exits 1 and its output holds TEXT.
refuses() {
  local name=$1 text=$2 out status=0
  shift 2
  out=$("$@" 2>&1) || status=$?
  if [ $status -ne 1 ] || [[ $out != *"$text"* ]]; then
    printf '%s: exit status %s (1 expected), output (expected to hold "%s"):\n%s\n' "$name" $status "$text" "$out"
    failures=$((failures + 1))
  fi
}
cmd=$scratch/scripts

refuses "fuzz.sh, a duration not a number" "usage: scripts/fuzz.sh [SECONDS]" "$cmd/fuzz.sh" abc
refuses "fuzz.sh, a duration of 0 s" "usage: scripts/fuzz.sh [SECONDS]" "$cmd/fuzz.sh" 0
refuses "fuzz.sh, a fraction of a second" "usage: scripts/fuzz.sh [SECONDS]" "$cmd/fuzz.sh" 1.5
refuses "fuzz.sh, two durations" "usage: scripts/fuzz.sh [SECONDS]" "$cmd/fuzz.sh" 10 20

refuses "bench.sh, an unknown group" "no group foo" "$cmd/bench.sh" codec foo
refuses "bench.sh, BENCH_ROUNDS not a number" "BENCH_ROUNDS is a positive whole number, not 'abc'" \
  env BENCH_ROUNDS=abc "$cmd/bench.sh"
refuses "bench.sh, BENCH_ROUNDS 0" "BENCH_ROUNDS is a positive whole number, not '0'" env BENCH_ROUNDS=0 "$cmd/bench.sh"
refuses "bench.sh, BENCH_FILTER with only the php group" "BENCH_FILTER picks workloads of the codec, mime and copy" \
  env BENCH_FILTER=read "$cmd/bench.sh" php

refuses "build.sh, an unknown tree" "no tree 'foo'; the trees are linux sanitize win32 win64" "$cmd/build.sh" foo
refuses "build.sh, an unknown tree after a known one" "no tree 'Linux'" "$cmd/build.sh" sanitize Linux
[ ! -e "$scratch/build" ] || { echo "build.sh refused a tree but left $(ls -A "$scratch/build")"; failures=$((failures + 1)); }

refuses "test.sh, an option CTest does not have" "no such option '--bogus'" "$cmd/test.sh" -R records --bogus
refuses "test.sh, a word that is no option" "usage: scripts/test.sh [CTEST-OPTION...]" "$cmd/test.sh" records
refuses "test.sh, a long option with =, which CTest passes over" "no such option '--tests-regex=records'" "$cmd/test.sh" --tests-regex=records
refuses "test.sh, an option without its value" "-R needs a value" "$cmd/test.sh" -V -R

refuses "demo.sh, an argument" "usage: scripts/demo.sh" "$cmd/demo.sh" zvvb

# A second run in a clone whose build/ another run holds stops at once.
mkdir "$scratch/build"
held() { flock -n "$scratch/build/.run.lock" "$@"; }
refuses "test.sh, build/ held by another run" "another scripts/build.sh or scripts/test.sh run holds" held "$cmd/test.sh"
refuses "build.sh, build/ held by another run" "another scripts/build.sh or scripts/test.sh run holds" held "$cmd/build.sh" linux

# install-deps.sh itself, as a user who is not root on a machine without sudo:
# only the commands it needs before installing are on its PATH.
refuses "install-deps.sh, not a package name" "usage: scripts/install-deps.sh [PACKAGE...]" \
  "$source_dir/scripts/install-deps.sh" --yes
tools=$scratch/tools
mkdir "$tools"
for tool in bash dpkg-query grep id; do ln -s "$(command -v $tool)" "$tools/$tool"; done
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
refuses "install-deps.sh, a missing package, not root, no sudo" \
  "installing them needs root: run scripts/install-deps.sh as root, or with sudo" \
  "${as_user[@]}" env PATH="$tools" bash "$source_dir/scripts/install-deps.sh" zv-no-such-package

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every command refused its wrong arguments"
