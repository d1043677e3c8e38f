"""kazoemi from Python gives what kazoemi-cli gives: the report, the log, the table, the figures;
surveys merge, save, load and pickle without a difference."""

import json
import os
import pickle
import threading

import pandas as pd
import pytest

import kazoemi

ALL_ITEMS = "no,rank,char,count,freq,sjis,jis,cum,docs,unicode,kuten,level,news"
# The DataFrame's columns: the items, and the label the table shows beside the character.
COLUMNS = "no,rank,char,label,count,freq,sjis,jis,cum,docs,unicode,kuten,level,news".split(",")


def records(table):
    """The rows of a DataFrame as dicts of plain values, None where a value is missing."""
    return [{k: (None if pd.isna(v) else v) for k, v in row.items()}
            for row in table.astype(object).to_dict(orient="records")]


@pytest.mark.parametrize("encoding", ["sjis", "auto"])
def test_survey_gives_what_the_cli_gives(corpus, cli, tmp_path, encoding):
    s = kazoemi.survey(corpus, encoding=encoding, jobs=2)
    log = tmp_path / "log"
    report = cli("--input-encoding", encoding, "--log", log, *corpus)
    assert s.report() == report.decode()
    assert s.log() == log.read_bytes().decode("cp932").split("\r\n")[:-1]
    for options in ([], ["--show", "kanji1,kanji2", "--sort", "code", "--order", "asc", "--ties", "skip"]):
        exported = json.loads(cli("--input-encoding", encoding, "--export", "-", "--format", "json",
                                  "--items", ALL_ITEMS, *options, *corpus))
        kwargs = dict(zip(["show", "sort", "order", "ties"], options[1::2]))
        table = s.table(**kwargs)
        assert len(table) == exported["summary"]["rows"]
        got = records(table)
        want = [{k: row.get(k) for k in table.columns} for row in exported["rows"]]
        assert got == want
    stats = cli("--input-encoding", encoding, "--stats", "--export", "-", "--format", "tab", *corpus)
    assert stats.decode().endswith("\n".join(s.stats()["lines"]) + "\n")


def test_table_columns_and_types(corpus):
    table = kazoemi.survey(corpus).table()
    assert list(table.columns) == COLUMNS
    assert {c: str(t) for c, t in table.dtypes.items()} == {
        "no": "int64", "rank": "Int64", "char": "string", "label": "string", "count": "int64",
        "freq": "float64", "sjis": "Int64", "jis": "Int64", "cum": "float64", "docs": "int64",
        "unicode": "string", "kuten": "string", "level": "string", "news": "Int64"}
    assert table["count"].is_monotonic_decreasing
    assert table["rank"].iloc[0] == 1
    # Ordered by code there are no ranks; a filter that leaves nothing gives an empty table.
    assert kazoemi.survey(corpus).table(sort="code")["rank"].isna().all()
    empty = kazoemi.survey(corpus[4:5]).table()
    assert empty.empty and list(empty.columns) == COLUMNS


def test_files_tell_each_outcome(corpus):
    files = kazoemi.survey(corpus, encoding="auto").files()
    assert list(files["outcome"]) == ["processed", "processed", "empty", "open_failed", "not_text",
                                      "processed", "processed"]
    assert list(files["path"]) == [os.fsdecode(p) for p in corpus]
    assert files["outside_cp932"].iloc[1] == 3
    assert files["encoding"].iloc[1] == "UTF-8"


@pytest.mark.parametrize("cut", [0, 1, 3, 7])
def test_merge_equals_one_survey(corpus, cli, tmp_path, cut):
    whole = kazoemi.survey(corpus, encoding="auto")
    first = kazoemi.survey(corpus[:cut], encoding="auto")
    second = kazoemi.survey(corpus[cut:], encoding="auto")
    merged = first + second
    assert merged.report() == whole.report()
    assert merged.log() == whole.log()
    pd.testing.assert_frame_equal(merged.table(), whole.table())
    assert merged.stats() == whole.stats()
    # The CLI's merge of the same shards, saved from Python.
    first.save(tmp_path / "first.kzs")
    second.save(tmp_path / "second.kzs")
    assert cli("merge", tmp_path / "first.kzs", tmp_path / "second.kzs").decode() == whole.report()


def test_save_load_and_pickle_keep_everything(corpus, tmp_path):
    s = kazoemi.survey(corpus, encoding="auto")
    s.save(tmp_path / "s.kzs")
    for copy in (kazoemi.load(tmp_path / "s.kzs"), pickle.loads(pickle.dumps(s))):
        assert copy.report() == s.report()
        assert copy.log() == s.log()
        pd.testing.assert_frame_equal(copy.table(), s.table())
        assert copy.encoding == "auto"


def test_errors(corpus, tmp_path):
    text = tmp_path / "text.kzs"
    text.write_bytes(b"abc\n")
    with pytest.raises(OSError, match="かぞえみの調査ファイルではありません"):
        kazoemi.load(text)
    with pytest.raises(OSError):
        kazoemi.load(tmp_path / "missing.kzs")
    with pytest.raises(ValueError, match="合わせられません"):
        kazoemi.survey(corpus) + kazoemi.survey(corpus, encoding="auto")
    with pytest.raises(ValueError, match="unknown encoding"):
        kazoemi.survey(corpus, encoding="latin-1")
    with pytest.raises(ValueError):
        kazoemi.survey(corpus).table(show="kanji3")
    with pytest.raises(ValueError):
        kazoemi.survey(corpus).table(sort="size")
    with pytest.raises(ValueError):
        kazoemi.merge([])


def test_surveys_run_side_by_side_in_threads(corpus):
    # The count runs without the GIL: threads surveying at once each get the whole, right result.
    want = kazoemi.survey(corpus).report()
    got = [None] * 4

    def work(i):
        got[i] = kazoemi.survey(corpus, jobs=1).report()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == [want] * 4
