// SPDX-License-Identifier: MIT
#include "engine/jisx0213.h"

#include <iconv.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "util/iconvopen.h"
#include "util/sjistext.h"

namespace kazoemi {

// Asks iconv once for the character at each position of the two 94 by 94 planes, then answers
// look-ups in both directions: from a position or a Shift_JIS-2004 code to code points, and from a
// code point back to its position. build() has to fill cells before sjis, because sjis is copied
// out of cells through Sjis2004CellIndex. Get() keeps the one finished set, which its callers only
// read. When the converter is missing, Jisx0213Chars turns the exception into an empty result,
// while Jis0213PlaceText lets it through.
struct Jis0213Builder {
    static std::unique_ptr<Jis0213Tables> build()
    {
        auto t = std::make_unique<Jis0213Tables>();
        t->cells.fill(Jis0213Tables::kNone);
        const iconv_t cd = OpenIconv("UTF-32LE", "EUC-JISX0213");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert from EUC-JISX0213 to UTF-32LE");
        }
        for (unsigned plane = 1; plane <= 2; ++plane) {
            for (unsigned row = 1; row <= 94; ++row) {
                for (unsigned cell = 1; cell <= 94; ++cell) {
                    char in[3];
                    std::size_t size = 0;
                    if (plane == 2) {
                        in[size++] = static_cast<char>(0x8F);
                    }
                    in[size++] = static_cast<char>(0xA0 + row);
                    in[size++] = static_cast<char>(0xA0 + cell);
                    char32_t out[4] = {};
                    // Puts the converter back in its initial state, so that a cell that failed or
                    // left output waiting cannot affect the next one.
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    char* src = in;
                    std::size_t srcLeft = size;
                    char* dst = reinterpret_cast<char*>(out);
                    std::size_t dstLeft = sizeof out;
                    // The second call has no input and flushes what the converter still holds
                    // back, as it may for a character that could combine with the next. Without it
                    // such a cell would look empty.
                    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0 ||
                        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                        continue;
                    }
                    // Counted from the bytes written: 8 of the 16 used are two code points. A
                    // count other than 1 or 2 leaves the cell at kNone.
                    const std::size_t points = (sizeof out - dstLeft) / sizeof(char32_t);
                    const std::uint32_t at = Jis0213Tables::IndexOf(plane, row, cell);
                    if (points == 1) {
                        t->cells[at] = out[0];
                        // emplace keeps an existing entry, so the lowest index wins. Pairs are not
                        // entered, so CellOf cannot find them.
                        t->m_cellOf.emplace(out[0], at);
                    } else if (points == 2) {
                        t->cells[at] = Jis0213Tables::kPairBit | static_cast<std::uint32_t>(t->pairs.size());
                        t->pairs.push_back({out[0], out[1]});
                    }
                }
            }
        }
        iconv_close(cd);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            // SjisAt has no room for these leads: 0xA0 would share the slots of 0xE0, both being
            // 31 rows of trails in.
            if (lead >= 0xA0 && lead < 0xE0) {
                continue;
            }
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                // sjis was not filled with kNone beforehand, so every slot is written here, the
                // unused trail 0x7F included.
                const std::uint32_t index = Sjis2004CellIndex(lead, trail);
                t->sjis[Jis0213Tables::SjisAt(lead, trail)] =
                    index == Jis0213Tables::kNone ? Jis0213Tables::kNone : t->cells[index];
            }
        }
        return t;
    }
};

const Jis0213Tables& Jis0213Tables::Get()
{
    // If build() throws, the static stays uninitialised and the next call tries again.
    static const std::unique_ptr<Jis0213Tables> tables = Jis0213Builder::build();
    return *tables;
}

