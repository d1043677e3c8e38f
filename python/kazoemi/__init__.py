# SPDX-License-Identifier: MIT
"""kazoemi (かぞえみ): which characters Japanese text uses, counted exactly.

    >>> import kazoemi
    >>> s = kazoemi.survey(["a.txt", "b.txt"], encoding="auto")
    >>> print(s.report())               # the report kazoemi-cli writes
    >>> s.table().head()                 # the ranked table as a pandas DataFrame
    >>> s.save("ab.kzs")                 # a SQLite file kazoemi-cli merge and the window read
    >>> (kazoemi.load("ab.kzs") + kazoemi.survey(["c.txt"], encoding="auto")).stats()

The counting runs in C++ without the GIL, at the speed of kazoemi-cli, and Ctrl-C stops it.
kazoemi.dask surveys a corpus on a Dask cluster.
"""

from __future__ import annotations

import errno as _errno
import math
import operator
import os
from typing import TYPE_CHECKING, Any, Iterable, Optional, Sequence, Union

from . import _kazoemi

if TYPE_CHECKING:
    import pandas
    from matplotlib.axes import Axes

__all__ = ["Survey", "survey", "load", "merge", "ENCODINGS", "TEXT_MODES"]

__license__ = "MIT"
__version__: str = _kazoemi.version

# What a path may be given as.
StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

ENCODINGS = (
    "sjis",
    "auto",
    "utf-8",
    "utf-16le",
    "utf-16be",
    "euc-jp",
    "iso-2022-jp",
    "shift_jis-2004",
    "euc-jis-2004",
)
# What of each file survey() counts, as kazoemi-cli's --text: every byte, the body of a work in
# Aozora Bunko's format (or its XHTML), the text of an HTML page, or each file as its start shows.
TEXT_MODES = ("plain", "aozora", "html", "auto")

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
    "menkuten": "string",
}
_FORMATS = ("aligned", "comma", "tab", "space", "json", "csv")
_EXPORT_ENCODINGS = ("sjis", "utf-8", "utf-8-bom")
_ITEMS = (
    "no",
    "rank",
    "char",
    "count",
    "freq",
    "sjis",
    "jis",
    "cum",
    "docs",
    "unicode",
    "kuten",
    "level",
    "news",
    "menkuten",
)
_SEARCH_BY = ("char", "sjis", "jis")
_SHOW_ALL = "tab,space,ascii,kana,zspace,kanji1,kanji2,other"


# The groups of characters --show names, as the categories plot captions them.
_GROUPS = {
    "tab": "タブ",
    "space": "スペース",
    "ascii": "ASCII",
    "kana": "半角カナ",
    "zspace": "全角スペース",
    "kanji1": "第一水準",
    "kanji2": "第二水準",
    "other": "その他",
}
# Japanese fonts matplotlib may find, the first one installed wins: Debian's fonts-ipafont-gothic
# first, then others a system may have.
_JAPANESE_FONTS = ("IPAGothic", "IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "TakaoGothic", "VL Gothic")


def _pandas() -> Any:
    """pandas, or an ImportError that says how to get it."""
    try:
        import pandas
    except ImportError as e:
        raise ImportError(
            "kazoemi's tables are pandas DataFrames, and pandas is not installed: install "
            "python3-pandas (apt install python3-pandas), or pandas with pip in a virtual environment",
            name="pandas") from e
    return pandas


def _show_text(show: Union[str, Iterable[str], None]) -> str:
    if show is None:
        return _SHOW_ALL
    if isinstance(show, str):
        return show
    names = list(show)
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"show: names are str, not {type(name).__name__}")
    return ",".join(names)


def _choice(name: str, value: object, choices: Sequence[str]) -> int:
    if not isinstance(value, str):
        raise TypeError(f"{name} must be str, not {type(value).__name__}")
    if value not in choices:
        raise ValueError(f"{name}={value!r}: one of {', '.join(choices)}")
    return choices.index(value)


