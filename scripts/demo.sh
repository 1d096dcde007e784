#!/usr/bin/env bash
# Builds everything, then shows the libraries working against the stand-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
for demo in demo/*.sh; do
  [ -e "$demo" ] || continue
  echo "== $demo"
  "$demo"
done
