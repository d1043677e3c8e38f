"""kazoemi (かぞえみ): which characters Japanese text uses, counted exactly.

    >>> import kazoemi
    >>> s = kazoemi.survey(["a.txt", "b.txt"], encoding="auto")
    >>> print(s.report())               # the report kazoemi-cli writes
    >>> s.table().head()                 # the ranked table as a pandas DataFrame
    >>> s.save("ab.kzs")                 # a SQLite file kazoemi-cli merge and the window read
    >>> (kazoemi.load("ab.kzs") + kazoemi.survey(["c.txt"], encoding="auto")).stats()

The counting runs in C++ without the GIL, at the speed of kazoemi-cli. kazoemi.dask surveys a
corpus on a Dask cluster.
"""

import os

from . import _kazoemi

__all__ = ["Survey", "survey", "load", "merge", "ENCODINGS"]

__license__ = "MIT"

ENCODINGS = ("sjis", "auto", "utf-8", "utf-16le", "utf-16be", "euc-jp", "iso-2022-jp")

# The table's columns, as the JSON export names them (and "label", what the table shows for the
# character), with the types of their values. Ranks are missing when the table is ordered by code;
# the codes of a character CP932 cannot hold; a newspaper rank when KANJIDIC has none.
_COLUMNS = {
    "no": "int64",
    "rank": "Int64",
    "char": "string",
    "label": "string",
    "count": "int64",
    "freq": "float64",
    "sjis": "Int64",
    "jis": "Int64",
    "cum": "float64",
    "docs": "int64",
    "unicode": "string",
    "kuten": "string",
    "level": "string",
    "news": "Int64",
}
_FORMATS = ("aligned", "comma", "tab", "space", "json", "csv")
_EXPORT_ENCODINGS = ("sjis", "utf-8", "utf-8-bom")
_ITEMS = ("no", "rank", "char", "count", "freq", "sjis", "jis", "cum", "docs", "unicode", "kuten", "level", "news")
_SEARCH_BY = ("char", "sjis", "jis")
_SHOW_ALL = "tab,space,ascii,kana,zspace,kanji1,kanji2,other"


def _show_text(show):
    if show is None:
        return _SHOW_ALL
    if isinstance(show, str):
        return show
    return ",".join(show)


def _choice(name, value, choices):
    if value not in choices:
        raise ValueError(f"{name}={value!r}: one of {', '.join(choices)}")
    return choices.index(value)


