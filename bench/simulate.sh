#!/usr/bin/env bash
# A year with a simulated learner, scheduled by FSRS (as vokabel-tool learn does it), by a
# five-box Leitner schedule and by the "difficult" selection (figures in bench/README.md).
#   bench/simulate.sh [BUILD_DIR]     (default: build-bench beside bench/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DVOKABEL_BENCH=ON -DVOKABEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target simulate >/dev/null
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build/bench/simulate" "$folder"
