// SPDX-License-Identifier: MIT
#pragma once
// The check of the fuzz targets: a condition that must hold for every input. __builtin_trap
// rather than abort(): it stops on the very instruction, whatever the build, so the crash report
// points at the check that failed.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            __builtin_trap(); \
        }                     \
    } while (0)
