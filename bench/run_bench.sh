#!/usr/bin/env bash
# Reproduces the figures in bench/README.md.
#   bench/run_bench.sh [BUILD_DIR]     (default: build-bench beside bench/)
# Needs Debian's trans-de-en (/usr/share/trans/de-en), python3, GNU time and Google Benchmark
# (for the vok_bench helper that puts the data in the program's order).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
dict=/usr/share/trans/de-en
data=$here/data
"$root/scripts/setup" bench

[ -r "$dict" ] || { echo "missing $dict: apt-get install trans-de-en" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: apt-get install time" >&2; exit 1; }
cmake -S "$root" -B "$build" -DVOKABEL_BENCH=ON -DVOKABEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target vokabel vokabel-tool vok_bench >/dev/null

mkdir -p "$data"
mk() { python3 "$here/make_vok.py" "$@"; }
mk convert "$dict" "$data/raw.vok"
# In the program's order and without equal words, as it writes a file: merged into an empty
# list. The larger ones are 5 and 20 copies with the words suffixed, so they stay distinct.
"$build/bench/vok_bench" prepare "$data/raw.vok" "$data/170k-sorted.vok"
mk subset "$data/170k-sorted.vok" 1000 "$data/1k-sorted.vok"
mk subset "$data/170k-sorted.vok" 10000 "$data/10k-sorted.vok"
for n in 5:850k 20:3.4M; do
  mk copies "$data/170k-sorted.vok" "${n%%:*}" "$data/copies.vok"
  "$build/bench/vok_bench" prepare "$data/copies.vok" "$data/${n##*:}-sorted.vok"
done
rm -f "$data/copies.vok" "$data/raw.vok"
for size in 1k 10k 170k 850k 3.4M; do
  mk shuffle "$data/$size-sorted.vok" "$data/$size-shuffled.vok"
done
mk tsv "$dict" "$data/lines.tsv" "$data/subs.tsv"

python3 "$here/ratios.py" "$build" "$data"
