#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything with warnings as errors, and runs every test:
#   build/       the normal build, the whole suite;
#   build-asan/  the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   build-tsan/  the tests of what runs on several threads, under ThreadSanitizer;
#   build-fuzz/  the libFuzzer targets (clang), each for a short fixed number of runs over its seeds.
# A longer fuzzing session is scripts/fuzz.sh TARGET SECONDS.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
export QT_QPA_PLATFORM=offscreen

# The tests that run code on several threads, for the ThreadSanitizer build.
tsan_tests='^(SurveyJobs|ReadAhead|BadInput|Survey|StreamingView|ChangedWhileRead|Concordance)|^e2e_(cli|where)$|^gui\.(survey|surveyview|where)$'

step() { printf '\n=== %s\n' "$*"; }

step "normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZOEMI_WERROR=ON >/dev/null
cmake --build build
# The package test builds the .deb files twice here, to find what makes two builds differ.
KAZOEMI_PACKAGE_REBUILD=1 ctest --test-dir build --output-on-failure -j2

# Any report of either sanitizer fails the test that caused it: UBSan stops at the first finding
# (-fno-sanitize-recover), ASan at the first error and, with LeakSanitizer, at exit on a leak
# (tests/lsan.supp names the one leak of another library that is let pass).
step "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZOEMI_WERROR=ON \
  -DKAZOEMI_SANITIZE=ON -DKAZOEMI_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

# The read-ahead of several jobs (the run's tests and the command line with --jobs), and the
# window's runs. Qt's own code is not instrumented; nothing of ours is suppressed.
step "thread sanitizer build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZOEMI_WERROR=ON \
  -DKAZOEMI_TSAN=ON -DKAZOEMI_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target kazoemi_core_tests kazoemi-cli kazoemi tst_gui_survey tst_gui_surveyview tst_gui_where
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j2 -R "$tsan_tests"

step "fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAZOEMI_WERROR=ON -DKAZOEMI_BUILD_FUZZ=ON -DKAZOEMI_BUILD_GUI=OFF -DKAZOEMI_BUILD_BENCH=OFF \
  -DKAZOEMI_BUILD_PYTHON=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all
ctest --test-dir build-fuzz -R '^fuzz_' --output-on-failure -j2
