# SPDX-License-Identifier: MIT
"""Where characters stand in a survey's files (Survey.where) and what in them breaks elsewhere
(Survey.check): the files read again as the survey read them."""

from __future__ import annotations

import os
from collections.abc import Iterable, Sequence
from typing import TYPE_CHECKING, Any, Optional, Union

from . import _kazoemi

if TYPE_CHECKING:
    import pandas

    from . import Survey

_WHERE_COLUMNS = {"path": "string", "line": "int64", "column": "int64", "char": "string", "left": "string",
                  "right": "string"}
_CHECK_COLUMNS = {"path": "string", "line": "int64", "column": "int64", "char": "string", "rule": "string",
                  "label": "string", "suggestion": "string"}


def _paths(survey: Survey) -> list[bytes]:
    # Only the files the survey counted have anything to show.
    return [path for path, outcome, *_ in survey._result.files() if outcome == "processed"]


def _jobs(jobs: Optional[int]) -> int:
    return int(jobs) if jobs is not None else (os.cpu_count() or 1)


def _frame(rows: Sequence[tuple[Any, ...]], columns: dict[str, str]) -> pandas.DataFrame:
    import pandas as pd

    decoded = [(os.fsdecode(path), *rest) for path, *rest in rows]
    return pd.DataFrame(decoded, columns=list(columns)).astype(columns)


def where(survey: Survey, chars: Optional[str] = None, cls: Union[str, Iterable[str], None] = None,
          context: int = 20, jobs: Optional[int] = None,
          kanjidic: Union[str, bytes, os.PathLike[str], os.PathLike[bytes], None] = None) -> pandas.DataFrame:
    if (chars is None) == (cls is None):
        raise ValueError("give chars or cls")
    if cls is not None and not isinstance(cls, str):
        cls = ",".join(cls)
    rows = _kazoemi.where(_paths(survey), survey._result.mode(), chars, cls, int(context), _jobs(jobs),
                          os.fspath(kanjidic) if kanjidic is not None else _kazoemi.default_kanjidic)
    return _frame(rows, _WHERE_COLUMNS)


def check(survey: Survey, rules: Union[str, Iterable[str]] = "all", jobs: Optional[int] = None) -> pandas.DataFrame:
    if not isinstance(rules, str):
        rules = ",".join(rules)
    rows = _kazoemi.check(_paths(survey), survey._result.mode(), rules, _jobs(jobs))
    return _frame(rows, _CHECK_COLUMNS)
