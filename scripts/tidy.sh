#!/usr/bin/env bash
# clang-tidy's checks from .clang-tidy (uninitialised members and records) over
# the engines, components, platform and shell services: the code that runs
# without windows. Window code is left out to keep CI short (each file parses
# all of Qt Widgets). Usage: tidy.sh BUILD_DIR (a build with compile_commands.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
if ! command -v run-clang-tidy >/dev/null; then
  echo "tidy: run-clang-tidy is not installed"; exit 1
fi
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$root/src/(?!app/|findui/|.*/ui/).*\.cpp$" >"$build/tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/tidy.log" | sort -u | head -n 60; echo "tidy: FAILED"; exit 1; }
echo "tidy: clean"