std::optional<Jis0213Cell> Jis0213Tables::CellOf(char32_t cp) const
{
    const auto it = m_cellOf.find(cp);
    if (it == m_cellOf.end()) {
        return std::nullopt;
    }
    const std::uint32_t at = it->second;
    // Undoes IndexOf: 8930 is 8836 + 94, which gives plane 2, row 2, cell 1.
    return Jis0213Cell{at / (94 * 94) + 1, at / 94 % 94 + 1, at % 94 + 1};
}

std::string Jis0213PlaceText(char32_t cp)
{
    const std::optional<Jis0213Cell> place = Jis0213Tables::Get().CellOf(cp);
    if (!place) {
        return Utf8ToSjis("JIS外");
    }
    const std::string code =
        std::to_string(place->plane) + "-" + std::to_string(place->row) + "-" + std::to_string(place->cell);
    if (place->plane == 2) {
        return Utf8ToSjis("第4水準") + code;
    }
    return place->row >= 14 ? Utf8ToSjis("第3水準") + code : code;
}

std::uint32_t Sjis2004CellIndex(unsigned lead, unsigned trail)
{
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) {
        return Jis0213Tables::kNone;
    }
    // The trail byte: cells 1..94 of an odd row (0x40..0x9E, without 0x7F), of an even row after.
    const bool evenRow = trail >= 0x9F;
    // The 1 taken off closes the gap at 0x7F: 0x7E is cell 63 and 0x80 is cell 64. In the other
    // half 0x9F is cell 1 and 0xFC cell 94.
    const unsigned cell = evenRow ? trail - 0x9E : trail - 0x3F - (trail >= 0x80 ? 1 : 0);
    unsigned plane = 1;
    unsigned row;
    if (lead >= 0x81 && lead <= 0x9F) {
        row = (lead - 0x81) * 2 + 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // Continues where 0x9F stopped, at rows 61 and 62; 0xEF ends with rows 93 and 94.
        row = (lead - 0xE0) * 2 + 63;
    } else if (lead >= 0xF0 && lead <= 0xFC) {
        plane = 2;
        // Rows 1, 8 on 0xF0; 3, 4 on 0xF1; 5, 12 on 0xF2; 13, 14 on 0xF3; 15, 78 on 0xF4; from 0xF5
        // on, two rows a lead from row 79.
        static constexpr unsigned kLowRows[5][2] = {{1, 8}, {3, 4}, {5, 12}, {13, 14}, {15, 78}};
        if (lead <= 0xF4) {
            // Here the half of the trail byte picks a column, not the next row: 0xF0 0x9F is row
            // 8, cell 1.
            return Jis0213Tables::IndexOf(plane, kLowRows[lead - 0xF0][evenRow ? 1 : 0], cell);
        }
        row = (lead - 0xF5) * 2 + 79;
    } else {
        return Jis0213Tables::kNone;
    }
    return Jis0213Tables::IndexOf(plane, row + (evenRow ? 1 : 0), cell);
}

std::u32string Jisx0213Chars(unsigned plane, unsigned row, unsigned cell)
{
    // IndexOf checks nothing: row 95 of plane 1 would silently read row 1 of plane 2.
    if (plane < 1 || plane > 2 || row < 1 || row > 94 || cell < 1 || cell > 94) {
        return {};
    }
    const Jis0213Tables* tables = nullptr;
    try {
        tables = &Jis0213Tables::Get();
    } catch (const std::runtime_error&) {
        return {};  // no converter: the note stays unresolved
    }
    const std::uint32_t value = tables->cells[Jis0213Tables::IndexOf(plane, row, cell)];
    // Has to come before the pair test, since kNone has kPairBit set too and would index far past
    // the end of pairs.
    if (value == Jis0213Tables::kNone) {
        return {};
    }
    if ((value & Jis0213Tables::kPairBit) != 0) {
        const auto& pair = tables->pairs[value & ~Jis0213Tables::kPairBit];
        return std::u32string(pair.begin(), pair.end());
    }
    return std::u32string(1, static_cast<char32_t>(value));
}

}  // namespace kazoemi
