// SPDX-License-Identifier: MIT
#include "table/sortrank.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "engine/entrychars.h"
#include "table/resulttable.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Ranges waiting in the quicksort. The smaller part is always taken next, so at most about
// log2(n) + 1 ranges ever wait; 201 is far beyond any list of the catalogue's size.
constexpr std::size_t kRangeStackSize = 201;

}  // namespace

void QuickSortByCount(DisplayList& list, std::int64_t lo, std::int64_t hi, bool ascending)
{
    auto& order = list.SortedOrder;
    if (hi <= lo) {
        return;  // nothing to order; an empty list would otherwise read a key that is not there
    }
    if (lo < 0 || hi >= static_cast<std::int64_t>(order.size())) {
        throw std::out_of_range("QuickSortByCount: range outside the display list");
    }
    const auto key = [&order](std::int64_t slot) {
        return order[static_cast<std::size_t>(slot)]->count;
    };
    const auto exchange = [&order](std::int64_t a, std::int64_t b) {
        std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
    };

    // The steps below, not just their result, are the contract: they decide where rows with
    // equal counts end up, starting from ascending code order.
    std::array<std::int64_t, kRangeStackSize> stackLo;
    std::array<std::int64_t, kRangeStackSize> stackHi;
    std::size_t sp = 0;
    const auto push = [&](std::int64_t from, std::int64_t to) {
        if (sp == kRangeStackSize) {
            throw std::length_error("QuickSortByCount: range stack exhausted");
        }
        stackLo[sp] = from;
        stackHi[sp] = to;
        ++sp;
    };

    push(lo, hi);
    while (sp > 0) {
        --sp;
        const std::int64_t left = stackLo[sp];
        const std::int64_t right = stackHi[sp];
        std::int64_t i = left;
        std::int64_t j = right;

        std::int64_t p;
        if (right - left < 2) {
            p = key(left);
        } else {
            std::int64_t a = key(left);
            std::int64_t b = key(right);
            std::int64_t c = key(left + (right - left) / 2);
            if (b < a) {
                std::swap(a, b);
            }
            if (c < a) {
                c = a;
            }
            p = c < b ? c : b;
        }

        // The pivot is one of the range's keys, so each scan stops inside the range: the first
        // time at the pivot's slot at the latest, later at the slot exchanged just before.
        do {
            if (ascending) {
                while (key(i) < p) {
                    ++i;
                }
                while (key(j) > p) {
                    --j;
                }
            } else {
                while (key(i) > p) {
                    ++i;
                }
                while (key(j) < p) {
                    --j;
                }
            }
            if (j >= i) {
                exchange(i, j);
                ++i;
                --j;
            }
        } while (j >= i);

        // The smaller part goes on top, so it is taken next.
        if (j - left < right - i) {
            if (i < right) {
                push(i, right);
            }
            if (left < j) {
                push(left, j);
            }
        } else {
            if (left < j) {
                push(left, j);
            }
            if (i < right) {
                push(i, right);
            }
        }
    }
}

void SortDisplayList(DisplayList& list, const SortSettings& settings)
{
    const auto& codeOrder = list.CodeOrder;
    list.SortedOrder.resize(codeOrder.size());
    if (settings.SortKey == 1 && settings.SortJyun == 0) {
        std::reverse_copy(codeOrder.begin(), codeOrder.end(), list.SortedOrder.begin());
    } else {
        std::copy(codeOrder.begin(), codeOrder.end(), list.SortedOrder.begin());
    }
    if (settings.SortKey != 1) {
        QuickSortByCount(list, 0, static_cast<std::int64_t>(codeOrder.size()) - 1,
                         settings.SortJyun == 1);
    }
}

void SortDisplayList(DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                     GridCells& grid, const KanjiLevels* levels)
{
    SortDisplayList(list, settings);
    FillResultGrid(list, settings, totalCount, grid, levels);
}

void FillResultGrid(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                    GridCells& grid, const KanjiLevels* levels)
{
    WriteResultGrid(BuildResultTable(list, settings, totalCount, levels), grid);
}

std::string FrequencyText(std::int64_t count, std::int64_t total)
{
    // A list never shows a count without a total unless the two describe different runs; show
    // zero rather than dividing by zero.
    if (total == 0) {
        return "0.000";
    }
    // count / total * 100, rounded to thousandths with halves away from zero. Worked exactly on
    // integers: in binary floating point a true half such as 1 of 8000 (0.0125) lands just below
    // or above it and would round by accident. thousandths = round(count * 100000 / total).
    __extension__ using Wide = __int128;
    const bool negative = (count < 0) != (total < 0);
    Wide num = static_cast<Wide>(count) * 100000;
    Wide den = total;
    if (num < 0) {
        num = -num;
    }
    if (den < 0) {
        den = -den;
    }
    Wide thousandths = (2 * num + den) / (2 * den);  // half away from zero on the magnitude

    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(thousandths % 10)));
        thousandths /= 10;
    } while (thousandths > 0);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    digits.insert(digits.size() - 3, 1, '.');
    if (negative && digits != "0.000") {
        digits.insert(0, 1, '-');
    }
    return digits;
}

std::string CodePointText(char32_t codePoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

std::string UnicodeText(const CharEntry& entry)
{
    std::string text;
    for (const char32_t c : EntryCodePoints(entry)) {
        text += (text.empty() ? "" : " ") + CodePointText(c);
    }
    return text;
}

std::string KutenText(std::uint16_t jis)
{
    const unsigned ku = (jis >> 8) - 0x20u;
    const unsigned ten = (jis & 0xFFu) - 0x20u;
    if (ku < 1 || ku > 94 || ten < 1 || ten > 94) {
        return std::string();
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02u-%02u", ku, ten);
    return text;
}

std::string CodeText(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(code));
    return text;
}

const std::string& ColumnCaption(int column)
{
    return TableColumns().at(static_cast<std::size_t>(column)).caption;
}

}  // namespace kazoemi
