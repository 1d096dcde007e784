#!/usr/bin/env bash
# A front-end mailer's status reports through zvfront.dll, received by the
# stand-in server (32-bit, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD/build/win32
WINEPREFIX=$tree/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$tree/bin/zvfront_demo.exe"
