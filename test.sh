#!/usr/bin/env bash
# Installs what the suite and its tests need, builds everything (warnings are
# errors) and runs every test, then builds the fuzz targets with clang and gives
# each a short smoke run.
# The clang build also runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer (stopping at the first report) and the clang-tidy
# checks. ORV_SANITIZE_TESTS=0 leaves those out for a quicker run: the fuzz
# targets are then built without the tests.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh --test
# Formatting first: a quick failure before the long build.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
  echo "test.sh: formatting checked"
fi
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
start=$SECONDS
# Line tables only (-g1): a crash still names files and lines, and a cold build is quicker.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
bash scripts/check-package.sh build
echo "test.sh: release build and tests after $((SECONDS - start)) s"
bash scripts/windows-leg.sh
if ! command -v clang++ >/dev/null; then
  echo "test.sh: clang is missing, no fuzz targets"
elif [[ "${ORV_SANITIZE_TESTS:-1}" == 1 ]]; then
  # -O1 with line tables: reports still name files and lines, and the build is quicker.
  CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_BENCH=OFF -DORV_BUILD_FUZZ=ON -DORV_SANITIZE=ON -DORV_WERROR=ON \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  cmake --build build-san -j "$jobs"
  bash fuzz/smoke.sh build-san
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-san --output-on-failure -j "$jobs" --timeout 900
  echo "test.sh: sanitizer build, fuzz smoke and tests after $((SECONDS - start)) s"
  bash scripts/tidy.sh build-san
else
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF -DORV_BUILD_FUZZ=ON
  cmake --build build-fuzz -j "$jobs" --target orv_fuzzers
  bash fuzz/smoke.sh build-fuzz
fi
echo "test.sh: done in $((SECONDS - start)) s"
