// SPDX-License-Identifier: MIT
#pragma once
// The kernels of one instruction set: the Shift-JIS block loop and the vector loops of the
// decoders, as one table per instruction set (portable, AVX2, AVX-512), so that a run picks the
// instruction set once and every encoding follows it. A decoder without a kernel of its own for
// an instruction set (nullptr) counts with its plain fast loop there. Internal to the engine.
#include <cstdint>

#include "engine/blockloop.h"

namespace kazoemi {
class KeyCounter;
}

namespace kazoemi::detail {

// A decoder's kernel counts whole blocks from p, a character start, while enough bytes are left
// before `end` (see decodeloops.h); `last` is the key counted just before p by the decoder's fast
// loop, or kViaKeys. Returns where it stopped, always a character start.
using ByteKernel = const unsigned char* (*)(KeyCounter&, const unsigned char*, const unsigned char*,
                                            unsigned&);
// ISO-2022-JP: also the decoder's mode, which becomes the mode where the kernel stopped.
using ModeKernel = const unsigned char* (*)(KeyCounter&, const unsigned char*, const unsigned char*,
                                            unsigned&, std::uint32_t&);
// UTF-16: also the byte order.
using Utf16Kernel = const unsigned char* (*)(KeyCounter&, const unsigned char*,
                                             const unsigned char*, unsigned&, bool);

struct Kernels {
    BlockLoopChoice set;  // the instruction set: Portable, Avx2 or Avx512
    BlockLoop sjis;
    ByteKernel utf8;
    ByteKernel eucJp;
    ModeKernel iso2022Jp;
    Utf16Kernel utf16;
};

// The kernels `choice` stands for (Fastest as the environment resolves it), the portable ones
// when the processor lacks its instructions.
const Kernels& KernelsFor(BlockLoopChoice choice);

}  // namespace kazoemi::detail
