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
#include "engine/decodestep.h"
#include "engine/keycounter.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

class Iso2022JpDecoder {
public:
    // What the bytes 0x21..0x7E are: the set designated by the last escape sequence, unless
    // SO has shifted them to half-width kana (kShifted added).
    enum Mode : std::uint32_t { Ascii, Roman, Katakana, Jis0208, Jis0212, kShifted = 0x100 };

    void Reset()
    {
        m_pending.clear();
        m_state = Ascii;
    }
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

private:
    std::uint32_t m_state = Ascii;
    PendingBytes m_pending;
};

}  // namespace kazoemi
