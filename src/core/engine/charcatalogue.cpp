// SPDX-License-Identifier: MIT
#include "engine/charcatalogue.h"

namespace kazoemi {
namespace {

// Class bits of a double-byte code of the first block (0x8140..0x9FFC), ccFull included.
CharClass lowBlockClasses(unsigned code)
{
    struct Range {
        unsigned first;
        unsigned last;
        CharClass bit;
    };
    // The ranges do not overlap, so their order does not affect the result. They compare whole
    // 16-bit numbers and so also take in codes whose low byte is no trail byte, such as 0x8900
    // inside the ccKanji1 range.
    static constexpr Range kRanges[] = {
        {0x8140, 0x8140, ccFullSpace}, {0x8141, 0x81FC, ccSymbol},   {0x824F, 0x8258, ccDigit},
        {0x8260, 0x8279, ccUpper},     {0x8281, 0x829A, ccLower},    {0x829F, 0x82F1, ccHiragana},
        {0x8340, 0x8396, ccKatakana},  {0x839F, 0x83D6, ccGreek},    {0x8440, 0x8491, ccCyrillic},
        {0x849F, 0x84BE, ccSpecial},   {0x8740, 0x879C, ccSpecial},  {0x889F, 0x9872, ccKanji1},
        {0x989F, 0x9FFC, ccKanji2},
    };
    for (const Range& r : kRanges) {
        if (code >= r.first && code <= r.last) {
            return ccFull | r.bit;
        }
    }
    // A code in a gap between the ranges, such as 0x8259 just after the digits, is marked as full
    // width and nothing more.
    return ccFull;
}

// The same for the second block, 0xE040..0xFCFC, where two boundaries are enough. The codes
// between them, 0xEEFD..0xF03F, get ccFull alone.
CharClass highBlockClasses(unsigned code)
{
    if (code <= 0xEEFC) {
        return ccFull | ccKanji2;
    }
    if (code >= 0xF040) {
        return ccFull | ccGaiji;
    }
    return ccFull;
}

// Expects 0x20..0x7E: whatever is not a space, digit or letter falls through to ccSymbol.
CharClass asciiClasses(unsigned code)
{
    if (code == 32) {
        return ccHalf | ccSpace;
    }
    if (code >= '0' && code <= '9') {
        return ccHalf | ccDigit;
    }
    if (code >= 'A' && code <= 'Z') {
        return ccHalf | ccUpper;
    }
    if (code >= 'a' && code <= 'z') {
        return ccHalf | ccLower;
    }
    return ccHalf | ccSymbol;
}

// Base kana and mark of the voiced pair with pseudo code 224 + index.
struct VoicedPair {
    unsigned char base;
    unsigned char mark;
};
// Index 0 is the lone pair on 0xB3; 1..15 run over bases 0xB6..0xC4 and 16..20 over 0xCA..0xCE,
// all with mark 0xDE; 21..25 repeat 0xCA..0xCE with 0xDF. So code 240 is index 16, the pair 0xCA
// 0xDE, and code 245 is 0xCA 0xDF.
constexpr VoicedPair voicedPair(unsigned index)
{
    if (index == 0) {
        return {0xB3, 0xDE};
    }
    if (index <= 15) {
        return {static_cast<unsigned char>(0xB6 + index - 1), 0xDE};
    }
    if (index <= 20) {
        return {static_cast<unsigned char>(0xCA + index - 16), 0xDE};
    }
    return {static_cast<unsigned char>(0xCA + index - 21), 0xDF};
}

// Copies the bytes, so the caller's text may be a temporary. It must not exceed the three bytes of
// labelBytes, as the length is not checked.
void setLabel(CharEntry& entry, std::string_view text)
{
    entry.labelLength = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        entry.labelBytes[i] = text[i];
    }
}

}  // namespace

std::uint16_t SjisToJis(std::uint16_t code)
{
    const auto high = static_cast<std::uint8_t>(code >> 8);
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    // Doubling wraps at 8 bits: 0x88 becomes 0x10, and the constant added below brings the row
    // back into range.
    const auto h = static_cast<std::uint8_t>(2 * high);
    auto l = static_cast<std::uint8_t>(low - 0x1F);
    if (l < 0x80) {
        // The two offsets close the gap that Shift-JIS leaves at trail 0x7F: 0x817E gives 0x215F
        // and 0x8180 gives 0x2160, next to each other.
        l = static_cast<std::uint8_t>(l < 0x61 ? l - 0x21 : l - 0x22);
    }
    // For trails from 0x9F on, `l` is at least 0x80 and the sum carries into the high byte, which
    // selects the second row of the lead. 0x889F: 0x1000 + 0x80 + 0x1FA1 = 0x3021. For 0x8140 it
    // is 0x0200 + 0 + 0x1FA1 = 0x21A1, and the mask makes that 0x2121.
    const auto v = static_cast<std::uint16_t>(h * 256 + l + 0x1FA1);
    return static_cast<std::uint16_t>(v & 0x7F7F);
}

