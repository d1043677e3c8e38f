# SPDX-License-Identifier: MIT
"""kazoemi from Python gives what kazoemi-cli gives: the report, the log, the table, the figures;
surveys merge, save, load and pickle without a difference."""

import io
import json
import os
import pickle
import subprocess
import sys
import textwrap
import threading

import pandas as pd
import pytest

import kazoemi

ALL_ITEMS = "no,rank,char,count,freq,sjis,jis,cum,docs,unicode,kuten,level,news,menkuten"
# The DataFrame's columns: the items, and the label the table shows beside the character.
COLUMNS = "no,rank,char,label,count,freq,sjis,jis,cum,docs,unicode,kuten,level,news,menkuten".split(",")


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


@pytest.mark.parametrize("text", ["aozora", "auto"])
def test_aozora_text_as_the_cli_counts_it(cli, tmp_path, text):
    work = tmp_path / "work.txt"
    work.write_bytes("｜青空《あおぞら》に※［＃「木＋吶のつくり」、第3水準1-85-54］［＃傍点］\r\n".encode("cp932"))
    s = kazoemi.survey([work], text=text, jobs=1)
    assert s.report() == cli("--text", text, work).decode()
    assert "テキスト形式  ： 青空文庫" in s.report()
    counts = dict(zip(s.table()["char"], s.table()["count"]))
    assert counts == {"青": 1, "空": 1, "に": 1, "\u6798": 1}
    assert "《" in dict(zip(kazoemi.survey([work]).table()["char"], [0] * 99))
    with pytest.raises(ValueError, match="text="):
        kazoemi.survey([work], text="markdown")


def test_table_columns_and_types(corpus):
    table = kazoemi.survey(corpus).table()
    assert list(table.columns) == COLUMNS
    assert {c: str(t) for c, t in table.dtypes.items()} == {
        "no": "int64", "rank": "Int64", "char": "string", "label": "string", "count": "int64",
        "freq": "float64", "sjis": "Int64", "jis": "Int64", "cum": "float64", "docs": "int64",
        "unicode": "string", "kuten": "string", "level": "string", "news": "Int64", "menkuten": "string"}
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
    # Why the missing file could not be opened, in the system's words; nothing for the others.
    assert files["reason"].iloc[3] == "No such file or directory"
    assert files["reason"].drop(index=3).isna().all()


def test_a_file_that_cannot_be_read_is_an_error_file(tmp_path):
    good = tmp_path / "good.txt"
    good.write_bytes(b"abc\n")
    files = kazoemi.survey([good, "/proc/self/mem", tmp_path, good], jobs=2).files()
    assert list(files["outcome"]) == ["processed", "open_failed", "open_failed", "processed"]
    assert list(files["reason"].iloc[1:3]) == ["Input/output error", "Is a directory"]


@pytest.mark.parametrize("alias,name", [("UTF8", "utf-8"), ("Shift_JIS", "sjis"), ("cp932", "sjis"),
                                        ("EUC_JP", "euc-jp")])
def test_encoding_names_as_users_write_them(corpus, alias, name):
    assert kazoemi.survey(corpus, encoding=alias).report() == kazoemi.survey(corpus, encoding=name).report()
    with pytest.raises(ValueError, match="unknown encoding"):
        kazoemi.survey(corpus, encoding="utf-16")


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


def test_save_goes_where_it_may_and_nowhere_else(corpus, tmp_path):
    s = kazoemi.survey(corpus)
    # Through a link: the link stays, its target is the survey.
    (tmp_path / "real.kzs").write_bytes(b"old")
    (tmp_path / "link.kzs").symlink_to("real.kzs")
    s.save(tmp_path / "link.kzs")
    assert (tmp_path / "link.kzs").is_symlink()
    assert kazoemi.load(tmp_path / "real.kzs").report() == s.report()
    # One of the files surveyed, a FIFO, a folder: refused, each left as it was.
    before = open(corpus[0], "rb").read()
    with pytest.raises(OSError, match="入力ファイルには出力できません"):
        s.save(corpus[0])
    assert open(corpus[0], "rb").read() == before
    os.mkfifo(tmp_path / "fifo")
    with pytest.raises(OSError, match="通常のファイルではありません"):
        s.save(tmp_path / "fifo")
    (tmp_path / "folder").mkdir()
    with pytest.raises(OSError):
        s.save(tmp_path / "folder")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["fifo", "folder", "link.kzs", "real.kzs"]
    assert (tmp_path / "fifo").is_fifo() and not any((tmp_path / "folder").iterdir())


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


