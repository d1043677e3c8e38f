# SPDX-License-Identifier: MIT
"""kazoemi behaves as a Python package is expected to: Ctrl-C stops a survey, wrong arguments raise
the usual exceptions, the type hints check, plots draw Japanese, and a.compare(b) gives the
keyness kazoemi-cli compare gives."""

import json
import math
import os
import signal
import subprocess
import sys
import threading
import time
import warnings
from pathlib import Path

import pytest

import kazoemi

ROOT = Path(__file__).resolve().parents[2]
PACKAGE_PARENT = Path(kazoemi.__file__).resolve().parents[1]


def test_ctrl_c_ends_a_long_survey_at_once(tmp_path):
    one = tmp_path / "one.txt"
    one.write_bytes("日本語の文\n".encode("cp932"))
    # Some 20 seconds of work (2,000,000 files); the signal comes when it is well under way.
    paths = [os.fsencode(one)] * 2_000_000
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    timer = threading.Timer(2.0, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt) as caught:
            kazoemi.survey(paths, jobs=2)
        arrived = time.monotonic()
    finally:
        timer.cancel()
    assert sent and arrived - sent[0] < 1.0
    # Raised by the run itself, not by the Python code around it.
    assert "_kazoemi.survey(" in str(caught.traceback[-1].statement)
    # The run that was cut short leaves nothing behind: the next one is whole.
    assert len(kazoemi.survey([one] * 3)) == 3
    assert kazoemi.survey([one] * 3).table()["count"].sum() == 3 * 5


@pytest.mark.parametrize("call,error,message", [
    (lambda p: kazoemi.survey(p, jobs="x"), TypeError, "jobs must be an int, not str"),
    (lambda p: kazoemi.survey(p, jobs=2.5), TypeError, "jobs must be an int, not float"),
    (lambda p: kazoemi.survey(p, jobs=True), TypeError, "jobs must be an int, not bool"),
    (lambda p: kazoemi.survey(p, jobs=0), ValueError, "jobs=0"),
    (lambda p: kazoemi.survey(p, encoding=None), TypeError, "encoding must be str, not NoneType"),
    (lambda p: kazoemi.survey(p, encoding="latin-1"), ValueError, "encoding='latin-1'"),
    (lambda p: kazoemi.survey(p, errors="ignore"), ValueError, "errors='ignore'"),
    (lambda p: kazoemi.survey(5), TypeError, "paths"),
    (lambda p: kazoemi.survey([p, 5]), TypeError, "paths"),
    (lambda p: kazoemi.survey(p).table(sort=1), TypeError, "sort must be str"),
    (lambda p: kazoemi.survey(p).table(show=["kana", 3]), TypeError, "show"),
    (lambda p: kazoemi.survey(p).table(show="kanji3"), ValueError, "show='kanji3'"),
    (lambda p: kazoemi.survey(p).export(items=["char", 1]), TypeError, "items"),
    (lambda p: kazoemi.survey(p).find(0x8140, by="sjis"), TypeError, "word must be str"),
    (lambda p: kazoemi.survey(p).plot(kind="pie"), ValueError, "kind='pie'"),
    (lambda p: kazoemi.survey(p).compare("ref.kzs"), TypeError, "reference must be a Survey"),
    (lambda p: kazoemi.survey(p).compare(kazoemi.survey(p), sort="p"), ValueError, "sort='p'"),
    (lambda p: kazoemi.survey(p).compare(kazoemi.survey(p), min_g2="3.84"), TypeError, "min_g2"),
    (lambda p: kazoemi.merge([kazoemi.survey(p), p]), TypeError, "surveys"),
    (lambda p: kazoemi.load(3.5), TypeError, "path"),
])
def test_wrong_arguments_raise_what_python_raises(tmp_path, call, error, message):
    path = tmp_path / "a.txt"
    path.write_bytes(b"abc\n")
    with pytest.raises(error, match=message.replace("(", r"\(").replace("[", r"\[")):
        call(path)


def test_missing_saved_survey_is_file_not_found(tmp_path):
    missing = tmp_path / "missing.kzs"
    with pytest.raises(FileNotFoundError) as caught:
        kazoemi.load(missing)
    assert caught.value.filename == os.fsencode(missing) or caught.value.filename == str(missing)