def _path(name: str, value: object) -> bytes:
    """`value` as the bytes the system takes; ValueError for one holding NUL, which the system
    would cut short there and so name another file by (as os.stat and open refuse it)."""
    if not isinstance(value, (str, bytes, os.PathLike)):
        raise TypeError(f"{name}: a path is str, bytes or os.PathLike, not {type(value).__name__}")
    data = os.fsencode(value)
    if b"\0" in data:
        raise ValueError(f"{name}: embedded null byte in path {value!r}")
    return data


def _kanjidic(kanjidic: Optional[StrPath]) -> Any:
    if kanjidic is None:
        return _kazoemi.default_kanjidic
    return _path("kanjidic", kanjidic)


# The errno of the system's text for it, so that an unreadable file raises the OSError subclass
# Python raises for the same error (FileNotFoundError, PermissionError, IsADirectoryError...).
_ERRNO_OF_TEXT = {os.strerror(code): code for code in sorted(_errno.errorcode, reverse=True)}


def _japanese_font() -> str:
    from matplotlib import font_manager

    installed = {font.name for font in font_manager.fontManager.ttflist}
    for name in _JAPANESE_FONTS:
        if name in installed:
            return name
    raise RuntimeError("no Japanese font is installed for the plot: install fonts-ipafont-gothic")


