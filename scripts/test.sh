#!/usr/bin/env bash
# Installs the dependencies, builds, checks the formatting and runs every test (as root on Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh -DSORVAN_WERROR=ON # no warning lands
# Formatting is part of the tests: the code follows .clang-format.
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
# The Debian package builds and lintian finds no error in it.
./scripts/package.sh -DSORVAN_WERROR=ON >/dev/null
