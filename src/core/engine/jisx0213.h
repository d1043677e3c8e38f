// SPDX-License-Identifier: MIT
#pragma once
// JIS X 0213 (the 2004 edition) as the system's converters read it: the characters of its two
// planes by plane, row and cell, taken once from glibc iconv's EUC-JISX0213 converter (which
// reads the same table as its SHIFT_JISX0213 one), for the Shift_JIS-2004 and EUC-JIS-2004
// decoders and for the table's 面区点 column.
//
// Twenty-five cells of plane 1 are a character and a combining mark (か゚, the accented vowels
// of Ainu and the tone letters): iconv gives them as two code points, and so are they counted, the
// base and the mark each as the character it is, as a UTF-8 file holding the same two would be.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kazoemi {

struct Jis0213Cell {
    unsigned plane;  // 1 or 2
    unsigned row;    // 1..94
    unsigned cell;   // 1..94
};

class Jis0213Tables {
public:
    // Built on first use; safe from any thread. Throws std::runtime_error when the system has no
    // EUC-JISX0213 converter.
    static const Jis0213Tables& Get();

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // A cell that is two code points: kPairBit with the index in pairs.
    static constexpr std::uint32_t kPairBit = 0x80000000u;
    static constexpr std::uint32_t IndexOf(unsigned plane, unsigned row, unsigned cell)
    {
        return ((plane - 1) * 94 + row - 1) * 94 + cell - 1;
    }
    // By IndexOf: the code point of the cell, kPairBit | the index of its pair, or kNone.
    std::array<std::uint32_t, 2 * 94 * 94> cells;
    std::vector<std::array<char32_t, 2>> pairs;
    // The same by Shift_JIS-2004 code, at SjisAt(lead, trail): the decoder's one look-up per
    // character.
    static constexpr std::size_t kSjisTrails = 0xFC - 0x40 + 1;
    static constexpr std::size_t SjisAt(unsigned lead, unsigned trail)
    {
        return (lead - (lead >= 0xE0 ? 0xE0 - 0x1F : 0x81)) * kSjisTrails + trail - 0x40;
    }
    // Leads 0x81..0x9F and 0xE0..0xFC, trails 0x40..0xFC (0x7F never names a cell).
    std::array<std::uint32_t, (0x9F - 0x81 + 1 + 0xFC - 0xE0 + 1) * kSjisTrails> sjis;

    // The cell that holds `cp` on its own, if one does (the first, should two).
    std::optional<Jis0213Cell> CellOf(char32_t cp) const;

private:
    std::unordered_map<char32_t, std::uint32_t> m_cellOf;  // code point -> IndexOf
    friend struct Jis0213Builder;
};

// Where JIS X 0213 has a character CP932 cannot hold, as the table's 面区点 column shows it (CP932
// text, plane-row-cell as Aozora Bunko's notes write it): "第3水準1-14-2" for the kanji of plane 1
// (rows 14 and on), "第4水準2-1-1" for those of plane 2, "1-9-1" for plane 1's other additions,
// "JIS外" for a character in neither CP932 nor JIS X 0213.
std::string Jis0213PlaceText(char32_t cp);

// Where a Shift_JIS-2004 double-byte code is in JIS X 0213: its IndexOf, or kNone for a code
// outside the planes' layout (a lead byte 0x81..0x9F or 0xE0..0xFC and a trail byte 0x40..0x7E or
// 0x80..0xFC are always in it). Plane 1 is laid out as CP932 lays out JIS X 0208 (rows 1 to 94 on
// leads 0x81..0x9F and 0xE0..0xEF); plane 2 has its rows 1, 3, 4, 5, 8, 12 to 15 and 78 to 94 on
// leads 0xF0..0xFC.
std::uint32_t Sjis2004CellIndex(unsigned lead, unsigned trail);

// The code points at plane 1 or 2, row and cell 1..94, as Aozora Bunko's gaiji notes name them:
// one, or two for the positions that are a kana or letter with a combining mark (1-4-87 is U+304B
// U+309A); empty for a position with no character, out of range, or when the system has no such
// converter. Thread-safe.
std::u32string Jisx0213Chars(unsigned plane, unsigned row, unsigned cell);

}  // namespace kazoemi
