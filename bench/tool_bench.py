#!/usr/bin/env python3
"""Speed of vokabel-tool on the dictionary: the import of the whole trans-de-en file, and
look-ups against grep over the same vocabulary file.

  tool_bench.py VOKABEL_TOOL DICT VOK_FILE

Best of 10 wall times of whole processes. Output goes into a pipe that is read to the end
(grep stops at its first match when it sees /dev/null, so that would time nothing). Each
look-up is set against the grep that finds the same lines as nearly as a regular expression
can say it.
"""
import os
import subprocess
import sys
import tempfile
import time

RUNS = 10


def best(cmd, runs=RUNS):
    t = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        t = min(t, time.perf_counter() - start)
        if r.returncode not in (0, 1):
            sys.exit(f"{cmd}: exit status {r.returncode}\n{r.stderr.decode()}")
    return t * 1000, r


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    tool, dictionary, vok = argv[1:]
    print("== import of the whole dictionary (best of 3)")
    with tempfile.TemporaryDirectory() as d:
        for name, extra in (("German as language 1", []), ("English as language 1 (--swap)", ["--swap"])):
            out = os.path.join(d, "out.vok")
            ms = float("inf")
            for _ in range(3):
                if os.path.exists(out):
                    os.remove(out)
                start = time.perf_counter()
                r = subprocess.run([tool, "import", "--format", "ding", *extra, dictionary, "-o", out],
                                   stderr=subprocess.PIPE, check=True)
                ms = min(ms, (time.perf_counter() - start) * 1000)
            print(f"{name:<32} {ms:7.0f} ms   {r.stderr.decode().strip()}")

    print()
    print(f"== look-up in {os.path.basename(vok)} against grep (best of {RUNS})")
    print(f"{'look-up':<24} {'found':>6} {'lookup':>9} {'grep':>9} {'x grep':>7}   grep pattern")
    cases = [
        (["Haus"], ["-i", "^haus|"]),
        (["H?us"], ["-i", "^h.us|"]),
        (["#aus"], ["-i", "^[a-z]aus|"]),
        (["*ung"], ["^[^|]\\+ung"]),
        (["--in", "2", "house"], ["-i", "-E", "^[^|]*\\|[^|]*\\|([^|]*,)?house[,|]"]),
        (["--in", "2", "*house*"], ["-E", "^[^|]*\\|[^|]*\\|[^|]*house"]),
    ]
    for look, grep in cases:
        lt, r = best([tool, "lookup", vok, *look])
        gt, _ = best(["grep", "-a", *grep, vok])
        found = r.stdout.count(b"\n")
        print(f"{' '.join(look):<24} {found:>6} {lt:7.1f}ms {gt:7.1f}ms {lt / gt:7.2f}   {' '.join(grep)}")


if __name__ == "__main__":
    main(sys.argv)
