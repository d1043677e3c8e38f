"""Where characters stand in a survey's files (Survey.where) and what in them breaks elsewhere
(Survey.check): the files read again as the survey read them."""

import os

from . import _kazoemi

_WHERE_COLUMNS = {"path": "string", "line": "int64", "column": "int64", "char": "string", "left": "string",
                  "right": "string"}
_CHECK_COLUMNS = {"path": "string", "line": "int64", "column": "int64", "char": "string", "rule": "string",
                  "label": "string", "suggestion": "string"}


def _paths(survey):
    # Only the files the survey counted have anything to show.
    return [path for path, outcome, *_ in survey._result.files() if outcome == "processed"]


def _jobs(jobs):
    return int(jobs) if jobs is not None else (os.cpu_count() or 1)


def _frame(rows, columns):
    import pandas as pd

    rows = [(os.fsdecode(path), *rest) for path, *rest in rows]
    return pd.DataFrame(rows, columns=list(columns)).astype(columns)


def where(survey, chars=None, cls=None, context=20, jobs=None, kanjidic=None):
    if (chars is None) == (cls is None):
        raise ValueError("give chars or cls")
    if cls is not None and not isinstance(cls, str):
        cls = ",".join(cls)
    rows = _kazoemi.where(_paths(survey), survey._result.mode(), chars, cls, int(context), _jobs(jobs),
                          kanjidic or _kazoemi.default_kanjidic)
    return _frame(rows, _WHERE_COLUMNS)


def check(survey, rules="all", jobs=None):
    if not isinstance(rules, str):
        rules = ",".join(rules)
    rows = _kazoemi.check(_paths(survey), survey._result.mode(), rules, _jobs(jobs))
    return _frame(rows, _CHECK_COLUMNS)
