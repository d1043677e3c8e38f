#pragma once
// The vector loops of the decoders: 64-byte blocks of UTF-8 or EUC-JP text counted by key at once
// where the processor has AVX-512 (BW, VBMI2), the instructions of the Shift-JIS scan's AVX-512
// block loop, and run when that loop is the one chosen (BlockLoopChoice, KAZOEMI_BLOCK_LOOP). Each
// stops at a block it does not take (an error, a character the KeyCounter must see on its own, a
// kind of sequence the loop leaves to the decoder's plain steps), and the decoder goes on the
// plain way from there; they give the same counts as the plain steps, which the tests check on
// every processor that has them. Internal to the engine.
#include <cstddef>

#include "engine/blockloopchoice.h"
#include "engine/keycounter.h"

namespace kazoemi::detail {

// True when `loop` stands for the AVX-512 loop on this processor (Fastest as the environment
// resolves it): the decoders then use their vector loops.
bool DecodeLoopsAvailable(BlockLoopChoice loop);

// Count whole blocks from p, a character start, while at least 66 bytes are left before `end`.
// `last` is the key counted just before p by the decoder's fast loop, or kViaKeys when the
// KeyCounter took the unit before; it is the same on return. Return where they stopped, always a
// character start.
const unsigned char* CountUtf8BlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                           unsigned& last);
const unsigned char* CountEucJpBlocksAvx512(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                            unsigned& last);

// The previous unit went through the KeyCounter, which knows what a mark after it pairs with.
inline constexpr unsigned kViaKeys = 0xFFFFFFFF;

}  // namespace kazoemi::detail
