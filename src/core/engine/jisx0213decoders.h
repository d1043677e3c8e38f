// SPDX-License-Identifier: MIT
#pragma once
// Shift_JIS-2004 and EUC-JIS-2004: JIS X 0213's two planes (see jisx0213.h), counted by code point
// (see KeyCounter), so that a character CP932 holds lands in its CP932 entry and any other is
// counted by its code point. The single bytes read as in Shift_JIS and EUC-JP: ASCII as it is
// (0x5C the backslash, 0x7E the tilde, as CP932 reads them; iconv's SHIFT_JISX0213 makes them the
// yen sign and the overline, which no Japanese text on a computer today means), and the
// half-width katakana (0xA1..0xDF in Shift_JIS-2004, after 0x8E in EUC-JIS-2004).
//
// Errors, as the EUC-JP decoder takes them: a byte that starts nothing is one error; a lead byte
// whose next byte does not fit is one error of the lead, and of that byte too unless it is ASCII,
// which starts afresh; a well-formed code whose cell is empty is one error of all its bytes; a
// sequence cut by the end of the file is one error.
#include "engine/decodestep.h"
#include "engine/jisx0213.h"
#include "engine/keycounter.h"

namespace kazoemi {

class Sjis2004Decoder {
public:
    void Reset() { m_pending.clear(); }
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    void End(KeyCounter& keys);

    // The sequence at p; Char gives the code point, Pair the two.
    static DecodeStep Step(const Jis0213Tables& tables, const unsigned char* p, std::size_t available, bool atEnd);

    // What the decoder driver (decodedriver.h) asks of it.
    PendingBytes& pending() { return m_pending; }
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        return Step(*m_tables, p, available, atEnd);
    }
    void switchTo(std::uint32_t) {}
    template <typename Walk>
    const unsigned char* fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                  unsigned& last, Walk walk);

private:
    const Jis0213Tables* m_tables = &Jis0213Tables::Get();
    PendingBytes m_pending;
};

class EucJis2004Decoder {
public:
    void Reset() { m_pending.clear(); }
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    void End(KeyCounter& keys);

    static DecodeStep Step(const Jis0213Tables& tables, const unsigned char* p, std::size_t available, bool atEnd);

    PendingBytes& pending() { return m_pending; }
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        return Step(*m_tables, p, available, atEnd);
    }
    void switchTo(std::uint32_t) {}
    template <typename Walk>
    const unsigned char* fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                  unsigned& last, Walk walk);

private:
    const Jis0213Tables* m_tables = &Jis0213Tables::Get();
    PendingBytes m_pending;
};

}  // namespace kazoemi
