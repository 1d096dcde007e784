#!/usr/bin/env bash
# A message stored on the stand-in server, parsed into parts through
# mimvola.dll (32-bit, under Wine): its parts, attachments and body text.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD/build/win32
WINEPREFIX=$tree/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  wine "$tree/bin/mimvola_demo.exe" "Z:$PWD/demo/mimvola_sample.eml"
