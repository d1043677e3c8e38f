# SPDX-License-Identifier: MIT
"""kazoemi.dask on a LocalCluster of two worker processes equals kazoemi.survey of the same
paths; a failing partition fails the survey, and a file gone is an error file, never dropped."""

import os

import pandas as pd
import pytest

import kazoemi
import kazoemi.dask

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as c:
        yield c


def same(a, b):
    assert a.report() == b.report()
    assert a.log() == b.log()
    pd.testing.assert_frame_equal(a.table(), b.table())
    assert a.stats() == b.stats()


@pytest.mark.parametrize("files_per_task", [None, 1, 2, 3, 100])
def test_dask_equals_local(client, corpus, files_per_task):
    local = kazoemi.survey(corpus, encoding="auto")
    same(kazoemi.dask.survey(corpus, client=client, files_per_task=files_per_task, encoding="auto"), local)


def test_a_file_gone_is_an_error_file(client, corpus, tmp_path):
    gone = tmp_path / "gone.txt"
    gone.write_bytes("消える\n".encode("cp932"))
    paths = corpus + [os.fsencode(gone)]
    os.remove(gone)
    result = kazoemi.dask.survey(paths, client=client, files_per_task=2)
    assert list(result.files()["outcome"])[-1] == "open_failed"
    same(result, kazoemi.survey(paths))


def test_a_failing_partition_fails_the_survey(client, corpus):
    with pytest.raises(ValueError, match="unknown encoding"):
        kazoemi.dask.survey(corpus, client=client, files_per_task=2, encoding="latin-1")


def test_no_paths(client):
    same(kazoemi.dask.survey([], client=client), kazoemi.survey([]))


class _CancelledFuture:
    """What a future of a client whose scheduler went away gives: it is cancelled."""

    def result(self):
        import concurrent.futures
        raise concurrent.futures.CancelledError("_survey_partition-1234")


class _LostClient:
    def nthreads(self):
        return {"tcp://worker": 1}

    def submit(self, *args, **kwargs):
        return _CancelledFuture()


def test_a_lost_scheduler_is_said_so(corpus):
    with pytest.raises(kazoemi.dask.ClusterLostError, match="scheduler or the workers"):
        kazoemi.dask.survey(corpus, client=_LostClient(), files_per_task=2)



def test_dask_counts_ngrams_as_local(client, corpus):
    local = kazoemi.survey(corpus, encoding="auto", ngrams=2)
    remote = kazoemi.dask.survey(corpus, client=client, files_per_task=2, encoding="auto", ngrams=2)
    same(remote, local)
    assert remote == local
    pd.testing.assert_frame_equal(remote.ngrams(2), local.ngrams(2))
