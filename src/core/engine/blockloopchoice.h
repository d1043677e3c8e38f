#pragma once
// Which loop counts the 64-byte blocks of a file.
namespace kazoemi {

// The loops that count 64-byte blocks: the portable one every processor runs, one for x86-64
// processors with BMI1/2 and AVX2, one for those with AVX-512 (BW and VBMI2). Fastest is the best
// this processor has. All give the same counts; tests run each one the processor has.
enum class BlockLoopChoice { Fastest, Portable, Avx2, Avx512 };
bool BlockLoopAvailable(BlockLoopChoice loop);

}  // namespace kazoemi
