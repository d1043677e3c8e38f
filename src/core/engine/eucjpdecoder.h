// SPDX-License-Identifier: MIT
#pragma once
// EUC-JP, counted by the bytes of each character (see KeyCounter), in its CP932-compatible form:
// - ASCII as it is;
// - two bytes 0xA1..0xFE: the character at that JIS X 0208 position as CP932 has it there, so NEC
//   row 13 (0xADA1..) and the NEC selection of IBM extensions (rows 89 to 92, 0xF9A1..0xFCFE) are
//   read as CP932 reads them; the other rows from 85 on hold user-defined characters;
// - 0x8E and 0xA1..0xDF: a half-width katakana;
// - 0x8F and two bytes 0xA1..0xFE: JIS X 0212 and the IBM extensions and user-defined characters
//   of the CP932-compatible form: counted in CP932 where it holds them, else by code point.
// Errors, as the usual EUC-JP decoders take them: a byte that starts nothing is one error; a
// sequence whose next byte does not fit is one error of the bytes before it and that byte, except
// an ASCII byte, which starts afresh; a well-formed sequence with no character is one error of all
// its bytes; a sequence cut by the end of the file is one error.
//
// The keys: ASCII by value, a two-byte character by its two bytes (lead * 256 + trail), a kana as
// 0x8E00 + its byte, a character after 0x8F by its last two bytes less 0x80 each.
#include "engine/decodestep.h"
#include "engine/keycounter.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

class EucJpDecoder {
public:
    void Reset() { m_pending.clear(); }
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    void End(KeyCounter& keys);

    // The sequence at p; Char gives its key.
    static DecodeStep Step(const Cp932Tables& tables, const unsigned char* p, std::size_t available, bool atEnd);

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
    const Cp932Tables* m_tables = &Cp932Tables::Get();
    PendingBytes m_pending;
};

}  // namespace kazoemi
