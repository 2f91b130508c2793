#!/usr/bin/env bash
# Runs every fuzz target for a few seconds on its seed corpus. Usage: smoke.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
seconds=${ORV_FUZZ_SECONDS:-5}
for target in "$build"/fuzz/fuzz_*; do
  [[ -x "$target" && -f "$target" ]] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  [[ -d "$here/corpus/$name" ]] && cp -r "$here/corpus/$name/." "$work/"
  echo "fuzz smoke: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" 2>"$work.log" || {
    tail -n 40 "$work.log"; echo "fuzz smoke: $name FAILED"; exit 1; }
  grep -E '^Done [0-9]+ runs' "$work.log" || true
  rm -rf "$work" "$work.log"
done
