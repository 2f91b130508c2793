#!/usr/bin/env bash
# Runs every engine's comparison with its peer on generated trees and prints one
# table: engine, ours, peer, ratio (below 1 means we are faster). Each figure is
# the median of REPEAT runs in which ours and the peer alternate.
#   bench/compare_all.sh [WORK_DIR] [FILES] [REPEAT]
# WORK_DIR (default /tmp/orv-bench-trees) receives, once, a duplicate tree and a
# text tree of FILES files each (default 100000; see make_dup_tree.py and
# make_text_tree.py) and a quarter of the text tree for the zip benches.
# ORV_BENCH names the orv-bench program (default build/bench/orv-bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-/tmp/orv-bench-trees}
files=${2:-100000}
repeat=${3:-3}
bench=${ORV_BENCH:-$here/../build/bench/orv-bench}
[[ -x $bench ]] || { echo "no $bench: build the orv-bench target first" >&2; exit 1; }

mkdir -p "$work"
[[ -d $work/dups ]] || python3 "$here/make_dup_tree.py" "$work/dups" "$files" >&2
[[ -d $work/text ]] || python3 "$here/make_text_tree.py" "$work/text" "$files" >&2
if [[ ! -d $work/zip ]]; then
  mkdir -p "$work/zip"
  for d in "$work"/text/d0?; do cp -r "$d" "$work/zip/"; done
fi
count() { find "$1" -type f | wc -l; }
size() { du -sh "$1" | cut -f1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

rows=()
# Reads the medians of one orv-bench run and adds a row per peer named in $2 (a
# regular expression), paired with the latest "ours" figure before it.
collect() {
  local engine=$1 peers=$2
  while IFS=$'\t' read -r ours peer theirs; do
    rows+=("$engine"$'\t'"$ours"$'\t'"$peer"$'\t'"$theirs")
  done < <(awk -v peers="$peers" '
    # Figure lines only: "LABEL SECONDS s ..." or "LABEL  (failed or not installed)".
    match($0, /^.* [0-9]+\.[0-9]+ s( |$)/) {
      line = substr($0, 1, RLENGTH); sub(/ s ?$/, "", line)
      n = split(line, w, " "); value = w[n]; label = substr(line, 1, length(line) - length(value) - 1)
      f[1] = value
    }
    !RLENGTH || RSTART != 1 {
      if (match($0, /^.*  \(failed/)) { label = substr($0, 1, RLENGTH - 9); f[1] = "-" } else next
    }
    label ~ /^ours/ { ours = f[1]; next }
    label == "ratio" { next }
    label ~ peers { print ours "\t" label "\t" (f[1] ~ /^[0-9.]+$/ ? f[1] : "-") }
  ' "$log")
}
run() { # ENGINE PEERS ARGS...
  local engine=$1 peers=$2
  shift 2
  echo "== $engine: orv-bench $* --repeat $repeat" >&2
  "$bench" "$@" --repeat "$repeat" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  collect "$engine" "$peers"
}

echo "trees: $work/dups $(count "$work/dups") files $(size "$work/dups"), $work/text $(count "$work/text") files $(size "$work/text"), $work/zip $(count "$work/zip") files $(size "$work/zip")" >&2
run "duplicates (MD5, all depths)" '^jdupes' duplicates "$work/dups" --content md5 --depth 0 --min-size 0
run "name search *.txt" '^(bfs|find)\+stat' find "$work/text" '*.txt'
run "content search" '^(rg|grep)' find "$work/text" '*' --content zanzibar
run "walk" '^(find|bfs)' walk "$work/text"
run "zip add / test / extract" '^(zip|unzip)' zip "$work/zip"
run "trash, delete tree" '^(trash-put|rm -rf)' file-ops 5000

printf '\n%-30s %9s  %-12s %9s %7s\n' engine "ours s" peer "peer s" ratio
for row in "${rows[@]}"; do
  IFS=$'\t' read -r engine ours peer theirs <<<"$row"
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-30s %9s  %-12s %9s %7s\n' "$engine" "$ours" "$peer" "$theirs" "$ratio"
done