class Survey:
    """A finished survey: of files (survey), read back (load), or merged (a + b, merge)."""

    def __init__(self, result: _kazoemi.Result) -> None:
        self._result = result

    def report(self) -> str:
        """The report as kazoemi-cli writes it (UTF-8 text, a line feed after every line). It is
        made afresh from the survey's record at every call: a survey keeps no report lines."""
        return self._result.report()

    def log(self) -> list[str]:
        """The progress-log lines: each file's line, its broken sequences, its end."""
        return self._result.log()

    def files(self) -> pandas.DataFrame:
        """One row per file of the survey, in order: path, outcome (processed, open_failed,
        empty, not_text), size, encoding read, lines, invalid bytes, characters outside CP932,
        and for an open_failed file the reason: the system's text ("No such file or directory",
        "Input/output error"), "通常のファイルではありません" for a FIFO or a device, or
        "読み込み中に変更されました" for a file that changed while it was read (missing in a
        survey loaded or passed between processes, which keeps no reasons)."""
        pd = _pandas()
        rows = [(os.fsdecode(path), *rest) for path, *rest in self._result.files()]
        frame = pd.DataFrame(
            rows, columns=["path", "outcome", "size", "encoding", "lines", "invalid", "outside_cp932", "reason"]
        )
        return frame.astype({"path": "string", "outcome": "string", "encoding": "string", "size": "int64",
                             "lines": "int64", "invalid": "int64", "outside_cp932": "int64", "reason": "string"})

    def table(self, show: Union[str, Iterable[str], None] = None, sort: str = "count", order: str = "desc",
              ties: str = "dense", kanjidic: Optional[StrPath] = None) -> pandas.DataFrame:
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
        pandas must be installed (python3-pandas); without it an ImportError says so.
        """
        pd = _pandas()
        arrays = self._result.table(**self._table_args(show, sort, order, ties, kanjidic))
        data = {}
        for name, dtype in _COLUMNS.items():
            value = arrays[name]
            if isinstance(value, tuple):  # values and the mask of the rows without one
                data[name] = pd.arrays.IntegerArray(value[0], value[1])
            else:
                data[name] = pd.array(value, dtype=dtype)
        return pd.DataFrame(data, columns=list(_COLUMNS))

    def find(self, word: str, by: str = "char", show: Union[str, Iterable[str], None] = None, sort: str = "count",
             order: str = "desc", ties: str = "dense", kanjidic: Optional[StrPath] = None) -> Optional[int]:
        """The row (No, from 1) of the table where `word` is found, as the window's 検索 and
        kazoemi-cli --find find it; None when it is not in the table. by: "char" (the character,
        also one CP932 cannot hold, or TAB, SPC, WSP), "sjis" or "jis" (the code in
        hexadecimal). A word that is no search word raises ValueError."""
        if not isinstance(word, str):
            raise TypeError(f"word must be str, not {type(word).__name__}")
        row = self._result.find(
            word=word, by=_choice("by", by, _SEARCH_BY), **self._table_args(show, sort, order, ties, kanjidic)
        )
        if row < 0:
            raise ValueError(f"{word!r}: 検索語が不正です")
        return row or None

    def export(self, format: str = "aligned", encoding: str = "sjis", items: Iterable[str] = _ITEMS[:7],
               header: bool = True, show: Union[str, Iterable[str], None] = None, sort: str = "count",
               order: str = "desc", ties: str = "dense", kanjidic: Optional[StrPath] = None) -> bytes:
        """The bytes kazoemi-cli --export writes: format one of aligned, comma, tab, space, json,
        csv; encoding sjis, utf-8 or utf-8-bom (JSON is always UTF-8); items the columns, as
        --items names them."""
        return self._result.export(
            format=_choice("format", format, _FORMATS),
            encoding=_choice("encoding", encoding, _EXPORT_ENCODINGS),
            items=[_item(item) for item in items],
            header=bool(header),
            **self._table_args(show, sort, order, ties, kanjidic),
        )

    @staticmethod
    def _table_args(show: Union[str, Iterable[str], None], sort: str, order: str, ties: str,
                    kanjidic: Optional[StrPath]) -> dict[str, Any]:
        return {
            "show": _show_text(show),
            "sort": _choice("sort", sort, ("count", "code")),
            "order": _choice("order", order, ("desc", "asc")),
            "ties": _choice("ties", ties, ("dense", "skip")),
            "kanjidic": _kanjidic(kanjidic),
        }

    def ngrams(self, n: int, show: Union[str, Iterable[str], None] = None, sort: str = "count",
               order: str = "desc", ties: str = "dense", kanjidic: Optional[StrPath] = None) -> pandas.DataFrame:
        """The table of the character n-grams the survey counted (kazoemi.survey(..., ngrams=n))
        as a pandas DataFrame, one row per run of n characters within a line whose every character
        `show` shows; show, sort, order, ties and kanjidic as table() takes them (sorted by count,
        ties in code order).

        Columns: rank (missing when sorted by code), ngram (the characters), count, freq (the
        exact fraction of every n-gram counted, shown or not), docs (files holding it). A survey
        that counted no n-grams of length n raises ValueError.
        """
        pd = _pandas()
        if isinstance(n, bool) or not isinstance(n, int):
            raise TypeError(f"n must be int, not {type(n).__name__}")
        arrays = self._result.ngrams(length=n, **self._table_args(show, sort, order, ties, kanjidic))
        rank, no_rank = arrays["rank"]
        return pd.DataFrame({
            "rank": pd.arrays.IntegerArray(rank, no_rank),
            "ngram": pd.array(arrays["ngram"], dtype="string"),
            "count": pd.array(arrays["count"], dtype="int64"),
            "freq": pd.array(arrays["freq"], dtype="float64"),
            "docs": pd.array(arrays["docs"], dtype="int64"),
        })

    @property
    def ngram_length(self) -> Optional[int]:
        """The length of the n-grams the survey counted (2 or 3), None when it counted none."""
        return self._result.ngram_length() or None

    def stats(self, show: Union[str, Iterable[str], None] = None,
              kanjidic: Optional[StrPath] = None) -> dict[str, Any]:
        """The figures of kazoemi-cli --stats over the characters shown: tokens, distinct,
        coverage (share in percent -> how few characters make it), kanji (by KANJIDIC's lists,
        when it can be read) and lines (as kazoemi-cli prints them)."""
        return self._result.stats(show=_show_text(show), kanjidic=_kanjidic(kanjidic))

    def where(self, chars: Optional[str] = None, cls: Union[str, Iterable[str], None] = None, context: int = 20,
              jobs: Optional[int] = None, kanjidic: Optional[StrPath] = None) -> pandas.DataFrame:
        """Every occurrence of the characters `chars` (a str; a half-width kana with its mark is one),
        or of a class `cls` (kazoemi-cli where --class: a comma list or a list of names), in the
        survey's files read again as it read them: a DataFrame of path, line, column, char, left and
        right (`context` characters each side; line ends as "↵"), in file order. There are as many
        rows for a character as the table counts."""
        from . import where as _where

        return _where.where(self, chars=chars, cls=cls, context=context, jobs=jobs, kanjidic=kanjidic)

    def check(self, rules: Union[str, Iterable[str]] = "all", jobs: Optional[int] = None) -> pandas.DataFrame:
        """The characters of the survey's files that break elsewhere (kazoemi-cli check --rules:
        a comma list or a list of nec, ibm, gaiji, halfkana, radicals, compat, invalid,
        outside-jis): a DataFrame of path, line, column, char, rule, label and suggestion (NFKC's
        replacement, empty where none fits)."""
        from . import where as _where

        return _where.check(self, rules=rules, jobs=jobs)

    def compare(self, reference: Survey, show: Union[str, Iterable[str], None] = None, sort: str = "g2",
                min_g2: float = 0.0, kanjidic: Optional[StrPath] = None) -> pandas.DataFrame:
        """This survey (the study) against `reference`, character by character, as kazoemi-cli
        compare computes it: a DataFrame of every character either counted that `show` lets
        through, with the columns of kazoemi-cli compare --format json.

        For a character counted a times here (c characters in all) and b times in the reference
        (d in all): study and reference (a and b), study_pm and reference_pm (per million: a/c
        and b/d times 1,000,000), g2 (log-likelihood G², a zero count adding nothing), p (the
        marks "*" to "****" of p < 0.05, 0.01, 0.001, 0.0001: G² of 3.84, 6.63, 10.83, 15.13),
        log_ratio (Hardie's Log Ratio, log2 of (a/c)/(b/d) with a zero count taken as 0.5),
        pct_diff (%DIFF, (a/c - b/d)/(b/d) times 100: inf where the reference has none of the
        character; the JSON of kazoemi-cli has null there) and use ("+" used more here, "-" less,
        "=" the same share). c and d are the whole counts, whatever `show` leaves out.

        sort: "g2" (the largest G² first) or "ratio" (the largest Log Ratio first); min_g2 leaves
        out rows whose G² is below it; show and kanjidic as for table(). A survey that counted no
        character raises ValueError."""
        pd = _pandas()
        if not isinstance(reference, Survey):
            raise TypeError(f"reference must be a Survey, not {type(reference).__name__}")
        if isinstance(min_g2, bool) or not isinstance(min_g2, (int, float)):
            raise TypeError(f"min_g2 must be a number, not {type(min_g2).__name__}")
        if math.isnan(min_g2):
            raise ValueError("min_g2 must be a number, not NaN")
        got = self._result.compare(reference=reference._result, show=_show_text(show),
                                   sort=_choice("sort", sort, ("g2", "ratio")), min_g2=float(min_g2),
                                   kanjidic=_kanjidic(kanjidic))
        for side, total in (("study", got["study_total"]), ("reference", got["reference_total"])):
            if total <= 0:
                raise ValueError(f"{side}: no character was counted")
        columns = {"char": "string", "label": "string", "study": "int64", "reference": "int64",
                   "study_pm": "float64", "reference_pm": "float64", "g2": "float64", "p": "string",
                   "log_ratio": "float64", "pct_diff": "float64", "use": "string"}
        return pd.DataFrame({name: pd.array(got[name], dtype=dtype) for name, dtype in columns.items()},
                            columns=list(columns))

    def plot(self, kind: str = "coverage", top: int = 30, show: Union[str, Iterable[str], None] = None,
             ax: Optional[Axes] = None, kanjidic: Optional[StrPath] = None) -> Axes:
        """Draws the survey with matplotlib, in an installed Japanese font (IPA Gothic when
        installed): kind "coverage" (the share of all characters the most used ones make, by
        how many of them), "top" (the counts of the `top` most used characters) or "categories"
        (the characters counted in each group of --show). Draws on `ax`, or on a new figure of
        pyplot; returns the Axes (ax.figure.savefig("plot.png") saves it). show and kanjidic
        as for table()."""
        _choice("kind", kind, ("coverage", "top", "categories"))
        top = _count("top", top)
        from matplotlib.font_manager import FontProperties

        font = FontProperties(family=[_japanese_font(), "DejaVu Sans"])
        if ax is None:
            import matplotlib.pyplot as plt

            ax = plt.figure().add_subplot()
        if kind == "coverage":
            table = self.table(show=show, kanjidic=kanjidic)
            ax.plot(range(1, len(table) + 1), table["cum"].to_numpy() * 100)
            ax.set_xlabel("文字の種類数 (出現回数の多い順)", fontproperties=font)
            ax.set_ylabel("累積比率 (%)", fontproperties=font)
            ax.set_title("累積比率", fontproperties=font)
            ax.set_ylim(0, 100)
        else:
            if kind == "top":
                table = self.table(show=show, kanjidic=kanjidic).head(top)
                captions = list(table["label"])
                values = list(table["count"])
                ax.set_title(f"出現回数の多い文字 (上位{len(captions)})", fontproperties=font)
                ax.set_xlabel("文字", fontproperties=font)
            else:
                shown = _show_text(show).split(",")
                groups = [name for name in _GROUPS if name in shown]
                captions = [_GROUPS[name] for name in groups]
                values = [int(self.table(show=name, kanjidic=kanjidic)["count"].sum()) for name in groups]
                ax.set_title("文字種別の字数", fontproperties=font)
            ax.bar(range(len(values)), values)
            ax.set_xticks(range(len(values)))
            ax.set_xticklabels(captions, fontproperties=font, rotation=90 if kind == "categories" else 0)
            ax.set_ylabel("出現回数", fontproperties=font)
        return ax

    def save(self, path: StrPath) -> None:
        """Saves the survey (a SQLite file; the old file stays unless the whole survey is written).
        A link is followed; a FIFO, a device, a folder or one of the files surveyed raises OSError,
        a path holding NUL ValueError."""
        self._result.save(_path("path", path))

    @property
    def encoding(self) -> str:
        """How the files were read: "sjis", or another choice ("auto" after merging different ones)."""
        return self._result.mode()

    def __add__(self, other: Survey) -> Survey:
        if not isinstance(other, Survey):
            return NotImplemented
        return merge([self, other])

    def __len__(self) -> int:
        """The number of files of the survey, also those that could not be read."""
        return self._result.file_count()

    def __eq__(self, other: object) -> bool:
        """The same record: the same files with the same outcomes, counts and log lines, the same
        mode and the same heading date."""
        if not isinstance(other, Survey):
            return NotImplemented
        return self._result == other._result

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> tuple[Any, tuple[bytes]]:
        return (_from_bytes, (self._result.to_bytes(),))

    def _outcomes(self) -> tuple[int, int]:
        files = self._result.files()
        return len(files), sum(1 for f in files if f[1] == "processed")

    def __repr__(self) -> str:
        files, processed = self._outcomes()
        return f"<kazoemi.Survey {files} files, {processed} processed, {self.encoding}>"

    def _repr_html_(self) -> str:
        """A short summary table, as Jupyter shows a survey."""
        from html import escape

        files, processed = self._outcomes()
        figures = self._result.stats(show=_SHOW_ALL, kanjidic=_kazoemi.default_kanjidic)
        rows = [("files", f"{files:,}"), ("processed", f"{processed:,}"), ("errors", f"{files - processed:,}"),
                ("characters", f"{figures['tokens']:,}"), ("distinct", f"{figures['distinct']:,}"),
                ("encoding", self.encoding), ("date", self._result.heading())]
        cells = "".join(f"<tr><th style='text-align:left'>{escape(name)}</th><td>{escape(str(value))}</td></tr>"
                        for name, value in rows)
        return f"<table><caption>kazoemi.Survey</caption>{cells}</table>"


def _item(item: object) -> str:
    if not isinstance(item, str):
        raise TypeError(f"items: names are str, not {type(item).__name__}")
    return item


def _count(name: str, value: object) -> int:
    """An int of at least 1 (a NumPy integer too; not a bool, a float or a str)."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    try:
        number = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None
    if number < 1:
        raise ValueError(f"{name}={number}: must be at least 1")
    return number


def _from_bytes(data: bytes) -> Survey:
    return Survey(_kazoemi.from_bytes(data))


def survey(paths: Union[StrPath, Iterable[StrPath]], encoding: str = "sjis", jobs: Optional[int] = None,
           errors: str = "record", ngrams: Optional[int] = None, text: str = "plain") -> Survey:
    """Surveys the files at `paths` in that order, as kazoemi-cli does. A ZIP or tar file (plain
    or compressed) or a single compressed file (.gz, .bz2, .xz, .zst) among them stands for its
    members, each a file of the survey whose path is the archive's, "/", and the member's.

    encoding: how the files are read, one of ENCODINGS ("sjis" by default; "auto" finds each
    file's), in any case and with or without "-" ("UTF8", "cp932" and "Shift_JIS" are fine).
    jobs: files read and counted at the same time (an int, the number of cores by default).
    text: what of each file is counted, one of TEXT_MODES: "plain" (every byte, the default),
    "aozora" (the body of a work in Aozora Bunko's format or XHTML: ruby, notes, the title and
    source blocks left out, each gaiji note counted as the character it names), "html" (the
    text of an HTML page) or "auto" (each file as its start shows). The report says per file
    what leaving the markup out changed.
    errors: "record" (the default) makes a file that cannot be opened or read, or changes while
    it is read, an error file of the survey, as in kazoemi-cli (files() gives the reason);
    "raise" ends the survey at the first such file with an OSError whose filename is the file's
    and strerror the reason: FileNotFoundError, PermissionError and so on where the system said
    why, OSError with errno None for a FIFO or a device, or a file that changed. Empty files and
    files that are no text are error files either way. A path holding NUL raises ValueError,
    memory running out MemoryError.
    ngrams: 2 or 3 counts the character n-grams too (Survey.ngrams), as kazoemi-cli --ngrams does.

    Ctrl-C (or a Jupyter interrupt) ends the survey before its next file with KeyboardInterrupt.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    try:
        given = list(paths)
    except TypeError:
        raise TypeError(f"paths: a path or paths, not {type(paths).__name__}") from None
    names = [_path("paths", p) for p in given]
    if not isinstance(encoding, str):
        raise TypeError(f"encoding must be str, not {type(encoding).__name__}")
    jobs = _kazoemi.default_jobs() if jobs is None else _count("jobs", jobs)
    stop = _choice("errors", errors, ("record", "raise")) == 1
    if ngrams is not None and (isinstance(ngrams, bool) or not isinstance(ngrams, int)):
        raise TypeError(f"ngrams must be int or None, not {type(ngrams).__name__}")
    mode = _choice("text", text, TEXT_MODES)
    try:
        return Survey(_kazoemi.survey(names, encoding, jobs, stop, ngrams or 0, mode))
    except _kazoemi.UnreadableFile as e:
        path, reason = e.args
        raise OSError(_ERRNO_OF_TEXT.get(reason), reason, os.fsdecode(path)) from None


def load(path: StrPath) -> Survey:
    """Reads a survey saved by Survey.save or kazoemi-cli --save. A file that is not there
    raises FileNotFoundError (with its filename), one that is no saved survey OSError saying so, a
    path holding NUL ValueError."""
    name = _path("path", path)
    os.stat(name)  # FileNotFoundError, PermissionError... with the filename, as open() raises them
    return Survey(_kazoemi.load(name))


def merge(surveys: Iterable[Survey]) -> Survey:
    """One survey of the files of all `surveys`, in order: what surveying them all at once
    gives, but for the date in the report heading (now, or SOURCE_DATE_EPOCH)."""
    surveys = list(surveys)
    if not surveys:
        raise ValueError("surveys: nothing to merge")
    for s in surveys:
        if not isinstance(s, Survey):
            raise TypeError(f"surveys: each a Survey, not {type(s).__name__}")
    return Survey(_kazoemi.merge([s._result for s in surveys]))
