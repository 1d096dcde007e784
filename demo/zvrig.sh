#!/usr/bin/env bash
# A configuration client logging in through zvrig.dll and listing the doors
# and the conferences of the stand-in server (32-bit, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD/build/win32
WINEPREFIX=$tree/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$tree/bin/zvrig_demo.exe"
