# SPDX-License-Identifier: MIT
"""Survey.where and Survey.check: the concordance and the check of a survey's files, as DataFrames,
against kazoemi-cli where and check and against the survey's own table."""

import json

import pandas as pd
import pytest

import kazoemi


@pytest.mark.parametrize("encoding", ["sjis", "auto"])
def test_where_gives_what_the_cli_gives_and_the_tables_counts(corpus, cli, encoding):
    s = kazoemi.survey(corpus, encoding=encoding, jobs=2)
    for chars in ["の", "ｶﾞ", "𠮷", "a"]:
        frame = s.where(chars=chars, context=5)
        assert list(frame.columns) == ["path", "line", "column", "char", "left", "right"]
        assert str(frame["line"].dtype) == "int64"
        rows = json.loads(cli("where", chars, "--context", "5", "--format", "json", "--input-encoding", encoding,
                              *corpus, check=False))
        assert json.loads(frame.to_json(orient="records", force_ascii=False)) == rows
        table = s.table()
        counted = table.loc[table["char"] == chars, "count"]
        assert len(frame) == (int(counted.iloc[0]) if len(counted) else 0), chars


def test_where_by_class_and_its_errors(corpus):
    s = kazoemi.survey(corpus, encoding="auto")
    invalid = s.where(cls="invalid", context=0)
    assert len(invalid) == 2 and set(invalid["char"]) == {"\ufffd"}
    both = s.where(cls=["outside", "invalid"])
    assert len(both) == len(invalid) + 3  # 𠮷 twice and 😀
    with pytest.raises(ValueError):
        s.where(cls="nosuch")
    with pytest.raises(ValueError):
        s.where()


def test_check_rules_and_suggestions(tmp_path):
    path = tmp_path / "c.txt"
    path.write_bytes(b"a\x87\x40b\n\xb6\xde\xfa\x5c\n")
    s = kazoemi.survey([path])
    frame = s.check()
    assert list(frame.columns) == ["path", "line", "column", "char", "rule", "label", "suggestion"]
    assert frame[["line", "column", "char", "rule", "suggestion"]].values.tolist() == [
        [1, 2, "①", "nec", "1"], [2, 1, "ｶﾞ", "halfkana", "ガ"], [2, 2, "纊", "ibm", ""]]
    assert s.check(rules=["halfkana"])["char"].tolist() == ["ｶﾞ"]
    with pytest.raises(ValueError):
        s.check(rules="nosuch")
