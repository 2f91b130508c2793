#!/usr/bin/env bash
# Installs what the suite and its tests need, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh --test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# Fuzz targets need clang's libFuzzer: a short smoke run of each.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF -DORV_BUILD_FUZZ=ON
  cmake --build build-fuzz -j "$jobs" --target orv_fuzzers
  bash fuzz/smoke.sh build-fuzz
fi
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
