// SPDX-License-Identifier: MIT
#pragma once
// UTF-8, counted by code point (see KeyCounter). Ill-formed input is an error per maximal
// ill-formed subpart: a byte that cannot start a sequence is one error of one byte; a sequence
// broken off (by a byte that cannot continue it, or by the end of the file) is one error of its
// lead byte and the continuation bytes before the break, and the breaking byte starts afresh.
// Overlong forms, surrogates and code points above U+10FFFF are ill-formed. A byte-order mark is
// taken off before the decoder sees the text.
#include "engine/decodestep.h"
#include "engine/keycounter.h"

namespace kazoemi {

class Utf8Decoder {
public:
    // Starts a new file.
    void Reset() { m_pending.clear(); }
    // Decodes and counts the next piece of the file; a sequence cut at the piece's end is finished
    // by the next.
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    // The file has ended: a sequence still waiting for its continuation bytes is an error.
    void End(KeyCounter& keys);

    // The sequence at p, of which `available` bytes (at least 1) are there; Char gives the code
    // point.
    static DecodeStep Step(const unsigned char* p, std::size_t available, bool atEnd);

    // What the decoder driver (decodedriver.h) asks of it.
    PendingBytes& pending() { return m_pending; }
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        return Step(p, available, atEnd);
    }
    void switchTo(std::uint32_t) {}
    template <typename Walk>
    const unsigned char* fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                  unsigned& last, Walk walk);

private:
    PendingBytes m_pending;
};

}  // namespace kazoemi