@pytest.mark.parametrize("call", [
    lambda p: kazoemi.survey([p]),
    lambda p: kazoemi.survey(p),
    lambda p: kazoemi.load(p),
    lambda p: kazoemi.survey([]).save(p),
])
@pytest.mark.parametrize("path", ["a\0/etc/shadow", b"a\0b", "\0"])
def test_a_path_holding_nul_is_refused(call, path, tmp_path, monkeypatch):
    # Cut at the NUL, the path would name another file ("a"), which must be neither read nor
    # written.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a").write_bytes(b"abc\n")
    with pytest.raises(ValueError, match="null byte"):
        call(path)
    with pytest.raises(ValueError, match="null byte"):
        kazoemi._kazoemi.survey([os.fsencode(path)], "sjis", 1)
    assert (tmp_path / "a").read_bytes() == b"abc\n"


def documented_digest():
    """The digest check of docs/survey-file.md, run as the page gives it."""
    page = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "survey-file.md")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    code = next(block.split("```")[0] for block in text.split("```python\n")[1:] if "def digest(" in block)
    scope = {}
    exec(code, scope)
    return scope["digest"]


def test_the_documented_digest_checks_a_saved_survey(corpus, tmp_path):
    import sqlite3
    digest = documented_digest()
    path = tmp_path / "s.kzs"
    kazoemi.survey(corpus, encoding="auto").save(path)
    assert digest(path)
    # Files read through their markup add the table `markup` (format 4).
    work = tmp_path / "work.txt"
    work.write_bytes("山《やま》［＃注］\r\n".encode("cp932"))
    marked = tmp_path / "m.kzs"
    kazoemi.survey([work, *corpus], text="auto").save(marked)
    assert digest(marked)
    assert sqlite3.connect(marked).execute("SELECT kind FROM markup").fetchall() == [("aozora",)]
    # n-grams add their length to `survey` and the table `ngrams`, with markup or without.
    for name, text in (("n.kzs", "plain"), ("mn.kzs", "auto")):
        counted = tmp_path / name
        kazoemi.survey([work, *corpus], text=text, ngrams=2).save(counted)
        assert digest(counted)
        assert sqlite3.connect(counted).execute("SELECT count(*) FROM ngrams").fetchone()[0] > 0
    db = sqlite3.connect(path)
    db.execute("UPDATE files SET path = path || 'x' WHERE seq = 1")
    db.commit()
    db.close()
    assert not digest(path)
    with pytest.raises(OSError, match="survey.digest"):
        kazoemi.load(path)


