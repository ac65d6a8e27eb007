#!/usr/bin/env python3
"""Best-of-N wall times and peak memory of whole processes, output to /dev/null.

  time_binary.py VOKABEL VOK_BENCH FILE...

For each file: wc -l; the program started with the file and left at once ("Q", nothing to
save), i.e. loading with FirstAdd; vok_bench floor, which only reads the lines and makes the
three heap blocks of each entry (the least any loader of this record must do); vok_bench
merge, i.e. loading and then merging the same file with AddDatensatz. Peak memory is the maximum resident set size that GNU time reports
(a child's own figure from wait4 would include the Python process it was forked from).
"""
import os
import subprocess
import sys
import time

RUNS = 10


def run(cmd, stdin_bytes=b""):
    best = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(cmd, input=stdin_bytes, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - start)
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, input=stdin_bytes,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    peak = int(out.stderr.decode().split()[-1])
    return best * 1000, peak


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    vokabel, bench, files = argv[1], argv[2], argv[3:]
    print(f"{'file':<18} {'bytes':>9} {'records':>7} {'wc -l':>7} {'floor':>7} {'load':>7}"
          f" {'x wc':>5} {'merge':>7} {'peak load':>10} {'peak merge':>10} {'x file':>6}")
    for f in files:
        size = os.path.getsize(f)
        with open(f, "rb") as fh:
            records = fh.read().count(b"\n") - 1
        wc, _ = run(["wc", "-l", f])
        floor, _ = run([bench, "floor", f])
        load, peak_load = run([vokabel, f], b"Q")
        merge, peak_merge = run([bench, "merge", f])
        peak = max(peak_load, peak_merge)
        print(f"{os.path.basename(f):<18} {size:>9} {records:>7} {wc:>5.1f}ms {floor:>5.1f}ms"
              f" {load:>5.1f}ms {load / wc:>5.1f} {merge:>5.1f}ms {peak_load:>6} KiB"
              f" {peak_merge:>6} KiB {peak * 1024 / size:>6.2f}")


if __name__ == "__main__":
    main(sys.argv)
