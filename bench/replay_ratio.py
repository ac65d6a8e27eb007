#!/usr/bin/env python3
"""The replay of a review log of 1,000,000 answers against `wc -l` over the same log.

    bench/replay_ratio.py [BUILD_DIR]     (default: build-bench beside bench/)

Builds schedule_bench and vokabel-tool there, makes bench/data/schedule/ (10,000 entries, a
log of 1,000,000 answers over three years) when missing, and prints, each the best of 7:
whole processes timed one after the other in each of 7 rounds, so that a busy moment of the
machine hits them alike: `wc -l` over the log, `schedule_bench once` (loading the file and
replaying its log once, in the program's threads and in one), and `vokabel-tool stats
--schedule` (loading the file, the replay, the output); then the replay in-process, the file
already loaded, in the program's threads and in one."""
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


def timed_rounds(cmds, rounds=7):
    best = [float("inf")] * len(cmds)
    for _ in range(rounds):
        for i, cmd in enumerate(cmds):
            t = time.perf_counter()
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            best[i] = min(best[i], time.perf_counter() - t)
    return [b * 1000 for b in best]


def replay(threads):
    out = subprocess.run([bench, "replay", vok] + ([str(threads)] if threads else []), check=True,
                         capture_output=True, text=True)
    return float(out.stdout)


wc, once, once_one, stats = timed_rounds([
    ["wc", "-l", log],
    [bench, "once", vok],
    [bench, "once", vok, "1"],
    [tool, "stats", vok, "--schedule", "--today-is", "2027-01-01"],
])
auto = replay(0)
one = replay(1)
size = os.path.getsize(log) / (1 << 20)
print(f"log: {size:.1f} MiB, 1,000,000 lines")
print(f"wc -l                          {wc:8.1f} ms")
print(f"load and replay (threads)      {once:8.1f} ms   {once / wc:5.2f} x wc -l")
print(f"load and replay (one thread)   {once_one:8.1f} ms   {once_one / wc:5.2f} x wc -l")
print(f"stats --schedule               {stats:8.1f} ms   {stats / wc:5.2f} x wc -l")
print(f"replay in-process (threads)    {auto:8.1f} ms   {auto / wc:5.2f} x wc -l")
print(f"replay in-process (one thread) {one:8.1f} ms   {one / wc:5.2f} x wc -l")
