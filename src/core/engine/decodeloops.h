// SPDX-License-Identifier: MIT
#pragma once
// The vector loops of the decoders: 64-byte blocks of text counted by key at once where the
// processor has AVX-512 (BW, VBMI, VBMI2), the kernels of that instruction set (kernels.h), run
// when its kernels are the ones chosen (BlockLoopChoice, KAZOEMI_BLOCK_LOOP). Each
// stops at a block it does not take (an error, a character the KeyCounter must see on its own, a
// kind of sequence the loop leaves to the decoder's plain steps), and the decoder goes on the
// plain way from there; they give the same counts as the plain steps, which the tests check on
// every processor that has them. Internal to the engine.
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/blockloop.h"
#include "engine/keycounter.h"

namespace kazoemi::detail {

#if KAZOEMI_BLOCK_DISPATCH
// Count whole blocks from p, a character start, while at least 66 bytes are left before `end`.
// `last` is the key counted just before p by the decoder's fast loop, or kViaKeys when the
// KeyCounter took the unit before; it is the same on return. Return where they stopped, always a
// character start.
const unsigned char* CountUtf8BlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                           unsigned& last);
const unsigned char* CountEucJpBlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                            unsigned& last);
// ISO-2022-JP without a shift to kana, from p in `mode` (Iso2022JpDecoder's Ascii, Katakana or
// Jis0208), which becomes the mode at the point where they stopped.
const unsigned char* CountIso2022JpBlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                                unsigned& last, std::uint32_t& mode);
// UTF-16 (big-endian or not) from p, a unit's start, while at least 128 bytes are left.
const unsigned char* CountUtf16BlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                            unsigned& last, bool bigEndian);
#endif

// The previous unit went through the KeyCounter, which knows what a mark after it pairs with.
inline constexpr unsigned kViaKeys = 0xFFFFFFFF;

#if defined(__SSE2__)
// The ASCII bytes at the start of the 16 from p, counted each in the copy chosen by its position;
// returns how many there were. `last` becomes the last of them, when there was one. The UTF-8 and
// EUC-JP decoders' fast loops, where ASCII reads the same.
inline unsigned CountAsciiRun16(KeyCounter& keys, const unsigned char* p, unsigned& last)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned ascii = high == 0 ? 16 : static_cast<unsigned>(std::countr_zero(high));
    for (unsigned k = 0; k < ascii; ++k) {
        ++keys.ascii(k & 7)[p[k]];
    }
    if (ascii > 0) {
        last = p[ascii - 1];
    }
    return ascii;
}
#endif

}  // namespace kazoemi::detail
