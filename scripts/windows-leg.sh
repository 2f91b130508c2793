#!/usr/bin/env bash
# The Windows leg: cross-builds the platform layer, the engines, orv-bench and
# their tests with MinGW-w64 into build-win/ and runs the tests under Wine.
# Prints ctest's summary line. ORV_WINDOWS_TESTS=0 skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${ORV_WINDOWS_TESTS:-1}" == 0 ]]; then
  echo "windows-leg: skipped (ORV_WINDOWS_TESTS=0)"
  exit 0
fi
bash scripts/install-deps.sh --windows
start=$SECONDS
jobs=$(nproc)
build=build-win
# A prefix of our own, so a run never touches the person's ~/.wine; no display,
# no Mono or Gecko prompts, quiet Wine.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# Wine's Recycle Bin is the freedesktop trash of the Unix side: keep it in the build folder.
export XDG_DATA_HOME="$PWD/$build/wine-xdg-data"
# -O1: the tests are what this leg is for, and it compiles noticeably quicker than -O2.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$jobs"
# The prefix made and its server up before the first test, so no test races its creation.
# wineboot returns once the prefix is ready; the server it started is kept
# (wineserver -p answers 2 when a server already runs: that one serves as well).
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || wineboot -u >/dev/null 2>&1
wineserver -p || true
trap 'wineserver -k || true' EXIT
# Tests that do not pass under Wine yet are left out, and counted, so the leg stays a gate for the rest.
# A parameterised test's name carries its value's bytes after " # GetParam()", which move
# with every build: an entry is matched by the part before " #".
pending=$(grep -v '^#' tests/windows_pending.txt | grep -v '^$' | sed 's/  *# .*$//' |
  sed 's/[][\\.^$*+?(){}|/]/\\&/g; s/.*/^&$|^& +#/' | paste -sd'|' || true)
log="$build/ctest.log"
status=0
# A test that fails runs once more: under load Wine now and then fails to start a test
# program at all (no output, 0.03 s), which says nothing about the test.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2 \
  ${pending:+-E "$pending"} >"$log" 2>&1 || status=$?
if ((status)); then
  cat "$log"
fi
grep -E "tests passed|tests failed" "$log" | sed 's/^/windows-leg: /'
echo "windows-leg: $(grep -cv -e '^#' -e '^$' tests/windows_pending.txt) tests pending under Wine (tests/windows_pending.txt)"
echo "windows-leg: build and tests under Wine after $((SECONDS - start)) s"
exit "$status"
