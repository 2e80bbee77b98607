#!/usr/bin/env bash
# Configures and builds Sorvan into build/ (executables in build/bin). Idempotent. Arguments go to
# CMake's configuration (the test command passes -DSORVAN_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$(nproc)"