def test_memory_running_out_raises_memory_error(corpus, tmp_path):
    # In a process of its own whose address space is capped a little above what it uses: merging
    # a survey with itself until it no longer fits raises MemoryError, never an abort.
    import subprocess
    import sys
    script = f"""
import resource, kazoemi
s = kazoemi.survey({corpus!r})
with open("/proc/self/status") as f:
    used = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (used + (256 << 20), used + (256 << 20)))
try:
    for _ in range(40):
        s = s + s
        s.__reduce__()
except MemoryError:
    print("MemoryError")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=300)
    if b"AddressSanitizer" in done.stderr:
        pytest.skip("the sanitizers' memory cannot be capped")
    assert done.returncode == 0, done.stderr.decode()
    assert done.stdout.strip() == b"MemoryError"


DATA = os.path.join(os.path.dirname(__file__), "..", "data")


def search_words():
    with open(os.path.join(DATA, "search-words.tsv"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.startswith("#"):
                yield tuple(line.split("\t"))


@pytest.mark.parametrize("by,word,answer", list(search_words()))
def test_search_words_mean_what_they_mean_everywhere(by, word, answer):
    s = kazoemi.survey(os.path.join(DATA, "search-text.txt"), encoding="utf-8")
    if answer == "invalid":
        with pytest.raises(ValueError, match="検索語が不正です"):
            s.find(word, by=by)
    else:
        assert s.find(word, by=by) == (None if answer == "none" else int(answer))


@pytest.fixture
def every_kind(tmp_path):
    """A survey of every kind of row: the quote and the comma, tab, space, ideographic space, a
    voiced pair, a half-width kana, a kanji, a code CP932 leaves unassigned (Shift-JIS), and
    characters CP932 cannot hold (UTF-8)."""
    sjis = tmp_path / "sjis.txt"
    sjis.write_bytes(b'"",,"\t\t  a\x81\x40\xb6\xde\xb1\x88\x9f\x82\x40')
    utf8 = tmp_path / "utf8.txt"
    utf8.write_text("😀😀é", encoding="utf-8")
    s = kazoemi.survey([sjis, utf8], encoding="auto")
    assert s.files()["encoding"].tolist() == ["Shift_JIS", "UTF-8"]
    return s


def test_char_label_and_unicode_of_every_kind(every_kind, tmp_path):
    want = {
        "TAB": ("\t", "U+0009"), "SPC": (" ", "U+0020"), "WSP": ("\u3000", "U+3000"),
        "ｶﾞ": ("ｶﾞ", "U+FF76 U+FF9E"), "<8240>": (None, ""), "😀": ("😀", "U+1F600"), "é": ("é", "U+00E9"),
        '"': ('"', "U+0022"), ",": (",", "U+002C"),
    }
    saved = tmp_path / "every.kzs"
    every_kind.save(saved)
    for survey in (every_kind, kazoemi.load(saved)):
        table = survey.table().set_index("label")
        for label, (char, unicode) in want.items():
            row = table.loc[label]
            assert (None if pd.isna(row["char"]) else row["char"], row["unicode"]) == (char, unicode), label
        assert table.loc["😀", "sjis"] is pd.NA and table.loc["TAB", "sjis"] == 9
        assert table.loc["WSP", "sjis"] == 0x8140 and table.loc["WSP", "jis"] == 0x2121


def test_freq_is_the_exact_share(tmp_path):
    # One character among 300,000: 0.00033%, which the table's three decimals show as 0.000.
    path = tmp_path / "many.txt"
    path.write_bytes(b"a" * 299_999 + b"b")
    s = kazoemi.survey(path)
    table = s.table()
    assert table["freq"].tolist() == [299_999 / 300_000, 1 / 300_000]
    assert table["cum"].tolist() == [299_999 / 300_000, 1.0]
    exported = json.loads(s.export(format="json", items=["char", "freq"]))
    assert [r["freq"] for r in exported["rows"]] == table["freq"].tolist()


@pytest.mark.parametrize("encoding,codec", [("sjis", "cp932"), ("utf-8", "utf-8"), ("utf-8-bom", "utf-8-sig")])
def test_csv_reads_back_as_the_table(every_kind, encoding, codec):
    import csv
    import io

    data = every_kind.export(format="csv", encoding=encoding, items=["no", "char", "count", "freq", "sjis"])
    table = every_kind.table()
    want = [[str(r.no), r.label, str(r.count), f"{r.freq * 100:.3f}", "" if pd.isna(r.sjis) else f"{r.sjis:04X}"]
            for r in table.itertuples()]
    # A character CP932 cannot hold stands as its code point in the CP932 text and its codes.
    outside = {"😀": "U+1F600", "é": "U+00E9"}
    for row in want:
        if row[1] in outside:
            row[4] = outside[row[1]]
            if encoding == "sjis":
                row[1] = outside[row[1]]
    text = data.decode(codec, errors="replace")
    got = list(csv.reader(io.StringIO(text, newline="")))
    frame = pd.read_csv(io.BytesIO(data), encoding=codec, encoding_errors="replace", dtype=str,
                        keep_default_na=False)
    assert frame.values.tolist() == got[1:]
    unassigned = table.index[table["label"] == "<8240>"][0]
    if encoding == "sjis":
        del got[unassigned + 1], want[unassigned]  # no character: Python's codec reads it as another
    assert got[1:] == want


@pytest.mark.parametrize("layout", ["aligned", "comma", "tab", "space", "json", "csv"])
@pytest.mark.parametrize("encoding", ["sjis", "utf-8-bom"])
def test_export_is_the_clis(corpus, cli, tmp_path, layout, encoding):
    s = kazoemi.survey(corpus, encoding="auto")
    out = tmp_path / "table"
    cli("--input-encoding", "auto", "--export", out, "--format", layout, "--export-encoding", encoding,
        "--items", "no,rank,char,count,freq,cum,unicode", "--sort", "code", *corpus)
    got = s.export(format=layout, encoding=encoding, items=["no", "rank", "char", "count", "freq", "cum", "unicode"],
                   sort="code")
    assert got == out.read_bytes()


def test_few_descriptors_many_jobs_give_the_survey_of_one_job(tmp_path):
    # In a child process, whose limit goes with it: a few descriptors more than it holds already.
    for i in range(300):
        (tmp_path / f"f{i}.txt").write_bytes(b"line %d \x82\xa0\n" % i)
    code = textwrap.dedent("""
        import os, resource, sys, kazoemi
        files = sorted(os.path.join(sys.argv[1], n) for n in os.listdir(sys.argv[1]))
        one = kazoemi.survey(files, jobs=1)
        held = len(os.listdir("/proc/self/fd"))
        resource.setrlimit(resource.RLIMIT_NOFILE, (held + 6, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
        many = kazoemi.survey(files, jobs=32)
        assert many.report() == one.report() and many.log() == one.log(), "another survey than with one job"
        assert (many.files()["outcome"] == "processed").all()
    """)
    subprocess.run([sys.executable, "-c", code, str(tmp_path)], check=True, timeout=120)


def test_an_archive_stands_for_its_members(tmp_path, cli):
    """A .tar.gz with folders, a ZIP with CP932 names (no UTF-8 flag, as Japanese Windows writes
    them) and a .gz are their members, named ARCHIVE/MEMBER as in kazoemi-cli, and counted as the
    extracted files are."""
    import gzip
    import tarfile
    import zipfile
    texts = {"d/a.txt": "ｶﾞ漢字テスト\r\n".encode("cp932"), "d/e/b.txt": b"ABC\n\x82",
             "日本/表.txt": "表示\r\n".encode("cp932"), "n.txt": "かな".encode("cp932")}
    plain = []
    for i, data in enumerate(texts.values()):
        plain.append(tmp_path / f"plain{i}")
        plain[-1].write_bytes(data)
    tgz = tmp_path / "t.tar.gz"
    with tarfile.open(tgz, "w:gz") as t:
        for name in ("d", "d/e"):
            info = tarfile.TarInfo(name)
            info.type = tarfile.DIRTYPE
            t.addfile(info)
        for name in ("d/a.txt", "d/e/b.txt"):
            info = tarfile.TarInfo(name)
            info.size = len(texts[name])
            t.addfile(info, io.BytesIO(texts[name]))
    z = tmp_path / "w.zip"
    with zipfile.ZipFile(z, "w") as f:
        class Cp932Name(zipfile.ZipInfo):
            """The name's CP932 bytes, without the UTF-8 flag (zipfile writes UTF-8 with it)."""
            def _encodeFilenameFlags(self):
                return self.filename.encode("cp932"), self.flag_bits
        f.writestr(Cp932Name("日本/表.txt"), texts["日本/表.txt"])
    gz = tmp_path / "n.txt.gz"
    gz.write_bytes(gzip.compress(texts["n.txt"]))

    s = kazoemi.survey([tgz, z, gz], jobs=2)
    names = [f"{tgz}/d/a.txt", f"{tgz}/d/e/b.txt", f"{z}/日本/表.txt", f"{gz}/n.txt"]
    assert [os.fsdecode(p) for p in s.files()["path"]] == names
    extracted = kazoemi.survey(plain, jobs=1)
    assert s.table().equals(extracted.table())
    assert list(s.files()["size"]) == list(extracted.files()["size"])
    assert s.report() == cli(tgz, z, gz).decode()
    # where reads the members again, through their archives.
    found = s.where(chars="表")
    assert list(found["path"]) == [f"{z}/日本/表.txt"]
