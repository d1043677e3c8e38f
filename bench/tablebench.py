# SPDX-License-Identifier: MIT
"""Times the result table and the report's UTF-8 output.

Usage: /usr/bin/python3 bench/tablebench.py KAZOEMI_CLI PYTHON_DIR RUNS [KANJIDIC]
  KAZOEMI_CLI  the built kazoemi-cli
  PYTHON_DIR   the build's python/ folder (the kazoemi package); "-" leaves Python out
  RUNS         timed runs of each (the median is printed)
  KANJIDIC     the dictionary corpus (default /usr/share/edict/kanjidic, EUC-JP): some 6,500
               distinct characters, so a table of that many rows

Measured:
  - building and exporting the dictionary corpus's table: kazoemi-cli merge of its saved survey
    with --export to a file in each layout, less the same merge showing a one-row table (--show
    tab), so that what is left is the table and its export; CPU time (user + system);
  - Survey.table() on the same survey, in-process, after a first call that plays the survey back;
  - kazoemi-cli over 20,000 generated small files, --encoding utf-8 against --encoding sjis,
    user time: the cost of the report's conversion for a terminal.
Only options every version of kazoemi-cli has are used, so the same command measures a build of
an earlier commit for a before-and-after figure. Nothing passes or fails.
"""

import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ITEMS = "no,rank,char,count,freq,sjis,jis,cum,docs,unicode,kuten"


def child_times(args, runs):
    """Median user and user + system seconds of `runs` runs of `args`."""
    users, totals = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        user = after.ru_utime - before.ru_utime
        users.append(user)
        totals.append(user + after.ru_stime - before.ru_stime)
    return statistics.median(users), statistics.median(totals)


def small_files(folder, count):
    random.seed(20000)
    kana = [chr(c) for c in range(0x3041, 0x3094)]
    pool = kana + list("日本語文章漢字学校先生時間今年世界国民社会経済政治問題関係") + list("abc 、。\n")
    paths = []
    for i in range(count):
        text = "".join(random.choice(pool) for _ in range(random.randint(50, 400)))
        path = os.path.join(folder, f"f{i:05d}.txt")
        with open(path, "wb") as f:
            f.write(text.encode("cp932"))
        paths.append(path)
    return paths


def main():
    cli, python_dir, runs = sys.argv[1:4]
    runs = int(runs)
    dictionary = sys.argv[4] if len(sys.argv) > 4 else "/usr/share/edict/kanjidic"
    work = tempfile.mkdtemp(prefix="kazoemi-tablebench-")
    env = dict(os.environ, SOURCE_DATE_EPOCH="922957500")

    saved = os.path.join(work, "dictionary.kzs")
    subprocess.run([cli, "--input-encoding", "euc-jp", "--save", saved, dictionary], stdout=subprocess.DEVNULL,
                   check=True, env=env)
    rows = subprocess.run([cli, "merge", saved, "--export", "-", "--format", "tab", "--no-header"],
                          capture_output=True, check=True, env=env).stdout.count(b"\n")

    print()
    print(f"The table of the dictionary corpus ({rows:,} rows), median of {runs} runs")
    _, base = child_times([cli, "merge", saved, "--show", "tab"], runs)
    # A file of its own: devices are refused as export targets, and a refused export times nothing.
    exported = os.path.join(work, "exported")
    for layout in ("aligned", "comma", "json"):
        _, total = child_times([cli, "merge", saved, "--export", exported, "--format", layout, "--items", ITEMS],
                               runs)
        print(f"  {'build + export, ' + layout + ' (11 items)':46}{(total - base) * 1000:8.1f} ms CPU")

    if python_dir != "-":
        sys.path.insert(0, python_dir)
        import kazoemi

        survey = kazoemi.load(saved)
        survey.table()  # plays the survey back
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            survey.table()
            times.append(time.perf_counter() - start)
        print(f"  {'Survey.table()':46}{statistics.median(times) * 1000:8.1f} ms")

    folder = os.path.join(work, "small")
    os.mkdir(folder)
    paths = small_files(folder, 20000)
    listed = os.path.join(work, "small.list")
    with open(listed, "w") as f:
        f.write("\n".join(paths) + "\n")
    for p in paths:  # warm the page cache
        with open(p, "rb") as f:
            f.read()
    print()
    print(f"kazoemi-cli over 20,000 small files (--jobs 1), user time, median of {runs} runs in turns")
    # In turns, so that a host whose speed drifts from minute to minute slows both alike.
    times = {"sjis": [], "utf-8": []}
    for _ in range(runs):
        for encoding, samples in times.items():
            samples.append(child_times([cli, "--jobs", "1", "--files-from", listed, "--encoding", encoding], 1)[0])
    sjis, utf8 = statistics.median(times["sjis"]), statistics.median(times["utf-8"])
    print(f"  {'--encoding sjis':46}{sjis:8.3f} s")
    print(f"  {'--encoding utf-8':46}{utf8:8.3f} s")
    print(f"  {'utf-8 / sjis':46}{utf8 / sjis:8.2f}   (target <= 1.10)")


if __name__ == "__main__":
    main()
