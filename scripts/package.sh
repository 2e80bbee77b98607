#!/usr/bin/env bash
# Builds the Debian package of both programs (build/package/sorvan_<version>_<arch>.deb) and checks it
# with lintian, which fails on errors. Run as root on Debian 12 it installs what is missing first.
# Arguments go to CMake's configuration, as with build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  ./scripts/install-deps.sh
fi
./scripts/build.sh "$@"
rm -rf build/package
(cd build && cpack -G DEB -B package >/dev/null)
deb=$(ls build/package/sorvan_*.deb)
if command -v lintian >/dev/null; then
  # Lintian refuses to judge a package as root unless told that this is intended.
  lintian --allow-root --fail-on error "$deb" || exit 1
fi
echo "$deb"
