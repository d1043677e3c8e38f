# SPDX-License-Identifier: MIT
"""Fixtures of the Python module's tests: a small corpus of every kind of file, and kazoemi-cli."""

import os
import subprocess

import pytest

# The same heading date in every survey, of Python and of kazoemi-cli alike.
os.environ["SOURCE_DATE_EPOCH"] = "954579900"


@pytest.fixture(scope="session")
def cli():
    """Runs the built kazoemi-cli; returns its standard output as bytes."""
    path = os.environ["KAZOEMI_CLI"]

    def run(*args, check=True):
        done = subprocess.run([path, *map(os.fsdecode, args)], capture_output=True)
        if check and done.returncode not in (0, 1):
            raise AssertionError(done.stderr.decode())
        return done.stdout

    return run


@pytest.fixture(scope="session")
def corpus(tmp_path_factory):
    """Files of every outcome, in a fixed order: Shift-JIS with kana pairs and broken sequences,
    UTF-8 with characters CP932 cannot hold, empty, missing, no text, a name that is no UTF-8."""
    d = tmp_path_factory.mktemp("corpus")
    files = {
        "a.txt": "ｶﾞ漢字テスト、学校の先生\r\nabc\tdef\r\n".encode("cp932") + b"\x82\xa0\x82\n\x88",
        "u.txt": "漢字𠮷 😀\nあ𠮷\n".encode("utf-8"),
        "empty.txt": b"",
        "bin.dat": b"MZ\x00\x01",
        "b.txt": "日本語の文章です。\n".encode("cp932") * 20,
        b"\xff\xfe-name.txt": "名前\n".encode("cp932"),
    }
    paths = []
    for name, data in files.items():
        path = os.path.join(os.fsencode(d), os.fsencode(name))
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    paths.insert(3, os.path.join(os.fsencode(d), b"missing.txt"))
    return paths
