#!/usr/bin/env bash
# The speed of vokabel-tool's dictionary import and look-up (figures in bench/README.md,
# section "vokabel-tool").
#   bench/run_tool_bench.sh [BUILD_DIR]     (default: build-bench beside bench/)
# Uses the same data set as run_bench.sh (bench/data/170k-sorted.vok, made here when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
dict=/usr/share/trans/de-en
data=$here/data
"$root/scripts/setup" bench

[ -r "$dict" ] || { echo "missing $dict: apt-get install trans-de-en" >&2; exit 1; }
# Configured and made as run_bench.sh does, so that either may run first in the same build.
cmake -S "$root" -B "$build" -DVOKABEL_BENCH=ON -DVOKABEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target vokabel-tool vok_bench >/dev/null
if [ ! -f "$data/170k-sorted.vok" ]; then
  mkdir -p "$data"
  python3 "$here/make_vok.py" convert "$dict" "$data/raw.vok"
  "$build/bench/vok_bench" prepare "$data/raw.vok" "$data/170k-sorted.vok"
  rm -f "$data/raw.vok"
fi
python3 "$here/tool_bench.py" "$build/vokabel-tool" "$dict" "$data/170k-sorted.vok"
# The look-up index on the 3.4M files of run_bench.sh, against sdcv (stardict-tools converts
# the file for it) and grep.
if [ -f "$data/3.4M-sorted.vok" ]; then
  command -v sdcv >/dev/null && [ -x /usr/lib/stardict-tools/tabfile ] ||
    echo "sdcv or stardict-tools missing (apt-get install sdcv stardict-tools): no sdcv figures" >&2
  python3 "$here/lookup_bench.py" "$build/vokabel-tool" "$data/3.4M-sorted.vok" "$data/3.4M-shuffled.vok"
else
  echo "no $data/3.4M-sorted.vok: run bench/run_bench.sh first for the look-up index figures" >&2
fi
