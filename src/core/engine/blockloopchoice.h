// SPDX-License-Identifier: MIT
#pragma once
// Which kernels count the blocks of a file, in every encoding.
#include <string>

namespace kazoemi {

// The instruction sets the kernels are written for: the portable one every processor runs, one
// for x86-64 processors with BMI1/2 and AVX2, one for those with AVX-512 (BW, VBMI and VBMI2).
// Each has a Shift-JIS block loop and, where it pays, a loop of its own for a decoder (the others
// count with their plain fast loops; see kernels.h). Fastest is the best this processor has,
// unless the environment variable below names another. All give the same counts; tests run each
// one the processor has, in every encoding.
enum class BlockLoopChoice { Fastest, Portable, Avx2, Avx512 };

// True when this processor can run `loop` (always for Fastest and Portable).
bool BlockLoopAvailable(BlockLoopChoice loop);

// KAZOEMI_BLOCK_LOOP=portable, avx2 or avx512 makes Fastest stand for the kernels of that
// instruction set, for every encoding, so that they can be compared on one machine: in a run of
// the command-line tool, the window, Python, the benchmarks or the tests. It is read once, the
// first time kernels are chosen. A set this processor lacks gives the best one it has (so that a
// test or a script forcing avx512 runs anywhere); a value that names no set is refused by the
// programs at their start (UnknownBlockLoopVariable), and the core, if it is reached all the same,
// counts with the best set there is.
inline constexpr const char* kBlockLoopVariable = "KAZOEMI_BLOCK_LOOP";

// Whether `name` is the name of an instruction set as the variable gives it.
bool IsBlockLoopName(const char* name);
// The names the variable takes, "portable, avx2, avx512", for a message that refuses another.
std::string BlockLoopNames();
// The variable's value when it is set and names no instruction set, else nullptr.
const char* UnknownBlockLoopVariable();

// The loop's name as the variable gives it: "portable", "avx2", "avx512" ("fastest" for Fastest).
const char* BlockLoopName(BlockLoopChoice loop);

// The loops a processor can run besides the portable one.
struct BlockLoopSupport {
    bool avx2 = false;
    bool avx512 = false;
};

// What Fastest stands for on a processor with `support` when the variable holds `forced`
// (nullptr when it is not set): the loop it names when the processor has it, else the best one the
// processor has.
BlockLoopChoice ResolveFastestBlockLoop(const char* forced, BlockLoopSupport support);

// What Fastest stands for in this process: the variable as it was at the first call, on this
// processor.
BlockLoopChoice FastestBlockLoop();

}  // namespace kazoemi