def test_errors_raise_stops_at_the_first_unreadable_file(tmp_path):
    good = tmp_path / "good.txt"
    good.write_bytes(b"abc\n")
    (tmp_path / "folder").mkdir()
    empty = tmp_path / "empty.txt"
    empty.write_bytes(b"")
    cases = [(tmp_path / "missing.txt", FileNotFoundError, "No such file or directory"),
             (tmp_path / "folder", IsADirectoryError, "Is a directory")]
    os.mkfifo(tmp_path / "fifo")
    cases.append((tmp_path / "fifo", OSError, "通常のファイルではありません"))
    for bad, error, reason in cases:
        with pytest.raises(error) as caught:
            kazoemi.survey([good, empty, bad, good], errors="raise", jobs=3)
        assert (caught.value.filename, caught.value.strerror) == (str(bad), reason)
        # By default the same file is an error file of the survey, with the same reason.
        recorded = kazoemi.survey([good, empty, bad, good]).files()
        assert recorded["outcome"].tolist() == ["processed", "empty", "open_failed", "processed"]
        assert recorded["reason"][2] == reason
    # An empty file or one that is no text is no reason to stop.
    assert len(kazoemi.survey([good, empty], errors="raise")) == 2


def test_version_is_the_builds():
    cmake = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    assert f"project(kazoemi VERSION {kazoemi.__version__} " in cmake
    cli = subprocess.run([os.environ["KAZOEMI_CLI"], "--version"], capture_output=True, check=True)
    assert cli.stdout.decode().splitlines()[0] == f"kazoemi-cli {kazoemi.__version__}"


def test_len_eq_and_html(tmp_path):
    a = tmp_path / "a.txt"
    a.write_bytes("漢字<b>&\n".encode("cp932"))
    b = tmp_path / "b.txt"
    b.write_bytes("かな\n".encode("cp932"))
    ab = kazoemi.survey([a, b, tmp_path / "missing.txt"])
    assert len(ab) == 3 and len(kazoemi.merge([ab, ab])) == 6
    saved = tmp_path / "ab.kzs"
    ab.save(saved)
    assert ab == kazoemi.load(saved) == kazoemi.survey([a]) + kazoemi.survey([b, tmp_path / "missing.txt"])
    assert ab != kazoemi.survey([b, a, tmp_path / "missing.txt"])
    assert ab != kazoemi.survey([a, b, tmp_path / "missing.txt"], encoding="auto")
    assert ab != "ab" and ab.__eq__("ab") is NotImplemented
    with pytest.raises(TypeError):
        hash(ab)
    html = ab._repr_html_()
    for row in ("<th style='text-align:left'>files</th><td>3</td>",
                "<th style='text-align:left'>processed</th><td>2</td>",
                "<th style='text-align:left'>errors</th><td>1</td>",
                f"<th style='text-align:left'>characters</th><td>{ab.stats()['tokens']}</td>",
                "<th style='text-align:left'>encoding</th><td>sjis</td>"):
        assert row in html
    assert html.startswith("<table>") and html.endswith("</table>")


def test_stubs_and_hints_check_with_mypy(tmp_path):
    pytest.importorskip("mypy")
    config = ROOT / "pyproject.toml"

    def mypy(*args):
        return subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(config), "--no-incremental",
                               "--cache-dir", str(tmp_path / "cache"), *args],
                              capture_output=True, text=True, cwd=PACKAGE_PARENT)

    done = mypy("-p", "kazoemi")
    assert done.returncode == 0, done.stdout
    # The stubs of the extension say what it takes and gives.
    stubtest = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "--mypy-config-file", str(config),
         "--allowlist", str(ROOT / "tests/python/stubtest-allowlist.txt"), "kazoemi._kazoemi"],
        capture_output=True, text=True, cwd=PACKAGE_PARENT,
        env=dict(os.environ, MYPYPATH=str(PACKAGE_PARENT), PYTHONPATH=str(PACKAGE_PARENT)))
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    # A user's code: what is right passes, what is wrong is found.
    good = tmp_path / "good.py"
    good.write_text(
        "import kazoemi\n"
        "s: kazoemi.Survey = kazoemi.survey(['a.txt'], encoding='auto', jobs=2, errors='raise')\n"
        "n: int = len(s)\n"
        "row: int | None = s.find('漢')\n"
        "text: str = s.report() + kazoemi.__version__\n"
        "data: bytes = s.export(format='json')\n"
        "lines: list[str] = s.log()\n"
        "same: bool = s == kazoemi.load('a.kzs')\n")
    done = mypy(str(good))
    assert done.returncode == 0, done.stdout
    bad = tmp_path / "bad.py"
    bad.write_text(
        "import kazoemi\n"
        "s = kazoemi.survey(['a.txt'], jobs='x')\n"
        "t: int = s.report()\n"
        "kazoemi.load(3)\n")
    done = mypy(str(bad))
    assert done.returncode == 1
    assert [line.split(":")[1] for line in done.stdout.splitlines() if ": error:" in line] == ["2", "3", "4"]