// Fills the array in the order of kGroups, which IndexOf relies on to compute positions. The group
// sizes must add up to kCatalogueSize, or `index` would miss entries or run past the end.
CharCatalogue::CharCatalogue()
{
    std::size_t index = 0;
    for (const GroupRange& range : kGroups) {
        for (unsigned offset = 0; offset < range.size; ++offset) {
            const unsigned code = range.first + offset;
            CharEntry& entry = m_entries[index++];
            entry.code = static_cast<std::uint16_t>(code);
            // This holds for the single-byte groups; the double-byte case below replaces it with
            // the converted code.
            entry.jis = entry.code;
            switch (range.group) {
            case CharGroup::Tab:
                entry.classes = ccHalf | ccControl | ccTab;
                setLabel(entry, "TAB");
                break;
            case CharGroup::Ascii: {
                entry.classes = asciiClasses(code);
                const char byte = static_cast<char>(code);
                // A space would be invisible as a label, so it gets a three-letter one, as 0x8140
                // does below.
                setLabel(entry, code == 32 ? std::string_view("SPC") : std::string_view(&byte, 1));
                break;
            }
            case CharGroup::Kana: {
                entry.classes = ccHalf | ccKatakana;
                const char byte = static_cast<char>(code);
                setLabel(entry, std::string_view(&byte, 1));
                break;
            }
            case CharGroup::Voiced: {
                entry.classes = ccHalf | ccKatakana | ccVoiced;
                const VoicedPair pair = voicedPair(offset);
                const char bytes[2] = {static_cast<char>(pair.base), static_cast<char>(pair.mark)};
                setLabel(entry, std::string_view(bytes, 2));
                break;
            }
            case CharGroup::DbcsLow:
            case CharGroup::DbcsHigh: {
                entry.classes = range.group == CharGroup::DbcsLow ? lowBlockClasses(code)
                                                                   : highBlockClasses(code);
                entry.jis = SjisToJis(entry.code);
                const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
                setLabel(entry, code == 0x8140 ? std::string_view("WSP") : std::string_view(bytes, 2));
                break;
            }
            }
        }
    }
}

void CharCatalogue::ResetCatalogue()
{
    for (CharEntry& entry : m_entries) {
        entry.count = 0;
        entry.docs = 0;
    }
    // Outside entries are zeroed but not removed, since m_outsideByCodePoint and callers still
    // point at them.
    for (CharEntry& entry : m_outside) {
        entry.count = 0;
        entry.docs = 0;
    }
}

CharEntry& CharCatalogue::OutsideEntry(char32_t codePoint)
{
    // operator[] inserts a null pointer for a new code point, and `entry` refers to that slot in
    // the map, so the assignment below also records the new entry for later calls.
    CharEntry*& entry = m_outsideByCodePoint[codePoint];
    if (entry == nullptr) {
        CharEntry& made = m_outside.emplace_back();
        made.classes = ccFull;
        made.codePoint = codePoint;
        entry = &made;
    }
    return *entry;
}

std::vector<const CharEntry*> CharCatalogue::OutsideEntries() const
{
    std::vector<const CharEntry*> result;
    result.reserve(m_outsideByCodePoint.size());
    // The map iterates by key, which gives the ascending code points without a sort.
    for (const auto& [codePoint, entry] : m_outsideByCodePoint) {
        result.push_back(entry);
    }
    return result;
}

// Walks the six groups, adding up the sizes of those passed: 0xE040 lies behind 1 + 95 + 63 + 26 +
// 7869 entries and so has index 8054. Codes between groups, such as 0x85, and those above 0xFCFC
// give -1.
int CharCatalogue::IndexOf(std::uint32_t code)
{
    int base = 0;
    for (const GroupRange& range : kGroups) {
        if (code >= range.first && code < static_cast<std::uint32_t>(range.first) + range.size) {
            return base + static_cast<int>(code - range.first);
        }
        base += range.size;
    }
    return -1;
}

CharEntry* CharCatalogue::EntryOf(std::uint32_t code)
{
    const int index = IndexOf(code);
    return index < 0 ? nullptr : &m_entries[static_cast<std::size_t>(index)];
}

const CharEntry* CharCatalogue::EntryOf(std::uint32_t code) const
{
    const int index = IndexOf(code);
    return index < 0 ? nullptr : &m_entries[static_cast<std::size_t>(index)];
}

}  // namespace kazoemi
