#!/usr/bin/env python3
"""Times the program against its references, each pair in the same run, as ratios.

  ratios.py BUILD_DIR DATA_DIR [ROW...]     (the rows named, e.g. merge; all by default)

For each vocabulary file DATA_DIR/N-ORDER.vok (N entries, ORDER sorted or shuffled), whole
processes, best of a few runs, keys on standard input, screen output to /dev/null:

  load     "vokabel FILE" left at once with "E", against "wc -l FILE" (the medians of rounds
           that time both)
  save     the save part ("H" then "E", minus "E"), against "cp FILE" (the save syncs)
  merge    the merge part of "J" with the file itself (minus the load), against the load
  search   a search by example that matches nothing ("*qqxq*"): the whole run against
           "grep qqxq FILE > OUT", and the search part alone: a run with SEARCHES such
           searches minus the load (timed in the same rounds), divided by SEARCHES
  report   the report of every entry ("I", "I", lesson "*"), its part against the save part
           (the load, the save and the report timed in the same rounds, each run after a sync)
  pty      the load in a pseudo-terminal of 80 x 25, against the same load to /dev/null
  memory   peak resident set size of the load, against the file's size

and vokabel-tool import of the dictionary's TSV files (DATA_DIR/*.tsv), in seconds.
Prints one Markdown table per row (bench/README.md gathers them into one table).
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import termios
import fcntl
import struct

RUNS_SMALL = 7
RUNS_LARGE = 3
# The search part is a few tens of milliseconds on top of a load of hundreds: it is taken
# from runs that search SEARCHES times (each search walks the whole list again), divided by
# SEARCHES, with the load timed in the same rounds, at least RUNS_PART times each. The
# report part and the save part it is compared with come from rounds of their own too, and
# so do the save part against `cp`+sync and the load in a pseudo-terminal against the load.
SEARCHES = 8
RUNS_PART = 7
# The load row: the medians of the load and of `wc -l`, timed one after the other in each of
# at least LOAD_ROUNDS rounds.
LOAD_ROUNDS = 11


def runs_for(size):
    return RUNS_SMALL if size < 1_000_000 else RUNS_LARGE


def timed(cmd, keys=b"", runs=3, before=None):
    best = float("inf")
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        subprocess.run(cmd, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - start)
    return best


def timed_rounds(jobs, runs, settle=False):
    """Best wall time of each (cmd, keys) in jobs, run one after the other in each round, so
    that a slow phase of the machine hits all of them alike. settle: every run starts with
    nothing left to write back (os.sync(), not timed), so that one run's files being written
    out do not slow the next."""
    best = [float("inf")] * len(jobs)
    for _ in range(runs):
        for i, (cmd, keys) in enumerate(jobs):
            if settle:
                os.sync()
            start = time.perf_counter()
            subprocess.run(cmd, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            best[i] = min(best[i], time.perf_counter() - start)
    return best


def median_rounds(jobs, runs):
    """Median wall time of each (cmd, keys) in jobs, run one after the other in each round."""
    times = [[] for _ in jobs]
    for _ in range(runs):
        for i, (cmd, keys) in enumerate(jobs):
            start = time.perf_counter()
            subprocess.run(cmd, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            times[i].append(time.perf_counter() - start)
    return [sorted(t)[len(t) // 2] for t in times]


def search_keys(searches):
    """"C", then searches for "*qqxq*" as word 1 (Return for a new search after each "not
    found"), then Escape."""
    one = b"*qqxq*\r\r\r\r\r\r\r"
    return b"C" + one + (b"\r" + one) * (searches - 1) + b"\033E"


def timed_shell(script, runs=3):
    return timed(["bash", "-c", script], runs=runs)


def peak_kib(cmd, keys):
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, input=keys, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True)
    return int(out.stderr.decode().split()[-1])


# The last line of the main menu: once it is on the screen, the program waits for a key.
MENU_PROMPT = b"Wahl : "


def in_pty(cmd, runs):
    """Best wall time of cmd in a pseudo-terminal of 80 x 25; "E" is typed as soon as the
    main menu has been drawn (or, should it never show, after a second of silence)."""
    best = float("inf")
    env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
    for _ in range(runs):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        start = time.perf_counter()
        p = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        seen = b""
        typed = False
        while True:
            r, _, _ = select.select([master], [], [], 1.0)
            if r:
                try:
                    got = os.read(master, 1 << 16)
                except OSError:
                    break
                if not got:
                    break
                if not typed:
                    seen = seen[-len(MENU_PROMPT):] + got
                    if MENU_PROMPT in seen:
                        os.write(master, b"E")
                        typed = True
            else:
                if p.poll() is not None:
                    break
                os.write(master, b"E")
                typed = True
        p.wait()
        best = min(best, time.perf_counter() - start)
        os.close(master)
    return best


def pty_rounds(cmd, runs):
    """Best wall times of cmd in a pseudo-terminal and of the same load to /dev/null, one
    after the other in each round."""
    best_pty = best_load = float("inf")
    for _ in range(runs):
        best_load = min(best_load, timed(cmd, b"E", runs=1))
        best_pty = min(best_pty, in_pty(cmd, 1))
    return best_pty, best_load