def test_stub_signatures_are_the_bindings():
    # stubtest cannot see the parameters of pybind11's functions: their names are compared here,
    # against the signature pybind11 writes at the head of each docstring ("argN" where a binding
    # names none: only the position counts then).
    import ast
    import re

    from kazoemi import _kazoemi

    stub = ast.parse((PACKAGE_PARENT / "kazoemi" / "_kazoemi.pyi").read_text(encoding="utf-8"))
    functions = [(_kazoemi, node) for node in stub.body if isinstance(node, ast.FunctionDef)]
    for node in stub.body:
        if isinstance(node, ast.ClassDef) and node.name == "Result":
            functions += [(_kazoemi.Result, f) for f in node.body if isinstance(f, ast.FunctionDef)]
    assert len(functions) > 15
    for owner, node in functions:
        signature = getattr(owner, node.name).__doc__.splitlines()[0]
        assert signature.startswith(node.name + "(")
        runtime = [part.split(":")[0].strip() for part in re.search(r"\((.*)\) ->", signature).group(1).split(", ")
                   if part]
        stubbed = [a.arg for a in node.args.args]
        assert len(runtime) == len(stubbed), node.name
        for mine, theirs in zip(stubbed, runtime):
            assert re.fullmatch(r"arg\d+", theirs) or mine == theirs, (node.name, mine, theirs)


def test_installed_with_its_hints():
    for name in ("py.typed", "_kazoemi.pyi"):
        assert (PACKAGE_PARENT / "kazoemi" / name).is_file()


@pytest.mark.parametrize("kind", ["coverage", "top", "categories"])
def test_plot_draws_japanese_without_missing_glyphs(tmp_path, kind):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    from matplotlib.figure import Figure

    text = tmp_path / "a.txt"
    text.write_bytes(("漢字の調べ、ｶﾞｷﾞ　かな カナ\r\n" * 3 + "齟齬\tabc\r\n").encode("cp932"))
    s = kazoemi.survey(text)
    png = tmp_path / f"{kind}.png"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ax = s.plot(kind=kind, top=40)
        ax.figure.savefig(png)
        # On an Axes of the caller's too.
        s.plot(kind=kind, ax=Figure().add_subplot()).figure.savefig(tmp_path / "own.png")
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    texts = [ax.get_title()] + [t.get_text() for t in ax.get_xticklabels()]
    if kind == "top":
        assert texts[1:] == s.table()["label"].tolist()
        assert {"漢", "齟", "ｶﾞ", "SPC", "WSP", "TAB"} <= set(texts)
    if kind == "categories":
        assert texts[1:] == ["タブ", "スペース", "ASCII", "半角カナ", "全角スペース", "第一水準", "第二水準",
                             "その他"]
    # The check is worth something: the same texts in matplotlib's own font do warn.
    with pytest.warns(UserWarning, match="missing from current font"):
        figure = Figure()
        figure.add_subplot().set_title(ax.get_title(), fontfamily="DejaVu Sans")
        figure.savefig(tmp_path / "boxes.png")


def test_without_pandas_the_message_says_what_to_install(tmp_path):
    text = tmp_path / "a.txt"
    text.write_bytes(b"aaab")
    script = (
        "import sys\n"
        "sys.modules['pandas'] = None  # as if it were not installed\n"
        "import kazoemi\n"
        "s = kazoemi.survey(sys.argv[1])\n"
        "print(s.report().count(chr(10)) > 0, len(s), s.find('a'))\n"
        "for call in (s.table, s.files, lambda: s.compare(s)):\n"
        "    try:\n"
        "        call()\n"
        "    except ImportError as e:\n"
        "        print(type(e).__name__, e.name, e)\n")
    done = subprocess.run([sys.executable, "-c", script, str(text)], capture_output=True, text=True, check=True)
    lines = done.stdout.splitlines()
    assert lines[0] == "True 1 1"
    assert len(lines) == 4
    for line in lines[1:]:
        assert line.startswith("ImportError pandas ") and "install python3-pandas" in line


# Keyness -------------------------------------------------------------------------------------

# Counts of the study (600 characters) and, in the fixture, of the reference (1,200): over-used,
# under-used, one only in each, and 漢 with the same share in both.
STUDY = {"ア": 500, "イ": 50, "ウ": 10, "漢": 40}
MARKS = ((15.13, "****"), (10.83, "***"), (6.63, "**"), (3.84, "*"))


