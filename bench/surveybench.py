# SPDX-License-Identifier: MIT
"""Times saved surveys, the Python module and Dask on a corpus, against kazoemi-cli.

Usage: /usr/bin/python3 bench/surveybench.py KAZOEMI_CLI PYTHON_DIR LIST RUNS JOBS
  KAZOEMI_CLI  the built kazoemi-cli
  PYTHON_DIR   the build's python/ folder (the kazoemi package)
  LIST         the corpus's paths, one per line
  RUNS         timed runs of each (the median is printed)
  JOBS         jobs of kazoemi-cli and of kazoemi.survey, and Dask worker processes

Measured, each against the plain run of kazoemi-cli --jobs JOBS (wall time, process start
included for the CLI, in-process for Python):
  - kazoemi-cli --save (the whole run) and kazoemi-cli merge of the two halves' surveys;
  - kazoemi.survey(paths, jobs=JOBS);
  - kazoemi.dask.survey(paths) on a LocalCluster of JOBS single-threaded worker processes, started
    before the clock (a cluster is started once and used for many surveys).
Nothing passes or fails; the targets are printed beside the figures.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    cli, python_dir, list_path, runs, jobs = sys.argv[1:6]
    runs, jobs = int(runs), int(jobs)
    sys.path.insert(0, python_dir)
    import kazoemi
    import kazoemi.dask
    from distributed import Client, LocalCluster

    paths = [line.rstrip("\n") for line in open(list_path) if line.strip()]
    half = len(paths) // 2
    work = tempfile.mkdtemp(prefix="kazoemi-surveybench-")
    lists = {}
    for name, part in (("all", paths), ("first", paths[:half]), ("second", paths[half:])):
        lists[name] = os.path.join(work, name + ".list")
        with open(lists[name], "w") as f:
            f.write("\n".join(part) + "\n")

    def run_cli(*args):
        start = time.perf_counter()
        subprocess.run([cli, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return (time.perf_counter() - start) * 1000

    def timed(f):
        start = time.perf_counter()
        f()
        return (time.perf_counter() - start) * 1000

    for part in ("first", "second"):
        run_cli("--jobs", str(jobs), "--files-from", lists[part], "--save", os.path.join(work, part + ".kzs"))
    first, second = os.path.join(work, "first.kzs"), os.path.join(work, "second.kzs")
    saved = os.path.join(work, "all.kzs")

    times = {k: [] for k in ("cli", "save", "merge", "mergesave", "python", "dask")}
    with LocalCluster(n_workers=jobs, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        kazoemi.dask.survey(paths, client=client)  # the workers import the module once
        for _ in range(runs):
            times["cli"].append(run_cli("--jobs", str(jobs), "--files-from", lists["all"]))
            times["save"].append(run_cli("--jobs", str(jobs), "--files-from", lists["all"], "--save", saved))
            times["merge"].append(run_cli("merge", first, second))
            times["mergesave"].append(run_cli("merge", first, second, "--save", saved))
            times["python"].append(timed(lambda: kazoemi.survey(paths, jobs=jobs)))
            times["dask"].append(timed(lambda: kazoemi.dask.survey(paths, client=client)))
        same = kazoemi.dask.survey(paths, client=client).report() == kazoemi.survey(paths, jobs=jobs).report()

    t = {k: statistics.median(v) for k, v in times.items()}
    size = os.path.getsize(saved)
    print()
    print(f"Saved surveys, Python and Dask: {len(paths):,} files, {jobs} jobs / workers, median of {runs} runs")
    print(f"  {'':46}{'ms':>8}")
    print(f"  {'kazoemi-cli --jobs ' + str(jobs):46}{t['cli']:8.0f}")
    print(f"  {'kazoemi-cli --jobs ' + str(jobs) + ' --save':46}{t['save']:8.0f}   "
          f"save {t['save'] - t['cli']:.0f} ms, {size / 2**20:.1f} MiB (target: under 1 s)")
    print(f"  {'kazoemi-cli merge (two halves) > /dev/null':46}{t['merge']:8.0f}   (target: under 1 s)")
    print(f"  {'kazoemi-cli merge (two halves) --save':46}{t['mergesave']:8.0f}")
    print(f"  {'kazoemi.survey(paths, jobs=' + str(jobs) + ')':46}{t['python']:8.0f}   "
          f"{t['python'] / t['cli']:.2f} x the CLI (target: at most 1.10)")
    print(f"  {'kazoemi.dask.survey, LocalCluster ' + str(jobs) + ' workers':46}{t['dask']:8.0f}   "
          f"{t['dask'] / t['cli']:.2f} x the CLI (target: at most 1.50); "
          f"report {'identical' if same else 'DIFFERENT'}")


if __name__ == "__main__":
    main()
