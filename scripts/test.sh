#!/usr/bin/env bash
# Builds what is needed and runs every test suite: native, PHP and both Wine
# bitnesses, under one CTest run that ends with its summary. Arguments go to
# CTest (scripts/test.sh -R '^linux\.records' runs one suite); a selection
# that matches no test fails.
#   scripts/test.sh [CTEST-OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/hold_build.sh
hold_build "$PWD/scripts/test.sh" "$@"
scripts/build.sh
ctest --test-dir build/linux --output-on-failure --no-tests=error -j "$(nproc)" "$@"
