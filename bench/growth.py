#!/usr/bin/env python3
"""How the store's operations grow with the size of the list and of the input: each case timed
at 12.5k, 25k, 50k, ... entries up to the whole 3.4M file, the exponent fitted by least squares
on log time over log size (1 is linear; n log n over this range fits as about 1.07).

  growth.py BUILD [OLD_BUILD] [--data DIR] [--upto N] [--budget SECONDS] [--cases a,b,...]

BUILD (and OLD_BUILD, a build of an earlier commit to compare with) hold vokabel,
vokabel-tool and bench/vok_bench (cmake -DVOKABEL_BENCH=ON). The files of the sizes are made
in DIR (default bench/data/growth/) from bench/data/3.4M-sorted.vok (run_bench.sh makes it;
170k-sorted.vok does for sizes up to 170k): evenly spaced records of it, in its order and
shuffled, and numbered words ("Wort1" ... "WortN": equal under vergleiche, not the same
word). A build stops a case after the first size that took longer than the budget (default
30 s), so the quadratic ways of an old build are timed only while they are short.

Cases (whole processes, best of 3; output to /dev/null):
  import-numbered   vokabel-tool import of N rows of numbered words in random order (TSV)
  check-numbered    vokabel-tool check of the N numbered words (a file in the program's order)
  merge-numbered    "J" of the numbered file into itself (every record merges), minus the load
  merge-self        "J" of the sorted file into itself (every record merges), minus the load
  merge-foreign     "J" of the shuffled file into the sorted list (every record merges, in
                    another order), minus the load of the sorted file
  changes           vok_bench changes: N/4 changes (C, U) of random entries of the sorted file,
                    as it times them (without the load)
  changes-numbered  the same in the numbered file
"""
import math
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [12500 * 2 ** k for k in range(8)] + [3490252]
CASES = ["import-numbered", "check-numbered", "merge-numbered", "merge-self", "merge-foreign", "changes",
         "changes-numbered"]
HEADER = b"Deutsch Englisch \r\n"


def label(n):
    return f"{n / 1e6:.3g}M" if n >= 1000000 else f"{n / 1000:g}k"


