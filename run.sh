#!/usr/bin/env bash
# Installs what Verlane needs, builds a release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
cmake --build build-release --target ORV orvhelper
exec ./build-release/bin/ORV "$@"
