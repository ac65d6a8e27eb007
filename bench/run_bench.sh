#!/usr/bin/env bash
# Reproduces the figures in bench/README.md.
#   bench/run_bench.sh [BUILD_DIR]     (default: build-bench beside bench/)
# Needs Debian's trans-de-en (/usr/share/trans/de-en), python3 and Google Benchmark.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
dict=/usr/share/trans/de-en
data=$here/data

[ -r "$dict" ] || { echo "missing $dict: apt-get install trans-de-en" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DVOKABEL_BENCH=ON >/dev/null
cmake --build "$build" --target vokabel vok_bench >/dev/null

mkdir -p "$data"
python3 "$here/make_vok.py" convert "$dict" "$data/de-en-raw.vok"
# In order and without equal words, as the program writes a file: merged into an empty list.
"$build/bench/vok_bench" prepare "$data/de-en-raw.vok" "$data/de-en-all.vok"
for n in 1000 10000; do
  python3 "$here/make_vok.py" subset "$data/de-en-all.vok" "$n" "$data/de-en-$n.vok"
done

echo
echo "== store and file functions (Google Benchmark)"
"$build/bench/vok_bench" --benchmark_min_time=1 2>/dev/null

echo
echo "== real binary against wc -l"
python3 "$here/time_binary.py" "$build/vokabel" "$build/bench/vok_bench" \
  "$data/de-en-1000.vok" "$data/de-en-10000.vok" "$data/de-en-all.vok"
