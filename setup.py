# SPDX-License-Identifier: MIT
"""Builds the extension of the Python module with the project's own CMake build (see pyproject.toml).

Only the core and the module are built (no window, benchmarks or tests), for the Python that runs
this script; the extension is put beside the pure-Python modules of the package.
"""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# Away from build/, the developers' own CMake build (both are ignored by git); a test builds
# elsewhere through KAZOEMI_PIP_BUILD so that it leaves the source tree as it was.
BUILD_BASE = Path(os.environ.get("KAZOEMI_PIP_BUILD", ROOT / "build-python"))
BUILD_BASE.mkdir(parents=True, exist_ok=True)


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(kazoemi VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DKAZOEMI_BUILD_GUI=OFF", "-DKAZOEMI_BUILD_BENCH=OFF", "-DKAZOEMI_BUILD_PYTHON=ON",
             "-DKAZOEMI_BUILD_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}"],
            check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "kazoemi_python"], check=True)
        built = next((build / "python" / "kazoemi").glob("_kazoemi*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=project_version(),
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
    ext_modules=[Extension("kazoemi._kazoemi", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
