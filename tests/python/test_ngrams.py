# SPDX-License-Identifier: MIT
"""Survey.ngrams: the character n-grams of a survey against a computation of their own, and
kept through merges, saves and pickles as kazoemi-cli keeps them."""

import collections
import json
import pickle

import pandas as pd
import pytest

import kazoemi

# Lines of text with nothing the rules have to decide but line ends, tabs and the space.
TEXTS = {
    "a.txt": "日本語の文章です。\nこれは日本語\tです\n",
    "b.txt": "abc 日本\r\n語の文章\n\n日本語",
    "c.txt": "本日は晴天なり",
}


def counted(texts, n):
    """count and docs of every n-gram, worked out here: runs within a line, a tab and CR break."""
    counts = collections.Counter()
    docs = collections.Counter()
    for text in texts:
        here = collections.Counter()
        for line in text.replace("\r", "\n").replace("\t", "\n").split("\n"):
            for i in range(len(line) - n + 1):
                here[line[i:i + n]] += 1
        counts.update(here)
        docs.update(here.keys())
    return counts, docs


@pytest.fixture(params=["sjis", "utf-8", "auto"])
def files(request, tmp_path):
    codec = "cp932" if request.param != "utf-8" else "utf-8"
    paths = []
    for name, text in TEXTS.items():
        path = tmp_path / name
        path.write_bytes(text.encode(codec))
        paths.append(path)
    return request.param, paths


@pytest.mark.parametrize("n", [2, 3])
def test_ngrams_are_the_runs_of_each_line(files, n):
    encoding, paths = files
    table = kazoemi.survey(paths, encoding=encoding, ngrams=n).ngrams(n)
    counts, docs = counted(TEXTS.values(), n)
    assert dict(zip(table["ngram"], table["count"])) == dict(counts)
    assert dict(zip(table["ngram"], table["docs"])) == dict(docs)
    assert list(table["count"]) == sorted(table["count"], reverse=True)
    assert table["freq"].sum() == pytest.approx(1.0)
    assert table["rank"].iloc[0] == 1
    assert list(table.columns) == ["rank", "ngram", "count", "freq", "docs"]


def test_filters_and_order_as_the_table_takes_them(files):
    encoding, paths = files
    s = kazoemi.survey(paths, encoding=encoding, ngrams=2)
    kanji = s.ngrams(2, show="kanji1,kanji2")
    assert set(kanji["ngram"]) == {"日本", "本語", "文章", "本日", "晴天"}
    by_code = s.ngrams(2, sort="code", order="asc")
    assert by_code["rank"].isna().all()
    assert by_code["ngram"].iloc[0] == " 日"
    with pytest.raises(ValueError):
        s.ngrams(2, show="kanji3")


def test_what_the_cli_exports(files, cli, tmp_path):
    encoding, paths = files
    s = kazoemi.survey(paths, encoding=encoding, ngrams=3)
    out = json.loads(cli("--ngrams", "3", "--input-encoding", encoding, "--export", "-", "--format", "json", *paths))
    table = s.ngrams(3)
    assert out["summary"]["length"] == 3
    assert [row["ngram"] for row in out["rows"]] == list(table["ngram"])
    assert [row["count"] for row in out["rows"]] == list(table["count"])
    assert [row["docs"] for row in out["rows"]] == list(table["docs"])
    assert [row["freq"] for row in out["rows"]] == list(table["freq"])


def test_merged_saved_and_pickled_they_stay(files, tmp_path):
    encoding, paths = files
    whole = kazoemi.survey(paths, encoding=encoding, ngrams=2)
    shards = [kazoemi.survey(paths[:1], encoding=encoding, ngrams=2),
              kazoemi.survey(paths[1:], encoding=encoding, ngrams=2)]
    merged = kazoemi.merge(shards)
    pd.testing.assert_frame_equal(merged.ngrams(2), whole.ngrams(2))
    assert shards[0] + shards[1] == whole
    whole.save(tmp_path / "s.kzs")
    pd.testing.assert_frame_equal(kazoemi.load(tmp_path / "s.kzs").ngrams(2), whole.ngrams(2))
    pd.testing.assert_frame_equal(pickle.loads(pickle.dumps(whole)).ngrams(2), whole.ngrams(2))
    assert whole.ngram_length == 2


def test_what_was_not_counted_is_said(files):
    encoding, paths = files
    with pytest.raises(ValueError, match="no n-grams"):
        kazoemi.survey(paths, encoding=encoding).ngrams(2)
    with pytest.raises(ValueError, match="2-grams"):
        kazoemi.survey(paths, encoding=encoding, ngrams=2).ngrams(3)
    with pytest.raises(ValueError):
        kazoemi.survey(paths, ngrams=4)
    with pytest.raises(TypeError):
        kazoemi.survey(paths, ngrams="2")
    with pytest.raises(ValueError, match="n-gram"):
        kazoemi.survey(paths[:1], encoding=encoding, ngrams=2) + kazoemi.survey(paths[1:], encoding=encoding)
