// SPDX-License-Identifier: MIT
#pragma once
// The one driver every decoder runs on. A decoder (a "codec" here) supplies only what its
// encoding has of its own: its plain step function (decodestep.h), what a Switch step does to its
// state, and its fast loop, which for the byte-oriented encodings is ByteFastLoop with the
// encoding's lead and trail handling. The driver does the rest, the same for every encoding:
// the sequence cut at the end of the last piece, the units the text check looks at one by one,
// the hand-over between the fast loop and the KeyCounter (the kana a mark may pair with), and the
// bytes at the end of the piece that a sequence may run past. Internal to the engine.
//
// A codec has:
//     PendingBytes& pending();
//     DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const;
//     void switchTo(std::uint32_t state);   // a Switch step (only stateful encodings make them)
//     template <typename Walk>
//     const unsigned char* fastLoop(KeyCounter&, const unsigned char* p, const unsigned char* end,
//                                   unsigned& last, Walk walk);
// fastLoop counts from p while it can, with `last` the key it counted last (kViaKeys when the
// KeyCounter took the unit before), and returns where it stopped; walk(p, stop) runs the plain
// steps from p to stop (or past it, to the end of a sequence) and returns where they ended.
#include <cstddef>
#include <cstdint>

#include "engine/decodeloops.h"
#include "engine/decodestep.h"
#include "engine/keycounter.h"

namespace kazoemi::detail {

// A step's effect: a character by key (or, above the Basic Multilingual Plane, by code point), two
// characters, an error, or a new state of the codec.
template <typename Codec>
KAZOEMI_ALWAYS_INLINE void TakeStep(Codec& codec, KeyCounter& keys, const DecodeStep& s)
{
    if (s.kind == DecodeStep::Char) {
        if (s.value < 0x10000) {
            keys.Char(s.value);
        } else {
            keys.Outside(s.value);
        }
    } else if (s.kind == DecodeStep::Switch) {
        codec.switchTo(s.value);
    } else if (s.kind == DecodeStep::Pair) {
        keys.Char(s.value >> 16);
        keys.Char(s.value & 0xFFFF);
    } else {
        keys.Error(s.length);
    }
}

// The next piece [p, end) of a file through `codec`.
template <typename Codec>
void DriveFeed(Codec& codec, const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    keys.Reserve(static_cast<std::size_t>(end - p));
    PendingBytes& pending = codec.pending();
    const auto step = [&codec](const unsigned char* q, std::size_t available, bool atEnd) {
        return codec.step(q, available, atEnd);
    };
    const auto take = [&codec, &keys](const DecodeStep& s) { TakeStep(codec, keys, s); };
    p = pending.Resume(p, end, step, take);

    // While the text check looks, and for anything the fast loop leaves: a sequence at a time.
    const auto walk = [&](const unsigned char* from, const unsigned char* stop) {
        return pending.Walk(from, stop, end, step, take, [&keys] { return keys.notText(); });
    };
    while (p < end && !keys.fast() && !keys.notText()) {
        p = walk(p, p + 1);
    }
    if (keys.notText()) {
        return;
    }
    unsigned last = kViaKeys;
    p = codec.fastLoop(keys, p, end, last, walk);
    if (last != kViaKeys) {
        keys.SetPairingKana(last);
    }
    // The last few bytes: a sequence cut by the end waits for the next piece.
    walk(p, end);
}

// The file has ended: a sequence still waiting for its bytes is decided as it stands.
template <typename Codec>
void DriveEnd(Codec& codec, KeyCounter& keys)
{
    PendingBytes& pending = codec.pending();
    pending.Finish([&codec](const unsigned char* q, std::size_t available,
                            bool atEnd) { return codec.step(q, available, atEnd); },
                   [&codec, &keys](const DecodeStep& s) { TakeStep(codec, keys, s); });
    pending.clear();
}

// Whether the fast loops may count a character's key straight into the cells: any key of the
// Basic Multilingual Plane but the half-width kana marks, which pair with the kana before them
// (U+FF9E, U+FF9F; 0x8EDE, 0x8EDF as EUC-JP keys).
KAZOEMI_ALWAYS_INLINE bool CountsDirectly(unsigned key)
{
    return key < 0x10000 && (key & 0xFFFE) != 0xFF9E && (key & 0xFFFE) != 0x8EDE;
}

// The fast loop of an encoding whose ASCII bytes are themselves and whose other characters start
// with a byte above 0x7F: the instruction set's kernel (when it has one for the encoding) over
// whole blocks, runs of ASCII 16 bytes at a time, and one character at a time while at least
// kLongest bytes are left, so that any sequence is there whole. `lead(p, key)` is the encoding's
// short way for its common characters: the length of the sequence at p (whose first byte is
// above 0x7F) when it is one of them, with its key, else 0; anything else (errors, marks, rarer
// sequences) goes through `step`, and into the cells directly when CountsDirectly.
template <std::ptrdiff_t kLongest, typename Lead, typename Step>
KAZOEMI_ALWAYS_INLINE const unsigned char* ByteFastLoop(KeyCounter& keys, const unsigned char* p,
                                                        const unsigned char* end, unsigned& last,
                                                        ByteKernel kernel, Lead lead, Step step)
{
    std::uint32_t* const cells = keys.cells();
    while (end - p >= kLongest) {
        if (kernel != nullptr && end - p >= 66) {
            p = kernel(keys, p, end, last);
            if (end - p < kLongest) {
                break;
            }
        }
#if defined(__SSE2__)
        if (end - p >= 16) {
            if (const unsigned ascii = CountAsciiRun16(keys, p, last); ascii > 0) {
                p += ascii;
                continue;
            }
        }
#endif
        const std::size_t left = static_cast<std::size_t>(end - p);
        const unsigned char* const stop =
            p + (left >= 16 + kLongest - 1 ? 16 : left - (kLongest - 1));
        while (p < stop) {
            const unsigned b0 = p[0];
            if (b0 < 0x80) {
                ++cells[b0];
                last = b0;
                ++p;
                continue;
            }
            unsigned key = 0;
            if (const unsigned length = lead(p, key); length > 0) {
                ++cells[key];
                last = key;
                p += length;
                continue;
            }
            const DecodeStep s = step(p, static_cast<std::size_t>(kLongest), false);
            if (s.kind == DecodeStep::Char && CountsDirectly(s.value)) {
                ++cells[s.value];
                last = s.value;
            } else {
                if (last != kViaKeys) {
                    keys.SetPairingKana(last);
                }
                if (s.kind == DecodeStep::Char) {
                    if (s.value < 0x10000) {
                        keys.Char(s.value);
                    } else {
                        keys.Outside(s.value);
                    }
                } else if (s.kind == DecodeStep::Pair) {
                    keys.Char(s.value >> 16);
                    keys.Char(s.value & 0xFFFF);
                } else {
                    keys.Error(s.length);
                }
                last = kViaKeys;
            }
            p += s.length;
        }
    }
    return p;
}

}  // namespace kazoemi::detail
