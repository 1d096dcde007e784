#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and those
# named as arguments (what only the benchmarks need); does nothing when they
# are all present. Runs as root, or with sudo, without a terminal.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail
for p in "$@"; do
  [[ $p =~ ^[a-z0-9][a-z0-9.+-]*(:[a-z0-9]+)?$ ]] ||
    { echo "usage: scripts/install-deps.sh [PACKAGE...]   ('$p' is no package name)" >&2; exit 1; }
done

packages=(
  cmake g++ make libgtest-dev googletest libssl-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
  wine wine64 wine32:i386
  php8.2-dev php8.2-cli libphp8.2-embed php-parser
  clang-14 libclang-rt-14-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "missing packages: ${missing[*]}; installing them needs root: run scripts/install-deps.sh as root, or with sudo" >&2
    exit 1
  }
  sudo="sudo"
fi
echo "installing: ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
