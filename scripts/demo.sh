#!/usr/bin/env bash
# Builds everything, then shows the libraries working against the stand-ins.
set -euo pipefail
[ $# -eq 0 ] || { echo "usage: scripts/demo.sh   (no arguments)" >&2; exit 1; }
cd "$(dirname "$0")/.."
scripts/build.sh
for demo in demo/*.sh; do
  [ -e "$demo" ] || continue
  echo "== $demo"
  "$demo"
done
