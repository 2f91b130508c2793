#!/usr/bin/env bash
# Installs what Verlane needs, builds a release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
echo "run.sh: installing the packages Verlane needs (apt-get; nothing when they are there)..."
bash scripts/install-deps.sh
if [[ -x build-release/bin/ORV ]]; then
  echo "run.sh: building what changed since the last build..."
else
  echo "run.sh: building Verlane for the first time into build-release/: about 10-15 minutes on a" \
    "2-core machine, much less on later runs (the compiler cache keeps what was built)..."
fi
start=$SECONDS
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --target ORV orvhelper
echo "run.sh: built in $((SECONDS - start)) s; starting Verlane"
exec ./build-release/bin/ORV "$@"
