#!/usr/bin/env python3
"""The replay of a review log of 1,000,000 answers against `wc -l` over the same log.

    bench/replay_ratio.py [BUILD_DIR]     (default: build-bench beside bench/)

Builds schedule_bench and vokabel-tool there, makes bench/data/schedule/ (10,000 entries, a
log of 1,000,000 answers over three years) when missing, and prints, each the best of 7:
`wc -l` over the log (a whole process), the replay in the program's threads and in one
thread (in-process, the file already loaded), and `vokabel-tool stats --schedule` (a whole
process: loading the file, the replay, the output)."""
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-bench")
data = os.path.join(here, "data", "schedule")
vok = os.path.join(data, "10k.vok")
log = vok + ".log"

subprocess.run(["cmake", "-S", root, "-B", build, "-DVOKABEL_BENCH=ON", "-DVOKABEL_TESTS=OFF",
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", build, "-j6", "--target", "schedule_bench", "vokabel-tool"], check=True,
               stdout=subprocess.DEVNULL)
bench = os.path.join(build, "bench", "schedule_bench")
tool = os.path.join(build, "vokabel-tool")
if not os.path.exists(log):
    os.makedirs(data, exist_ok=True)
    subprocess.run([bench, "make", "10000", "1000000", vok], check=True)


def best_process(cmd, runs=7):
    best = float("inf")
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - t)
    return best * 1000


def replay(threads):
    out = subprocess.run([bench, "replay", vok] + ([str(threads)] if threads else []), check=True,
                         capture_output=True, text=True)
    return float(out.stdout)


wc = best_process(["wc", "-l", log])
auto = replay(0)
one = replay(1)
stats = best_process([tool, "stats", vok, "--schedule", "--today-is", "2027-01-01"])
size = os.path.getsize(log) / (1 << 20)
print(f"log: {size:.1f} MiB, 1,000,000 lines")
print(f"wc -l                     {wc:8.1f} ms")
print(f"replay (threads)          {auto:8.1f} ms   {auto / wc:5.2f} x wc -l")
print(f"replay (one thread)       {one:8.1f} ms   {one / wc:5.2f} x wc -l")
print(f"stats --schedule          {stats:8.1f} ms   {stats / wc:5.2f} x wc -l")
