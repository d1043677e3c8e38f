# SPDX-License-Identifier: MIT
"""Surveys of a corpus on a Dask cluster, equal to kazoemi.survey of the same paths.

    >>> import kazoemi.dask
    >>> s = kazoemi.dask.survey(paths, encoding="auto")                  # a LocalCluster for the call
    >>> s = kazoemi.dask.survey(paths, client=Client("tcp://sched:8786"))  # a cluster of yours

The paths are cut into ordered partitions; each is surveyed on a worker, which reads its files
where it runs (every worker must see the paths), and the partial surveys are merged in a tree, in
path order, on the workers. Dask retries a task whose worker died; a partition that still fails
raises its error here, and nothing is merged without it. A scheduler lost on the way (or a
worker lost for good, its tasks cancelled) raises ClusterLostError.
"""

from __future__ import annotations

import asyncio
import concurrent.futures
from typing import Any, Iterable, Optional

import kazoemi
from kazoemi import StrPath, Survey


class ClusterLostError(RuntimeError):
    """The Dask scheduler, or the workers holding the survey's partitions, went away before the
    survey was done; nothing of it is returned."""


def _survey_partition(paths: list[StrPath], encoding: str, jobs: int, ngrams: Optional[int] = None) -> Survey:
    return kazoemi.survey(paths, encoding=encoding, jobs=jobs, ngrams=ngrams)


def _merge_pair(first: Survey, second: Survey) -> Survey:
    return first + second


def survey(paths: Iterable[StrPath], client: Optional[Any] = None, files_per_task: Optional[int] = None,
           encoding: str = "sjis", jobs: int = 1, retries: int = 2, ngrams: Optional[int] = None) -> Survey:
    """Surveys `paths` on Dask workers; the result equals kazoemi.survey(paths, encoding) (report,
    log, table, stats), but for the date in the report heading, which is when it ends (or
    SOURCE_DATE_EPOCH, as kazoemi.survey takes it).

    client: a distributed.Client; without one a LocalCluster (a worker process per core) is
    started for the call and closed after it. files_per_task: paths per partition (by default
    enough for two partitions per worker thread). jobs: files each task reads at once.
    retries: how often Dask runs a failed task again (a worker lost) before the survey fails.
    ngrams: 2 or 3 counts the character n-grams too, on every worker (Survey.ngrams).
    """
    from distributed import Client, LocalCluster

    paths = list(paths)
    if client is None:
        cluster = LocalCluster(  # type: ignore[no-untyped-call]
            threads_per_worker=1, processes=True, dashboard_address=None)
        with cluster, Client(cluster) as local:  # type: ignore[no-untyped-call]
            return survey(paths, local, files_per_task, encoding, jobs, retries, ngrams)

    if files_per_task is None:
        threads = sum(client.nthreads().values()) or 1
        # Two partitions per worker thread: enough to even out uneven files, few enough that the
        # scheduler's work per task stays small beside the files'.
        files_per_task = max(1, -(-len(paths) // (2 * threads)))
    if files_per_task < 1:
        raise ValueError("files_per_task must be at least 1")
    partitions = [paths[i:i + files_per_task] for i in range(0, len(paths), files_per_task)] or [[]]

    # Every partition is a task of its own (pure=False: the same paths may hold other files by
    # the next call), then merged pairwise, neighbours with neighbours, so the order holds.
    level = [client.submit(_survey_partition, part, encoding, jobs, ngrams, pure=False, retries=retries)
             for part in partitions]
    while len(level) > 1:
        merged = [client.submit(_merge_pair, level[i], level[i + 1], pure=False, retries=retries)
                  for i in range(0, len(level) - 1, 2)]
        if len(level) % 2 == 1:
            merged.append(level[-1])
        level = merged
    # Merged once more here, alone, so that the heading is dated as kazoemi.survey dates it on
    # this machine (SOURCE_DATE_EPOCH, else now), whatever the workers' clocks and environment.
    return kazoemi.merge([_gathered(level[0])])


def _gathered(future: Any) -> Survey:
    """The future's result; its cancelling (which is how a lost scheduler or worker shows) as an
    error that says what happened."""
    try:
        result: Survey = future.result()
        return result
    except (concurrent.futures.CancelledError, asyncio.CancelledError) as e:
        raise ClusterLostError(
            "the Dask scheduler or the workers of the survey were lost before it was done "
            f"(its tasks were cancelled: {e})") from e
