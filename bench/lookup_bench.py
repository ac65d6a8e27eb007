#!/usr/bin/env python3
"""Speed of vokabel-tool lookup through its index, against sdcv on its own index of the same
entries (the file converted with stardict-tools' tabfile) and against grep over the file.

  lookup_bench.py VOKABEL_TOOL VOK_FILE...

For each file: the first look-up (which builds the index), then one word from the second
look-up on (best of 20 whole processes) beside sdcv for the same word, patterns with and
without a fixed beginning, a pattern that fits nothing beside grep, and the scan without an
index (a cache folder that cannot be made) for the same patterns. Output goes into a pipe
that is read to the end.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

RUNS = 20
TABFILE = "/usr/lib/stardict-tools/tabfile"


def best(cmd, env=None, runs=RUNS, before=None):
    t = float("inf")
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        t = min(t, time.perf_counter() - start)
        if r.returncode not in (0, 1):
            sys.exit(f"{cmd}: exit status {r.returncode}\n{r.stderr.decode()}")
    return t * 1000, r


def stardict_of(vok, d):
    """The entries of vok as a StarDict dictionary made by tabfile: word, tab, the rest."""
    tab = os.path.join(d, "vok.txt")
    with open(vok, "rb") as f, open(tab, "w", encoding="utf-8") as out:
        f.readline()
        for line in f:
            t = line.decode("cp437").rstrip("\r\n").split("|")
            if len(t) < 7 or not t[0].strip():
                continue
            out.write(t[0].strip().replace("\t", " ") + "\t" + " ".join((t[1], t[2], t[5], t[4])).replace("\\", "/") + "\n")
    subprocess.run([TABFILE, tab], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    os.remove(tab)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    tool, files = argv[1], argv[2:]
    have_sdcv = shutil.which("sdcv") and os.path.exists(TABFILE)
    for vok in files:
        with tempfile.TemporaryDirectory() as d:
            cache = os.path.join(d, "cache")
            no_cache = os.path.join(d, "no-cache")
            open(no_cache, "w").close()
            env = dict(os.environ, XDG_CACHE_HOME=cache)
            scan_env = dict(os.environ, XDG_CACHE_HOME=no_cache)
            print(f"== {os.path.basename(vok)} ({os.path.getsize(vok) / 2**20:.0f} MiB)")

            def drop_index():
                shutil.rmtree(cache, ignore_errors=True)

            first, _ = best([tool, "lookup", vok, "Haus"], env=env, runs=3, before=drop_index)
            best([tool, "lookup", vok, "Haus"], env=env, runs=1)
            size = sum(os.path.getsize(os.path.join(cache, "vokabel", n)) for n in os.listdir(os.path.join(cache, "vokabel")))
            print(f"first look-up (builds the index) {first:8.0f} ms   index {size / 2**20:.0f} MiB")

            sd = None
            if have_sdcv:
                stardict_of(vok, d)
                sd = ["sdcv", "-n", "-e", "--data-dir", d]
                best(sd + ["Haus"], env=env, runs=1)  # sdcv's own cache of its index
            print(f"{'look-up':<22} {'found':>7} {'index':>9} {'scan':>9} {'other':>9} {'x other':>8}   other")
            cases = [
                (["Haus"], sd + ["Haus"] if sd else None, "sdcv -e Haus"),
                # Near spellings beside sdcv's own fuzzy look-up.
                (["Maedchen"], [x for x in sd if x != "-e"] + ["Maedchen"] if sd else None, "sdcv Maedchen"),
                (["Haus*"], None, ""),
                (["H?us"], None, ""),
                (["*ung"], None, ""),
                (["*qqxq*"], ["grep", "-a", "-c", "qqxq", vok], "grep -c qqxq"),
                (["qq?xq"], ["grep", "-a", "-c", "qqxq", vok], "grep -c qqxq"),
                # Meanings are always looked up in the file.
                (["--in", "2", "house"], None, ""),
                (["--in", "2", "qqxq"], ["grep", "-a", "-c", "qqxq", vok], "grep -c qqxq"),
                (["--in", "2", "*qqxq*"], ["grep", "-a", "-c", "qqxq", vok], "grep -c qqxq"),
            ]
            for look, other, name in cases:
                it, r = best([tool, "lookup", vok, *look], env=env)
                st, _ = best([tool, "lookup", vok, *look], env=scan_env, runs=3)
                found = r.stdout.count(b"\n")
                line = f"{' '.join(look):<22} {found:>7} {it:7.1f}ms {st:7.1f}ms"
                if other:
                    ot, _ = best(other, env=env)
                    line += f" {ot:7.1f}ms {it / ot:8.2f}   {name}"
                print(line)
            print()


if __name__ == "__main__":
    main(sys.argv)
