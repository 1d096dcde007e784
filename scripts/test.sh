#!/usr/bin/env bash
# Builds what is needed and runs every test suite: native, PHP and both Wine
# bitnesses, under one CTest run that ends with its summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build/linux --output-on-failure -j "$(nproc)" "$@"
