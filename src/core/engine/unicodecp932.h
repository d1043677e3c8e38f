// SPDX-License-Identifier: MIT
#pragma once
// Where a character decoded from UTF-8, UTF-16, EUC-JP or ISO-2022-JP is counted: the CP932 code
// of the catalogue entry that holds it, or, for a character CP932 cannot hold, its code point.
//
// The tables come from the system's own CP932 and EUC-JP-MS converters (glibc iconv), built once
// on first use (a few milliseconds) and never changed:
// - every CP932 character is reached from the code point CP932 decodes it to;
// - where CP932 holds one character twice (the NEC row 13 symbols that repeat JIS row 2, the NEC
//   selection of IBM extensions that repeats the IBM extensions), the code point goes to the code
//   the CP932 encoder writes for it, so that a character always lands in one entry;
// - the second Unicode forms of a CP932 character go to the same entry: WAVE DASH U+301C and
//   FULLWIDTH TILDE U+FF5E (0x8160), MINUS SIGN U+2212 and FULLWIDTH HYPHEN-MINUS U+FF0D (0x817C),
//   DOUBLE VERTICAL LINE U+2016 and PARALLEL TO U+2225 (0x8161), EM DASH U+2014 and HORIZONTAL
//   BAR U+2015 (0x815C), CENT, POUND and NOT SIGN U+00A2, U+00A3, U+00AC and their full-width
//   forms U+FFE0, U+FFE1, U+FFE2 (0x8191, 0x8192, 0x81CA), and the JIS X 0201 forms of 0x5C and
//   0x7E, YEN SIGN U+00A5 and OVERLINE U+203E (what the CP932 encoder writes for each).
#include <array>
#include <bitset>
#include <cstdint>

namespace kazoemi {

// One decoded character as the counter takes it: below 0x10000 a CP932 code (a single byte
// 0x00..0x7F or 0xA1..0xDF, or a double-byte code); with kOutsideBit set, a code point CP932
// cannot hold (in the low 21 bits); kNoChar for bytes that name no character.
using Cp932Target = std::uint32_t;
inline constexpr Cp932Target kOutsideBit = 0x80000000u;
inline constexpr Cp932Target kNoChar = 0xFFFFFFFFu;

// No CP932 code: the BMP table's value for a code point CP932 cannot hold.
inline constexpr std::uint16_t kNoCp932 = 0xFFFF;

class Cp932Tables {
public:
    // The tables, built on first use; safe to call from any thread. Throws std::runtime_error when
    // the system has no CP932 or EUC-JP-MS converter.
    static const Cp932Tables& Get();

    // CP932 code of a code point of the Basic Multilingual Plane, or kNoCp932. Controls and ASCII
    // map to themselves (U+0000 to 0x00, U+007F to 0x7F).
    std::array<std::uint16_t, 0x10000> fromBmp;
    // The codes CP932 assigns a character to: ASCII and the controls, the half-width kana, and the
    // double-byte codes the converter decodes.
    std::bitset<0x10000> assigned;
    // The character at a JIS X 0208 position, row r and cell c (1..94), at (r - 1) * 94 + c - 1,
    // or kNoChar: in rows 1 to 84 and 89 to 92 that of the CP932 code at the same position (with
    // the positions CP932 adds: NEC row 13, and the NEC selection of IBM extensions in rows 89 to
    // 92, where the EUC-JP of Windows and of web browsers has them); in rows 85 to 88, 93 and 94
    // the user-defined characters the CP932-compatible EUC-JP (eucJP-ms) puts there, which CP932
    // holds in its user-defined area. Never outside CP932.
    std::array<Cp932Target, 94 * 94> jis0208;
    // The EUC-JP keys that name a character (see EucJpDecoder): ASCII, the half-width kana, and
    // the two-byte characters of jis0208 by their bytes (lead * 256 + trail).
    std::bitset<0x10000> eucJpKeys;
    // The same for the supplementary plane of EUC-JP (three bytes after 0x8F: JIS X 0212, the IBM
    // extensions and the user-defined area of its CP932-compatible form).
    std::array<Cp932Target, 94 * 94> jis0212;
};

// The target of one Unicode code point (0..0x10FFFF, surrogates excluded).
inline Cp932Target TargetOfCodePoint(const Cp932Tables& tables, char32_t cp)
{
    if (cp < 0x10000) {
        const std::uint16_t code = tables.fromBmp[cp];
        if (code != kNoCp932) {
            return code;
        }
    }
    return kOutsideBit | cp;
}

// The CP932 code at a JIS X 0208 position by arithmetic (row and cell 1..94), whether or not
// CP932 assigns a character there.
constexpr std::uint16_t SjisOfJisPosition(unsigned row, unsigned cell)
{
    const unsigned lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
    const unsigned trail = (row % 2 == 1) ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

}  // namespace kazoemi