def records(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    return lines[0], [z for z in lines[1:] if z]


class Data:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self._source = None

    def source(self):
        if self._source is None:
            for name in ("3.4M-sorted.vok", "170k-sorted.vok"):
                path = os.path.join(HERE, "data", name)
                if os.path.exists(path):
                    self._source = records(path)
                    break
            else:
                sys.exit("no bench/data/3.4M-sorted.vok: run bench/run_bench.sh first")
        return self._source

    def path(self, name):
        return os.path.join(self.folder, name)

    def sorted(self, n):
        p = self.path(f"sorted-{n}.vok")
        if not os.path.exists(p):
            head, recs = self.source()
            if n > len(recs):
                return None
            step = len(recs) / n
            pick = [recs[int(i * step)] for i in range(n)]
            with open(p, "wb") as f:
                f.write(head + b"\r\n" + b"".join(z + b"\r\n" for z in pick))
        return p

    def shuffled(self, n):
        p = self.path(f"shuffled-{n}.vok")
        if not os.path.exists(p):
            src = self.sorted(n)
            if not src:
                return None
            head, recs = records(src)
            random.Random(1).shuffle(recs)
            with open(p, "wb") as f:
                f.write(head + b"\r\n" + b"".join(z + b"\r\n" for z in recs))
        return p

    def numbered(self, n):
        """The numbered words in the order an import of the rows gives (they keep the order
        of the rows), as the program saves them."""
        p = self.path(f"numbered-{n}.vok")
        if not os.path.exists(p):
            with open(p, "wb") as f:
                f.write(HEADER)
                for k in self.order(n):
                    f.write(b"Wort%d|-|m%d|-|-|-| 0 0 -1 \r\n" % (k, k))
        return p

    def numbered_rows(self, n):
        p = self.path(f"numbered-{n}.tsv")
        if not os.path.exists(p):
            with open(p, "wb") as f:
                f.write(b"word1\tarticle1\tmeanings\tarticle2\ttopic\tclass\tasked\twrong\tlast_wrong\n")
                for k in self.order(n):
                    f.write(b"Wort%d\t-\tm%d\t-\t-\t-\t0\t0\t-1\n" % (k, k))
        return p

    @staticmethod
    def order(n):
        ks = list(range(1, n + 1))
        random.Random(2).shuffle(ks)
        return ks


def run(cmd, keys=b""):
    start = time.perf_counter()
    subprocess.run(cmd, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   env=dict(os.environ, TERM="dumb"))
    return time.perf_counter() - start


def best(fn, n):
    return min(fn() for _ in range(3))


def case_time(case, build, data, n, tmp):
    vokabel = os.path.join(build, "vokabel")
    tool = os.path.join(build, "vokabel-tool")
    bench = os.path.join(build, "bench", "vok_bench")

    def merge_part(listfile, other):
        if not listfile or not other:
            return None
        keys = b"J" + os.path.abspath(other).encode() + b"\rQx"
        whole = best(lambda: run([vokabel, listfile], keys), n)
        load = best(lambda: run([vokabel, listfile], b"E"), n)
        return max(whole - load, 1e-4)

    if case == "import-numbered":
        rows = data.numbered_rows(n)
        out = os.path.join(tmp, "import.vok")

        def once():
            if os.path.exists(out):
                os.remove(out)
            return run([tool, "import", rows, "--format", "tsv", "--languages", "Deutsch", "Englisch", "-o", out])
        return best(once, n)
    if case == "check-numbered":
        f = data.numbered(n)

        def once():
            start = time.perf_counter()
            subprocess.run([tool, "check", f], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.perf_counter() - start
        return best(once, n)
    if case == "merge-numbered":
        f = data.numbered(n)
        return merge_part(f, f)
    if case == "merge-self":
        f = data.sorted(n)
        return merge_part(f, f)
    if case == "merge-foreign":
        return merge_part(data.sorted(n), data.shuffled(n))
    if case in ("changes", "changes-numbered"):
        f = data.sorted(n) if case == "changes" else data.numbered(n)
        if not f:
            return None
        def once():
            r = subprocess.run([bench, "changes", f, str(max(1, n // 4))], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, check=True)
            line = [x for x in r.stderr.decode(errors="replace").splitlines() if x.startswith("changes:")][-1]
            return float(line.split(" in ")[1].split(" ms")[0]) / 1000  # its own time, without the load
        return best(once, n)
    raise SystemExit(f"unknown case {case}")


def fit(points):
    """The exponent b of t = a n^b, by least squares on the logs."""
    pts = [(math.log(n), math.log(t)) for n, t in points if t and t > 0]
    if len(pts) < 2:
        return None
    mx = sum(x for x, _ in pts) / len(pts)
    my = sum(y for _, y in pts) / len(pts)
    sxx = sum((x - mx) ** 2 for x, _ in pts)
    return sum((x - mx) * (y - my) for x, y in pts) / sxx if sxx else None


def main(argv):
    args = argv[1:]
    opts = {"--data": os.path.join(HERE, "data", "growth"), "--upto": str(SIZES[-1]), "--budget": "30",
            "--cases": ",".join(CASES)}
    builds = []
    while args:
        a = args.pop(0)
        if a in opts:
            opts[a] = args.pop(0)
        elif a.startswith("-"):
            sys.exit(__doc__)
        else:
            builds.append(a)
    if not builds or len(builds) > 2:
        sys.exit(__doc__)
    data = Data(opts["--data"])
    sizes = [n for n in SIZES if n <= int(opts["--upto"])]
    budget = float(opts["--budget"])
    tmp = data.path("tmp")
    os.makedirs(tmp, exist_ok=True)
    names = ["new", "old"][: len(builds)] if len(builds) == 2 else ["time"]
    print("| case | build | " + " | ".join(label(n) for n in sizes) + " | exponent |")
    print("|---|---|" + "---|" * len(sizes) + "---|")
    for case in opts["--cases"].split(","):
        for build, name in zip(builds, names):
            points = []
            cells = []
            over = False
            for n in sizes:
                t = None if over else case_time(case, build, data, n, tmp)
                if t is not None:
                    points.append((n, t))
                    over = t > budget
                cells.append("" if t is None else (f"{t * 1000:.0f} ms" if t < 10 else f"{t:.1f} s"))
            b = fit(points)
            print(f"| {case} | {name} | " + " | ".join(cells) + f" | {'' if b is None else f'{b:.2f}'} |",
                  flush=True)


if __name__ == "__main__":
    main(sys.argv)
