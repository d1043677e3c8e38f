// SPDX-License-Identifier: MIT
#pragma once
// The plain decoder the scan tests check the counter against: one byte-table step per character,
// written for clarity rather than speed and sharing no code with the scanner.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/tallies.h"
#include "util/sjistext.h"

namespace kazoemi::testing {

struct Decoded {
    HalfWidthTally half;
    FullWidthTally full;
    std::map<unsigned, std::int64_t> entries;  // code -> count, zeros left out
    std::vector<std::string> log;

    bool operator==(const Decoded&) const = default;
};

// The progress-log line of a broken double-byte sequence on line `line`.
inline std::string invalidLine(std::int64_t line)
{
    return Utf8ToSjis("エラー  ==> 不正な文字コード   Line ") + std::to_string(line);
}

// One step per character, straight from the byte table, with the classes of `catalogue`: the
// reference every faster way of counting is checked against.
inline Decoded plainDecode(const std::string& text, const CharCatalogue& catalogue)
{
    Decoded d;
    auto add = [&](unsigned code, int n) {
        if ((d.entries[code] += n) == 0) {
            d.entries.erase(code);
        }
    };
    unsigned lastKana = 0;  // the byte of the previous character when it was a kana of its own
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const unsigned before = lastKana;
        lastKana = 0;
        if (b >= 0x01 && b <= 0x1F) {
            ++d.half.control;
            d.half.tab += b == 0x09;
            d.half.lf += b == 0x0A;
            d.half.cr += b == 0x0D;
            if (b == 0x09) {
                add(9, 1);
            }
            ++i;
        } else if (b >= 0x20 && b <= 0x7E) {
            add(b, 1);
            const CharClass c = catalogue.EntryOf(b)->classes;
            if (c & ccUpper) {
                ++d.half.upper;
            } else if (c & ccLower) {
                ++d.half.lower;
            } else if (c & ccDigit) {
                ++d.half.digit;
            } else if (c & ccSpace) {
                ++d.half.space;
            } else {
                ++d.half.symbol;
            }
            ++i;
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            if (i + 1 == text.size()) {
                d.half.invalid += 1;
                d.log.push_back(invalidLine(d.half.lf + 1));
                break;
            }
            const auto t = static_cast<unsigned char>(text[i + 1]);
            if (t < 0x40 || t > 0xFC) {
                d.half.invalid += 2;
                d.log.push_back(invalidLine(d.half.lf + 1));
            } else {
                const unsigned code = b * 256u + t;
                add(code, 1);
                const CharClass c = catalogue.EntryOf(code)->classes;
                FullWidthTally& f = d.full;
                if (c & ccKanji1) ++f.kanji1;
                else if (c & ccKanji2) ++f.kanji2;
                else if (c & ccHiragana) ++f.hiragana;
                else if (c & ccKatakana) ++f.katakana;
                else if (c & ccUpper) ++f.upper;
                else if (c & ccLower) ++f.lower;
                else if (c & ccDigit) ++f.digit;
                else if (c & ccFullSpace) ++f.space;
                else if (c & ccSymbol) ++f.symbol;
                else if (c & ccGreek) ++f.greek;
                else if (c & ccCyrillic) ++f.cyrillic;
                else if (c & ccSpecial) ++f.special;
                else if (c & ccGaiji) ++f.gaiji;
            }
            i += 2;
        } else if (b >= 0xA1 && b <= 0xDD) {
            add(b, 1);
            ++d.half.kana;
            lastKana = b;
            ++i;
        } else if (b == 0xDE || b == 0xDF) {
            unsigned pair = 0;
            if (before >= 0xCA && before <= 0xCE) {
                pair = (b == 0xDE ? 240 : 245) + before - 0xCA;
            } else if (b == 0xDE && before == 0xB3) {
                pair = 224;
            } else if (b == 0xDE && before >= 0xB6 && before <= 0xC4) {
                pair = 225 + before - 0xB6;
            }
            if (pair != 0) {
                add(before, -1);
                add(pair, 1);
                ++d.half.voiced;
            } else {
                add(b, 1);
                ++d.half.kana;
            }
            ++i;
        } else {
            ++i;  // 0x00, 0x7F, 0x80, 0xA0, 0xFD..0xFF
        }
    }
    return d;
}

// The counts of a catalogue that are not zero, by code: the form of Decoded::entries.
inline std::map<unsigned, std::int64_t> usedEntries(const CharCatalogue& catalogue)
{
    std::map<unsigned, std::int64_t> used;
    for (const CharEntry& entry : catalogue.entries()) {
        if (entry.count != 0) {
            used[entry.code] = entry.count;
        }
    }
    return used;
}

}  // namespace kazoemi::testing