class Survey:
    """A finished survey: of files (survey), read back (load), or merged (a + b, merge)."""

    def __init__(self, result):
        self._result = result

    def report(self):
        """The report as kazoemi-cli writes it (UTF-8 text, a line feed after every line)."""
        return self._result.report()

    def log(self):
        """The progress-log lines: each file's line, its broken sequences, its end."""
        return self._result.log()

    def files(self):
        """One row per file of the survey, in order: path, outcome (processed, open_failed,
        empty, not_text), size, encoding read, lines, invalid bytes, characters outside CP932,
        and for an open_failed file the reason: the system's text ("No such file or directory",
        "Input/output error"), "通常のファイルではありません" for a FIFO or a device, or
        "読み込み中に変更されました" for a file that changed while it was read (missing in a
        survey loaded or passed between processes, which keeps no reasons)."""
        import pandas as pd

        rows = [(os.fsdecode(path), *rest) for path, *rest in self._result.files()]
        frame = pd.DataFrame(
            rows, columns=["path", "outcome", "size", "encoding", "lines", "invalid", "outside_cp932", "reason"]
        )
        return frame.astype({"path": "string", "outcome": "string", "encoding": "string", "size": "int64",
                             "lines": "int64", "invalid": "int64", "outside_cp932": "int64", "reason": "string"})

    def table(self, show=None, sort="count", order="desc", ties="dense", kanjidic=None):
        """The table of the characters used as a pandas DataFrame, one row per character.

        show: the characters shown, as kazoemi-cli's --show takes them (a comma list or a list of
        tab, space, ascii, kana, zspace, kanji1, kanji2, other; kyoiku, joyo, jinmei, hyogai for
        KANJIDIC's lists of kanji); all when None. sort: "count" or "code"; order: "desc" or
        "asc"; ties: "dense" (1, 2, 2, 3) or "skip" (1, 2, 2, 4). kanjidic: the KANJIDIC file for
        the columns level and news (Debian's by default).

        Columns: no, rank, char (the character itself: " " for the space row), label (what the
        table shows for it: "SPC", "TAB", "WSP", the two kana of a voiced pair), count, freq and
        cum (the exact fraction count / total, not a percent: 0.5 for half), sjis and jis
        (integers; missing for a character CP932 cannot hold), docs, unicode, kuten, level, news.
        """
        import pandas as pd

        arrays = self._result.table(**self._table_args(show, sort, order, ties, kanjidic))
        data = {}
        for name, dtype in _COLUMNS.items():
            value = arrays[name]
            if isinstance(value, tuple):  # values and the mask of the rows without one
                data[name] = pd.arrays.IntegerArray(value[0], value[1])
            else:
                data[name] = pd.array(value, dtype=dtype)
        return pd.DataFrame(data, columns=list(_COLUMNS))

    def find(self, word, by="char", show=None, sort="count", order="desc", ties="dense", kanjidic=None):
        """The row (No, from 1) of the table where `word` is found, as the window's 検索 and
        kazoemi-cli --find find it; None when it is not in the table. by: "char" (the character,
        also one CP932 cannot hold, or TAB, SPC, WSP), "sjis" or "jis" (the code in
        hexadecimal). A word that is no search word raises ValueError."""
        row = self._result.find(
            word=word, by=_choice("by", by, _SEARCH_BY), **self._table_args(show, sort, order, ties, kanjidic)
        )
        if row < 0:
            raise ValueError(f"{word!r}: 検索語が不正です")
        return row or None

    def export(self, format="aligned", encoding="sjis", items=_ITEMS[:7], header=True, show=None, sort="count",
               order="desc", ties="dense", kanjidic=None):
        """The bytes kazoemi-cli --export writes: format one of aligned, comma, tab, space, json,
        csv; encoding sjis, utf-8 or utf-8-bom (JSON is always UTF-8); items the columns, as
        --items names them."""
        return self._result.export(
            format=_choice("format", format, _FORMATS),
            encoding=_choice("encoding", encoding, _EXPORT_ENCODINGS),
            items=list(items),
            header=bool(header),
            **self._table_args(show, sort, order, ties, kanjidic),
        )

    @staticmethod
    def _table_args(show, sort, order, ties, kanjidic):
        return {
            "show": _show_text(show),
            "sort": _choice("sort", sort, ("count", "code")),
            "order": _choice("order", order, ("desc", "asc")),
            "ties": _choice("ties", ties, ("dense", "skip")),
            "kanjidic": kanjidic or _kazoemi.default_kanjidic,
        }

    def stats(self, show=None, kanjidic=None):
        """The figures of kazoemi-cli --stats over the characters shown: tokens, distinct,
        coverage (share in percent -> how few characters make it), kanji (by KANJIDIC's lists,
        when it can be read) and lines (as kazoemi-cli prints them)."""
        return self._result.stats(show=_show_text(show), kanjidic=kanjidic or _kazoemi.default_kanjidic)

    def save(self, path):
        """Saves the survey (a SQLite file; the old file stays unless the whole survey is written).
        A link is followed; a FIFO, a device, a folder or one of the files surveyed raises OSError,
        a path holding NUL ValueError."""
        self._result.save(_path(path))

    @property
    def encoding(self):
        """How the files were read: "sjis", or another choice ("auto" after merging different ones)."""
        return self._result.mode()

    def __add__(self, other):
        if not isinstance(other, Survey):
            return NotImplemented
        return merge([self, other])

    def __reduce__(self):
        return (_from_bytes, (self._result.to_bytes(),))

    def __repr__(self):
        files = self._result.files()
        processed = sum(1 for f in files if f[1] == "processed")
        return f"<kazoemi.Survey {len(files)} files, {processed} processed, {self.encoding}>"


def _path(path):
    """`path` as the bytes the system takes; ValueError for one holding NUL, which the system
    would cut short there and so name another file by (as os.stat and open refuse it)."""
    data = os.fsencode(path)
    if b"\0" in data:
        raise ValueError(f"embedded null byte in path {path!r}")
    return data


def _from_bytes(data):
    return Survey(_kazoemi.from_bytes(data))


def survey(paths, encoding="sjis", jobs=None):
    """Surveys the files at `paths` in that order, as kazoemi-cli does.

    encoding: how the files are read, one of ENCODINGS ("sjis" by default; "auto" finds each
    file's), in any case and with or without "-" ("UTF8", "cp932" and "Shift_JIS" are fine). jobs:
    files read and counted at the same time (the number of cores by default).
    A file that cannot be opened or read, changes while it is read, is empty or is no text is an
    error file of the survey, as in kazoemi-cli (files() gives the reason); a path holding NUL
    raises ValueError, memory running out MemoryError.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    if jobs is None:
        jobs = _kazoemi.default_jobs()
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    return Survey(_kazoemi.survey([_path(p) for p in paths], encoding, int(jobs)))


def load(path):
    """Reads a survey saved by Survey.save or kazoemi-cli --save."""
    return Survey(_kazoemi.load(_path(path)))


def merge(surveys):
    """One survey of the files of all `surveys`, in order: what surveying them all at once
    gives, but for the date in the report heading (now, or SOURCE_DATE_EPOCH)."""
    surveys = list(surveys)
    if not surveys:
        raise ValueError("nothing to merge")
    return Survey(_kazoemi.merge([s._result for s in surveys]))