def measure(build, path, size, rows):
    vokabel = os.path.join(build, "vokabel")
    want = lambda *names: any(n in rows for n in names)
    runs = runs_for(size)
    work = tempfile.mkdtemp(prefix="vokbench-")
    try:
        f = os.path.join(work, "liste.vok")
        shutil.copyfile(path, f)
        size_bytes = os.path.getsize(f)
        res = {}
        wc_m, load_m = median_rounds([(["wc", "-l", f], b""), ([vokabel, f], b"E")], max(runs, LOAD_ROUNDS))
        res["load"] = (load_m / wc_m, f"{load_m*1000:.0f} / {wc_m*1000:.1f} ms")
        # The merge part is taken from the best load, as before.
        load = timed([vokabel, f], b"E", runs)
        if want("merge"):
            merge_whole = timed([vokabel, f], b"J" + path.encode() + b"\rQx", runs)
            merge = merge_whole - load
            res["merge"] = (merge / load, f"{merge*1000:.0f} / {load*1000:.0f} ms")
        if not want("save", "search", "search part", "report", "pty", "memory"):
            return res
        cp, load_s, save_whole = timed_rounds([(["bash", "-c", f"cp {f} {work}/kopie && sync -d {work}/kopie"], b""),
                                               ([vokabel, f], b"E"), ([vokabel, f], b"HE")],
                                              max(runs, RUNS_PART), settle=True)
        save = max(save_whole - load_s, 1e-6)
        res["save"] = (save / cp, f"{save*1000:.0f} / {cp*1000:.0f} ms")
        search_whole = timed([vokabel, f], search_keys(1), runs)
        grep, load_again, searches = timed_rounds([(["bash", "-c", f"grep qqxq {f} > {work}/grep.txt || true"], b""),
                                                   ([vokabel, f], b"E"),
                                                   ([vokabel, f], search_keys(SEARCHES))], max(runs, RUNS_PART))
        search = max((searches - load_again) / SEARCHES, 1e-6)
        res["search"] = (search_whole / grep, f"{search_whole*1000:.0f} / {grep*1000:.1f} ms")
        res["search part"] = (search / grep, f"{search*1000:.1f} / {grep*1000:.1f} ms")
        rep = os.path.join(work, "report.txt")
        load_r, save_r, report_r = timed_rounds([([vokabel, f], b"E"), ([vokabel, f], b"HE"),
                                                 ([vokabel, f], b"II" + rep.encode() + b"\r*\rEE")],
                                                max(runs, RUNS_PART), settle=True)
        report = max(report_r - load_r, 1e-6)
        save_again = max(save_r - load_r, 1e-6)
        res["report"] = (report / save_again, f"{report*1000:.0f} / {save_again*1000:.0f} ms")
        tty, load_p = pty_rounds([vokabel, f], max(runs, RUNS_PART))
        res["pty"] = (tty / load_p, f"{tty*1000:.0f} / {load_p*1000:.0f} ms")
        peak = peak_kib([vokabel, f], b"E")
        res["memory"] = (peak * 1024 / size_bytes, f"{peak/1024:.0f} MiB / {size_bytes/1048576:.1f} MiB")
        return res
    finally:
        shutil.rmtree(work, ignore_errors=True)


ROWS = [
    ("load", "start with the file and leave (\"E\"), against `wc -l`"),
    ("save", "the save part (\"HE\" minus \"E\"), against `cp` and sync"),
    ("merge", "\"J\" of the file into itself, the merge part against the load"),
    ("search", "search by example, no match: the whole run against `grep` to a file"),
    ("search part", "the search part alone, against `grep`"),
    ("report", "report of every entry, against the save part"),
    ("pty", "load in a pseudo-terminal, against the load to /dev/null"),
    ("memory", "peak memory, against the file's size"),
]


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    build, data = argv[1], argv[2]
    rows = argv[3:] or [key for key, _ in ROWS]
    sizes = [("1k", 1000), ("10k", 10000), ("170k", 170000), ("850k", 850000), ("3.4M", 3400000)]
    results = {}
    for label, n in sizes:
        for order in ("sorted", "shuffled"):
            path = os.path.join(data, f"{label}-{order}.vok")
            if os.path.exists(path):
                print(f"measuring {label} {order} ...", file=sys.stderr)
                results[(label, order)] = measure(build, path, n, rows)
    cols = [k for k in [(l, o) for l, _ in sizes for o in ("sorted", "shuffled")] if k in results]
    for key, title in ROWS:
        if key not in rows:
            continue
        print(f"\n### {title}\n")
        print("| entries | " + " | ".join(f"{l} {o}" for l, o in cols) + " |")
        print("|---|" + "---|" * len(cols))
        print("| ratio | " + " | ".join(f"{results[c][key][0]:.2f}x" for c in cols) + " |")
        print("| times | " + " | ".join(results[c][key][1] for c in cols) + " |")

    if argv[3:]:
        return
    tool = os.path.join(build, "vokabel-tool")
    print("\n### vokabel-tool import of the dictionary as TSV\n")
    print("| rows | file | seconds |")
    print("|---|---|---|")
    for name in ("lines.tsv", "subs.tsv"):
        tsv = os.path.join(data, name)
        if not os.path.exists(tsv):
            continue
        with open(tsv, "rb") as fh:
            rows = fh.read().count(b"\n")
        work = tempfile.mkdtemp(prefix="vokimport-")
        out = os.path.join(work, "import.vok")
        t = timed([tool, "import", tsv, "--languages", "Deutsch", "Englisch", "--lossy", "-o", out],
                  runs=3, before=lambda: os.path.exists(out) and os.remove(out))
        shutil.rmtree(work, ignore_errors=True)
        print(f"| {rows} | {name} | {t:.2f} |")


if __name__ == "__main__":
    main(sys.argv)
