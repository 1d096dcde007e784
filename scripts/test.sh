#!/usr/bin/env bash
# Builds what is needed and runs every test suite: native, PHP and both Wine
# bitnesses, under one CTest run that ends with its summary. Arguments go to
# CTest (scripts/test.sh -R '^linux\.records' runs one suite); a selection
# that matches no test fails. CTest passes over options it does not know
# and runs everything, so only the options below are taken.
#   scripts/test.sh [CTEST-OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/test.sh [CTEST-OPTION...]" >&2
  echo "  options with a value: -R -E -L -LE -I -j -FA -FS -FC --repeat --timeout --output-junit" >&2
  echo "    (or their long forms: --tests-regex TEXT; CTest has no --option=TEXT form)" >&2
  echo "  options alone: -V -VV -Q -N -U --output-on-failure --stop-on-failure --rerun-failed --schedule-random" >&2
  echo "$1" >&2
  exit 1
}
with_value='-R|--tests-regex|-E|--exclude-regex|-L|--label-regex|-LE|--label-exclude|-I|--tests-information|-j|--parallel|-FA|--fixture-exclude-any|-FS|--fixture-exclude-setup|-FC|--fixture-exclude-cleanup|--repeat|--timeout|--output-junit'
alone='-V|--verbose|-VV|--extra-verbose|-Q|--quiet|-N|--show-only|-U|--union|--output-on-failure|--stop-on-failure|--rerun-failed|--schedule-random'
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  arg=${args[i]}
  if [[ $arg =~ ^($with_value)$ ]]; then
    ((i + 1 < ${#args[@]})) || usage "$arg needs a value"
    ((i += 1))
  elif [[ $arg =~ ^-j[0-9]+$ ]]; then
    :
  elif ! [[ $arg =~ ^($alone)$ ]]; then
    usage "no such option '$arg'"
  fi
done

source scripts/hold_build.sh
hold_build "$PWD/scripts/test.sh" "$@"
scripts/build.sh
ctest --test-dir build/linux --output-on-failure --no-tests=error -j "$(nproc)" "$@"
