// SPDX-License-Identifier: MIT
#pragma once
// UTF-16 in either byte order, counted by code point (see KeyCounter). A code unit that is no
// surrogate is a character (the line feed is the unit 0x000A); a high surrogate followed by a low
// one is one character. Errors: a low surrogate on its own, or a high one not followed by a low
// one, is an error of its two bytes (the unit after it starts afresh); at the end of the file, an
// odd last byte, with the high surrogate before it if there is one, is one error. A byte-order
// mark is taken off before the decoder sees the text.
#include "engine/decodestep.h"
#include "engine/keycounter.h"

namespace kazoemi {

class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : m_bigEndian(bigEndian) {}

    void Reset() { m_pending.clear(); }
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    void End(KeyCounter& keys);

    // The unit (or surrogate pair) at p; Char gives the code point.
    static DecodeStep Step(const unsigned char* p, std::size_t available, bool atEnd, bool bigEndian);

    // What the decoder driver (decodedriver.h) asks of it.
    PendingBytes& pending() { return m_pending; }
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        return Step(p, available, atEnd, m_bigEndian);
    }
    void switchTo(std::uint32_t) {}
    template <typename Walk>
    const unsigned char* fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                  unsigned& last, Walk walk);

private:
    bool m_bigEndian;
    PendingBytes m_pending;
};

}  // namespace kazoemi
