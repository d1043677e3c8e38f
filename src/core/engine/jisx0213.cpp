// SPDX-License-Identifier: MIT
#include "engine/jisx0213.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kazoemi {
namespace {

constexpr unsigned kCells = 94 * 94;

// Each position's one or two code points (0 for none).
using Table = std::vector<std::array<char32_t, 2>>;

Table buildTable()
{
    Table table(2 * kCells, {0, 0});
    iconv_t cd = iconv_open("UTF-32LE", "EUC-JISX0213");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return table;
    }
    for (unsigned plane = 1; plane <= 2; ++plane) {
        for (unsigned row = 1; row <= 94; ++row) {
            for (unsigned cell = 1; cell <= 94; ++cell) {
                std::array<char, 3> in{};
                std::size_t inLength = 0;
                if (plane == 2) {
                    in[inLength++] = static_cast<char>(0x8F);
                }
                in[inLength++] = static_cast<char>(0xA0 + row);
                in[inLength++] = static_cast<char>(0xA0 + cell);
                std::array<char, 16> out{};
                char* inPointer = in.data();
                char* outPointer = out.data();
                std::size_t outLeft = out.size();
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPointer, &inLength, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
                    inLength != 0) {
                    continue;
                }
                // A kana that may take a combining mark is held back until the converter knows
                // what follows: the end of the input lets it go.
                iconv(cd, nullptr, nullptr, &outPointer, &outLeft);
                const std::size_t points = (out.size() - outLeft) / 4;
                auto& slot = table[(plane - 1) * kCells + (row - 1) * 94 + (cell - 1)];
                for (std::size_t k = 0; k < points && k < 2; ++k) {
                    const auto* b = reinterpret_cast<const unsigned char*>(out.data() + 4 * k);
                    slot[k] = static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
                }
            }
        }
    }
    iconv_close(cd);
    return table;
}

}  // namespace

std::u32string Jisx0213Chars(unsigned plane, unsigned row, unsigned cell)
{
    if (plane < 1 || plane > 2 || row < 1 || row > 94 || cell < 1 || cell > 94) {
        return {};
    }
    static const Table table = buildTable();
    const auto& slot = table[(plane - 1) * kCells + (row - 1) * 94 + (cell - 1)];
    std::u32string chars;
    for (const char32_t c : slot) {
        if (c != 0) {
            chars.push_back(c);
        }
    }
    return chars;
}

}  // namespace kazoemi
