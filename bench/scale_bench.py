#!/usr/bin/env python3
"""How vokabel-tool's export, import and check grow and what they hold, against references
timed in the same rounds.

  scale_bench.py export VOKABEL_TOOL FILE...      export against iconv | tr over the same file
  scale_bench.py memory VOKABEL_TOOL VOKABEL FILE...
                                                  peak memory of import and check against the
                                                  program loading the same vocabulary file

Times are medians over rounds (7, 3 for files over 100 MiB) of whole processes whose output
goes to /dev/null; in each round the command and its reference run one after the other, so
that a slow moment of the machine hits both alike. Peak memory is GNU time's maximum
resident set size.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, shell=False):
    start = time.perf_counter()
    subprocess.run(cmd, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def rounds_for(path):
    return 3 if os.path.getsize(path) > 100 << 20 else 7


def export(tool, files):
    print(f"{'file':<22} {'format':<6} {'export ms':>10} {'iconv|tr ms':>12} {'ratio':>6}")
    for path in files:
        for fmt in ("tsv", "csv"):
            ours, ref = [], []
            for _ in range(rounds_for(path)):
                ours.append(timed([tool, "export", path, "--format", fmt]))
                ref.append(timed(f"iconv -f CP437 -t UTF-8 '{path}' | tr '|' '\\t'", shell=True))
            a, b = statistics.median(ours), statistics.median(ref)
            print(f"{os.path.basename(path):<22} {fmt:<6} {a * 1000:10.0f} {b * 1000:12.0f} {a / b:6.2f}")


def peak_kib(cmd, stdin=None):
    r = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, check=False)
    return int(r.stderr.decode().strip().splitlines()[-1])


def memory(tool, program, files):
    print(f"{'file':<22} {'case':<24} {'peak MiB':>9} {'load MiB':>9} {'ratio':>6}")
    env_keys = "E"
    for path in files:
        with tempfile.TemporaryDirectory() as d:
            tsv = os.path.join(d, "rows.tsv")
            with open(tsv, "wb") as out:
                subprocess.run([tool, "export", path], stdout=out, check=True)
            csv = os.path.join(d, "rows.csv")
            with open(csv, "wb") as out:
                subprocess.run([tool, "export", path, "--format", "csv"], stdout=out, check=True)
            for name, rows, fmt in (("import tsv", tsv, "tsv"), ("import csv", csv, "csv")):
                vok = os.path.join(d, "out.vok")
                if os.path.exists(vok):
                    os.remove(vok)
                peak = peak_kib([tool, "import", "--format", fmt, rows, "--languages", "Deutsch", "Englisch", "-o", vok])
                load = load_peak(program, vok, env_keys)
                print(f"{os.path.basename(path):<22} {name:<24} {peak / 1024:9.0f} {load / 1024:9.0f} {peak / load:6.2f}")
            peak = peak_kib([tool, "check", path])
            load = load_peak(program, path, env_keys)
            print(f"{os.path.basename(path):<22} {'check':<24} {peak / 1024:9.0f} {load / 1024:9.0f} {peak / load:6.2f}")


def load_peak(program, vok, keys):
    with tempfile.TemporaryFile() as k:
        k.write(keys.encode())
        k.seek(0)
        env = dict(os.environ, TERM="dumb")
        r = subprocess.run(["/usr/bin/time", "-f", "%M", program, vok], stdin=k, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, env=env, check=False)
        return int(r.stderr.decode().strip().splitlines()[-1])


def main(argv):
    if len(argv) >= 3 and argv[1] == "export":
        export(argv[2], argv[3:])
    elif len(argv) >= 4 and argv[1] == "memory":
        memory(argv[2], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
