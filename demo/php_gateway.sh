#!/usr/bin/env bash
# A PHP script calls the gateway functions against the stand-in gateway.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
ZV_STANDIN_ROOT=$root php -n -d extension="$PWD/build/linux/bin/php_zvgate.so" demo/php_gateway.php
