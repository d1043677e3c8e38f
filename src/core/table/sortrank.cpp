#include "table/sortrank.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "engine/entrychars.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Freezes the grid's painting for the fill and releases it on every path.
class GridUpdate {
public:
    explicit GridUpdate(GridCells& grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~GridUpdate() { m_grid.EndUpdate(); }
    GridUpdate(const GridUpdate&) = delete;
    GridUpdate& operator=(const GridUpdate&) = delete;

private:
    GridCells& m_grid;
};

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

void SortDisplayList(DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                     GridCells& grid, const KanjiLevels* levels)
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
    FillResultGrid(list, settings, totalCount, grid, levels);
}

void FillResultGrid(const DisplayList& list, const SortSettings& settings, std::int64_t totalCount,
                    GridCells& grid, const KanjiLevels* levels)
{
    GridUpdate update(grid);
    grid.SetRankColumnVisible(settings.SortKey != 1);

    const int rows = static_cast<int>(
        std::min<std::int64_t>(list.Count, static_cast<std::int64_t>(list.SortedOrder.size())));
    if (rows > 0 && grid.RowCount() != rows + 1) {
        grid.SetRowCount(rows + 1);
    }

    std::int64_t rank = 0;
    std::int64_t previous = -1;
    std::int64_t cumulative = 0;
    for (int r = 1; r <= rows; ++r) {
        const CharEntry* slot = list.SortedOrder[static_cast<std::size_t>(r - 1)];
        if (slot == nullptr) {
            // A list built but not yet sorted has no entry in this place: an empty row.
            for (int column = 0; column < kGridColumns; ++column) {
                grid.SetCell(column, r, std::string());
            }
            continue;
        }
        const CharEntry& e = *slot;
        grid.SetCell(0, r, std::to_string(r));
        grid.SetCell(3, r, std::to_string(e.count));
        grid.SetCell(4, r, FrequencyText(e.count, totalCount));
        cumulative += e.count;
        grid.SetCell(kGridCumulative, r, FrequencyText(cumulative, totalCount));
        grid.SetCell(kGridDocuments, r, std::to_string(e.docs));
        grid.SetCell(kGridUnicode, r, UnicodeText(e));
        grid.SetCell(kGridKuten, r, e.codePoint == 0 && e.code > 0xFF ? KutenText(e.jis) : std::string());
        const KanjiInfo kanji = levels != nullptr ? levels->Of(e) : KanjiInfo{};
        grid.SetCell(kGridLevel, r, KanjiLevelText(kanji.level));
        grid.SetCell(kGridNewsRank, r, kanji.newsRank != 0 ? std::to_string(kanji.newsRank) : std::string());
        if (e.codePoint == 0) {
            grid.SetCell(2, r, std::string(e.label()));
            grid.SetCell(5, r, CodeText(e.code));
            grid.SetCell(6, r, CodeText(e.jis));
        } else {
            // A character CP932 cannot hold has neither code nor a CP932 label: its code point
            // stands in all three places.
            const std::string text = CodePointText(e.codePoint);
            grid.SetCell(2, r, text);
            grid.SetCell(5, r, text);
            grid.SetCell(6, r, text);
        }
        if (settings.SortKey == 0) {
            if (e.count != previous) {
                if (settings.Doujyun == 0) {
                    ++rank;
                } else if (settings.Doujyun == 1) {
                    rank = r;
                }
                previous = e.count;
            }
            grid.SetCell(1, r, std::to_string(rank));
        } else {
            grid.SetCell(1, r, std::string());
        }
    }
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
    static const std::array<std::string, kGridColumns> captions{
        "No",
        Utf8ToSjis("順位"),
        Utf8ToSjis("文字"),
        Utf8ToSjis("使用回数"),
        Utf8ToSjis("頻度(%)"),
        "S-JIS",
        "JIS",
        Utf8ToSjis("累積(%)"),
        Utf8ToSjis("文書数"),
        "Unicode",
        Utf8ToSjis("区点"),
        Utf8ToSjis("区分"),
        Utf8ToSjis("新聞順位"),
    };
    return captions.at(static_cast<std::size_t>(column));
}

}  // namespace kazoemi
