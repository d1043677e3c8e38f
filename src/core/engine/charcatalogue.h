// SPDX-License-Identifier: MIT
#pragma once
// The fixed table of every character a survey can count: the tab, printable ASCII, half-width
// katakana, the 26 half-width kana with a voiced or semi-voiced mark, and every 16-bit code of the
// two Shift-JIS double-byte ranges: 15,411 entries in six groups.
//
// Built once; entries never move afterwards, so references to them (the display list holds them)
// stay valid for the life of the catalogue. Only the `count` fields change. Characters CP932
// cannot hold, from files read in other encodings, get entries of their own beside the table.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

namespace kazoemi {

using CharClass = std::uint32_t;

inline constexpr CharClass ccHalf = 0x1;
inline constexpr CharClass ccFull = 0x2;
inline constexpr CharClass ccKanji1 = 0x4;
inline constexpr CharClass ccKanji2 = 0x8;
inline constexpr CharClass ccUpper = 0x10;
inline constexpr CharClass ccLower = 0x20;
inline constexpr CharClass ccDigit = 0x40;
inline constexpr CharClass ccControl = 0x80;
inline constexpr CharClass ccTab = 0x100;
inline constexpr CharClass ccSpace = 0x200;
inline constexpr CharClass ccHiragana = 0x400;
inline constexpr CharClass ccKatakana = 0x800;
inline constexpr CharClass ccFullSpace = 0x1000;
inline constexpr CharClass ccSymbol = 0x2000;
inline constexpr CharClass ccGreek = 0x4000;
inline constexpr CharClass ccCyrillic = 0x8000;
inline constexpr CharClass ccSpecial = 0x10000;
inline constexpr CharClass ccGaiji = 0x20000;
inline constexpr CharClass ccVoiced = 0x40000;

enum class CharGroup { Tab, Ascii, Kana, Voiced, DbcsLow, DbcsHigh };

struct CharEntry {
    std::int64_t count = 0;  // times counted in the current run
    std::int64_t docs = 0;   // processed files of the current run the character occurs in
    std::uint16_t code = 0;  // Shift-JIS code, or the pseudo code 224..249 of a voiced pair
    std::uint16_t jis = 0;   // JIS code; equal to `code` for the single-byte groups
    char labelBytes[3] = {};  // CP932, 1 to 3 bytes, not terminated
    std::uint8_t labelLength = 0;
    CharClass classes = 0;
    // A character CP932 cannot hold (met in a file read in another encoding): its code point, with
    // code and jis 0, no label and the class ccFull. 0 for every entry of the fixed table.
    char32_t codePoint = 0;

    std::string_view label() const { return {labelBytes, labelLength}; }
};

// First code and number of entries of each group, in catalogue order.
struct GroupRange {
    CharGroup group;
    std::uint16_t first;
    std::uint16_t size;
};
inline constexpr std::array<GroupRange, 6> kGroups{{
    {CharGroup::Tab, 9, 1},
    {CharGroup::Ascii, 32, 95},
    {CharGroup::Kana, 161, 63},
    {CharGroup::Voiced, 224, 26},
    {CharGroup::DbcsLow, 0x8140, 0x9FFC - 0x8140 + 1},
    {CharGroup::DbcsHigh, 0xE040, 0xFCFC - 0xE040 + 1},
}};
inline constexpr std::size_t kCatalogueSize = 15411;

// Shift-JIS code to JIS code by the program's fixed five-step rule (8-bit wrapping arithmetic);
// for trail bytes 0x40..0xFC of JIS X 0208 characters it is the standard conversion.
std::uint16_t SjisToJis(std::uint16_t code);

class CharCatalogue {
public:
    // Builds every entry with count 0 (BuildCatalogue).
    CharCatalogue();
    CharCatalogue(const CharCatalogue&) = delete;
    CharCatalogue& operator=(const CharCatalogue&) = delete;

    // Sets every count to zero.
    void ResetCatalogue();

    // The entry whose code is `code`, or nullptr when the code has none. A direct index, no search.
    CharEntry* EntryOf(std::uint32_t code);
    const CharEntry* EntryOf(std::uint32_t code) const;

    // All entries in catalogue order (the six groups in order, ascending code within each).
    std::array<CharEntry, kCatalogueSize>& entries() { return m_entries; }
    const std::array<CharEntry, kCatalogueSize>& entries() const { return m_entries; }

    // Index into entries() of the entry for `code`, or -1.
    static int IndexOf(std::uint32_t code);

    // The entry of a character CP932 cannot hold, made when it is first asked for. Such entries are
    // kept for the life of the catalogue (ResetCatalogue sets their counts to zero), so references
    // to them stay valid as those to the fixed table do; there is at most one per code point.
    CharEntry& OutsideEntry(char32_t codePoint);
    // Every outside entry made so far, counted or not, in ascending code point.
    std::vector<const CharEntry*> OutsideEntries() const;

private:
    std::array<CharEntry, kCatalogueSize> m_entries;
    std::deque<CharEntry> m_outside;                  // a deque never moves what it holds
    std::map<char32_t, CharEntry*> m_outsideByCodePoint;
};

}  // namespace kazoemi
