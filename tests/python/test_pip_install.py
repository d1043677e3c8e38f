# SPDX-License-Identifier: MIT
"""`pip install .` from the source tree, as the README tells, into a virtual environment that sees
Debian's packages: the installed module surveys as the built one does."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import kazoemi

ROOT = Path(__file__).resolve().parents[2]


@pytest.mark.skipif(subprocess.run([sys.executable, "-c", "import ensurepip"]).returncode != 0,
                    reason="python3-venv is not installed")
def test_pip_install_builds_and_installs_the_module(tmp_path, corpus):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    env = dict(os.environ, KAZOEMI_PIP_BUILD=str(tmp_path / "build"), PYTHONPATH="")
    subprocess.run([str(venv / "bin" / "pip"), "install", "-q", "--no-build-isolation", "--no-index", str(ROOT)],
                   check=True, env=env, cwd=tmp_path)
    script = ("import kazoemi, os, sys; print(kazoemi.__file__); "
              "sys.stdout.buffer.write(kazoemi.survey([os.fsencode(p) for p in sys.argv[1:]]).report().encode())")
    done = subprocess.run([str(venv / "bin" / "python"), "-c", script, *map(os.fsdecode, corpus)],
                          check=True, env=env, cwd=tmp_path, capture_output=True)
    where, _, report = done.stdout.partition(b"\n")
    assert where.decode().startswith(str(venv))
    # With its type information: the stubs of the extension and the marker that the hints hold.
    assert all((Path(where.decode()).parent / name).is_file() for name in ("py.typed", "_kazoemi.pyi"))
    assert report.decode() == kazoemi.survey(corpus).report()
