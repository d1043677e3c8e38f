// SPDX-License-Identifier: MIT
#pragma once
// ISO-2022-JP, counted as its EUC-JP form is (see KeyCounter and EucJpDecoder), with the extensions Japanese mail and
// Windows write: the escape sequences ESC ( B (ASCII), ESC ( J (JIS X 0201 Roman: 0x5C is the yen
// sign and 0x7E the overline, counted where CP932 has them, in 0x5C and 0x7E), ESC ( I (JIS X
// 0201 katakana: half-width kana), ESC $ @ and ESC $ B (JIS X 0208, read as CP932 has the JIS
// positions, NEC row 13 and the NEC selection of IBM extensions included), ESC $ ( D (JIS X 0212,
// as the third plane of EUC-JP is read); and SO and SI, which shift to half-width kana and back.
// Escape sequences and shifts are no characters: they are not counted, and a half-width kana and
// its mark pair across them.
//
// The control codes, the space and DEL are themselves in every mode, so a line feed is counted
// whatever the mode. Errors: an escape sequence not listed above is an error of its ESC byte, and
// the bytes after it are read as text; a byte that has no meaning in the current mode is one error;
// the first byte of a double-byte character followed by a byte that cannot end it is one error (of
// both bytes when the second is not an ASCII byte, which starts afresh); a well-formed pair with
// no character is one error of two bytes.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/decodestep.h"
#include "engine/keycounter.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

#if defined(__SSE2__)
// The bytes of `v` that change an ISO-2022-JP decoder's state: ESC, SO (0x0E) and SI (0x0F).
inline __m128i Iso2022JpControlBytes(__m128i v)
{
    return _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x1B)),
                        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(0x0E)));
}
#endif

class Iso2022JpDecoder {
public:
    // What the bytes 0x21..0x7E are: the set designated by the last escape sequence, unless
    // SO has shifted them to half-width kana (kShifted added).
    enum Mode : std::uint32_t { Ascii, Roman, Katakana, Jis0208, Jis0212, kShifted = 0x100 };

    // Starts afresh in `state` (ASCII at the start of a file; a part of a file counted in parts
    // starts in the state the bytes before it leave, see ModeScan).
    void Reset(std::uint32_t state = Ascii)
    {
        m_pending.clear();
        m_state = state;
    }
    std::uint32_t state() const { return m_state; }
    // Whether the bytes fed so far end in the start of a sequence (an escape sequence, a
    // double-byte character) that waits for more.
    bool pending() const { return !m_pending.empty(); }
    void Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys);
    void End(KeyCounter& keys);

    // The sequence at p in state `state`; Char gives its key (that of its EUC-JP form; the yen sign
    // and overline of JIS X 0201 Roman are 0x8E5C and 0x8E7E), Switch the new state.
    static DecodeStep Step(const Cp932Tables& tables, std::uint32_t state, const unsigned char* p,
                           std::size_t available, bool atEnd);

    // The length of the escape sequence at p when it is one of those above; 0 when the bytes
    // there are the start of one but more are needed to tell; -1 otherwise. How a file is
    // recognised as ISO-2022-JP.
    static int EscapeLength(const unsigned char* p, std::size_t available);

    // What the decoder driver (decodedriver.h) asks of it.
    PendingBytes& pending() { return m_pending; }
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        return Step(*m_tables, m_state, p, available, atEnd);
    }
    void switchTo(std::uint32_t state) { m_state = state; }
    template <typename Walk>
    const unsigned char* fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                  unsigned& last, Walk walk);

private:
    const Cp932Tables* m_tables = &Cp932Tables::Get();
    std::uint32_t m_state = Ascii;
    PendingBytes m_pending;
};

// What a stretch of ISO-2022-JP text does to the decoder's state, found without decoding it: its
// last escape sequence of those the decoder knows sets the designation, its last SO or SI the
// shift to kana. Every ESC, SO and SI byte is taken as itself by the decoder whatever comes
// before it (the second byte of a double-byte character is never one), so these are all that a
// stretch of text changes: the state after it is Apply(the state before). For a file counted in
// parts, each part's stretch is scanned, so that the next part starts in the state one pass
// would be in there. The stretch is fed in pieces from a character's start; an escape sequence
// cut between pieces is held.
class ModeScan {
public:
    void Feed(const unsigned char* p, std::size_t n);
    std::uint32_t Apply(std::uint32_t state) const
    {
        const std::uint32_t mode = m_designated ? m_mode : state & ~std::uint32_t{Iso2022JpDecoder::kShifted};
        const std::uint32_t shift = m_shiftSeen ? m_shift : state & Iso2022JpDecoder::kShifted;
        return mode | shift;
    }

private:
    bool m_designated = false;
    std::uint32_t m_mode = Iso2022JpDecoder::Ascii;
    bool m_shiftSeen = false;
    std::uint32_t m_shift = 0;
    unsigned char m_held[4] = {};  // the start of an escape sequence cut at the end of a piece
    std::size_t m_heldSize = 0;
};

}  // namespace kazoemi