def keyness(a, b, c, d):
    """The measures of a pair of counts, by the textbook formulas."""
    e1, e2 = c * (a + b) / (c + d), d * (a + b) / (c + d)
    g2 = 2 * ((a * math.log(a / e1) if a else 0.0) + (b * math.log(b / e2) if b else 0.0))
    ratio = math.log2(((a or 0.5) / c) / ((b or 0.5) / d))
    pct = math.inf if b == 0 else (a / c - b / d) / (b / d) * 100
    use = "+" if a * d > b * c else "-" if a * d < b * c else "="
    mark = next((m for limit, m in MARKS if g2 >= limit), "")
    return {"study": a, "reference": b, "study_pm": a / c * 1e6, "reference_pm": b / d * 1e6, "g2": g2,
            "p": mark, "log_ratio": ratio, "pct_diff": pct, "use": use}


def write_counts(path, counts):
    path.write_bytes("".join(ch * n for ch, n in counts.items()).encode("cp932"))
    return path


@pytest.fixture
def pair(tmp_path):
    study = write_counts(tmp_path / "study.txt", STUDY)
    # The reference in two files, to compare with merges as well.
    first = write_counts(tmp_path / "ref1.txt", {"ア": 300, "イ": 700})
    second = write_counts(tmp_path / "ref2.txt", {"エ": 120, "漢": 80})
    return study, first, second


def assert_rows_match(got, want):
    assert list(got) == list(want)
    for ch in want:
        for column, value in want[ch].items():
            if isinstance(value, float) and math.isfinite(value):
                assert got[ch][column] == pytest.approx(value, rel=1e-9, abs=1e-9), (ch, column)
            else:
                assert got[ch][column] == value, (ch, column)


def by_char(frame):
    return {row["char"]: {k: v for k, v in row.items() if k not in ("char", "label")}
            for row in frame.astype(object).to_dict(orient="records")}


def test_compare_agrees_with_an_independent_computation(pair):
    study_path, first, second = pair
    study = kazoemi.survey(study_path)
    # The counts as the tables give them, the measures by the formulas.
    a = dict(zip(study.table()["char"], study.table()["count"]))
    reference = kazoemi.survey([first, second])
    b = dict(zip(reference.table()["char"], reference.table()["count"]))
    assert (sum(a.values()), sum(b.values())) == (600, 1200)
    chars = set(a) | set(b)
    want = {ch: keyness(a.get(ch, 0), b.get(ch, 0), 600, 1200) for ch in chars}
    for sort, key in (("g2", "g2"), ("ratio", "log_ratio")):
        got = study.compare(reference, sort=sort)
        assert list(got.columns) == ["char", "label", "study", "reference", "study_pm", "reference_pm", "g2",
                                     "p", "log_ratio", "pct_diff", "use"]
        ordered = dict(sorted(want.items(), key=lambda item: -item[1][key]))
        assert_rows_match(by_char(got), ordered)
    rows = by_char(study.compare(reference))
    assert (rows["漢"]["use"], rows["漢"]["g2"], rows["漢"]["p"]) == ("=", 0.0, "")
    assert rows["ウ"]["pct_diff"] == math.inf and rows["エ"]["pct_diff"] == -100.0
    assert rows["ア"]["use"] == "+" and rows["イ"]["use"] == "-" and rows["ア"]["p"] == "****"
    # The filters: a G² floor, and show, which leaves the totals as they are.
    assert set(by_char(study.compare(reference, min_g2=3.84))) == {ch for ch in want if want[ch]["g2"] >= 3.84}
    kana = by_char(study.compare(reference, show="zspace,kana,other"))
    assert "漢" not in kana and kana["ア"]["g2"] == pytest.approx(want["ア"]["g2"], rel=1e-9)
    # Either side may be a merge.
    merged = kazoemi.survey(first) + kazoemi.survey(second)
    assert study.compare(merged).equals(study.compare(reference))
    assert merged.compare(study).equals(reference.compare(study))
    # A survey that counted nothing cannot be compared.
    empty = kazoemi.survey(study_path.parent / "missing.txt")
    with pytest.raises(ValueError, match="reference: no character"):
        study.compare(empty)


def test_compare_is_the_clis(pair, cli, tmp_path):
    study_path, first, second = pair
    study, reference = kazoemi.survey(study_path), kazoemi.survey([first, second])
    study.save(tmp_path / "s.kzs")
    reference.save(tmp_path / "r.kzs")
    for sort in ("g2", "ratio"):
        exported = json.loads(cli("compare", "--format", "json", "--sort", sort, tmp_path / "s.kzs",
                                  tmp_path / "r.kzs"))
        got = study.compare(reference, sort=sort).astype(object).to_dict(orient="records")
        assert [r["char"] for r in got] == [r["char"] for r in exported["rows"]]
        for mine, theirs in zip(got, exported["rows"]):
            theirs = dict(theirs, pct_diff=math.inf if theirs["pct_diff"] is None else theirs["pct_diff"])
            assert mine == pytest.approx(theirs, rel=1e-12)
