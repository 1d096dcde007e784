#!/usr/bin/env bash
# A 64-bit program calling zvvb.dll as a Visual Basic program would: connect
# and log in to the stand-in server, doors into blank-padded records, and the
# door names as an array of strings (under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD/build/win64
WINEPREFIX=$tree/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$tree/bin/zvvb_demo.exe"
