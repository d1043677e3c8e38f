// SPDX-License-Identifier: MIT
#pragma once
// Which loop counts the 64-byte blocks of a file.
namespace kazoemi {

// The loops that count 64-byte blocks: the portable one every processor runs, one for x86-64
// processors with BMI1/2 and AVX2, one for those with AVX-512 (BW and VBMI2). Fastest is the best
// this processor has, unless the environment variable below names another. All give the same
// counts; tests run each one the processor has.
enum class BlockLoopChoice { Fastest, Portable, Avx2, Avx512 };

// True when this processor can run `loop` (always for Fastest and Portable).
bool BlockLoopAvailable(BlockLoopChoice loop);

// KAZOEMI_BLOCK_LOOP=portable, avx2 or avx512 makes Fastest stand for that loop, so that the loops
// can be compared on one machine: in a run of the command-line tool, the benchmarks or the tests.
// It is read once, the first time a loop is chosen. A value that names no loop, or a loop this
// processor lacks, is passed over without a word, and Fastest stays the best loop there is.
inline constexpr const char* kBlockLoopVariable = "KAZOEMI_BLOCK_LOOP";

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
