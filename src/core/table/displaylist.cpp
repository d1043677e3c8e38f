// SPDX-License-Identifier: MIT
#include "table/displaylist.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/jisx0213.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Whether `filter` lets `e` into the table. Only characters counted at least once are listed.
// The group of an entry follows from its code, in catalogue order: tab, space, the rest of ASCII,
// half-width kana with the voiced pairs (pseudo codes 224..249), the ideographic space, then the
// two double-byte blocks.
bool Selected(const CharEntry& e, const DisplayFilter& filter)
{
    if (e.count <= 0) {
        return false;
    }
    const std::uint16_t code = e.code;
    if (code == 9) {
        return filter.Tab;
    }
    if (code == 32) {
        return filter.Space;
    }
    if (code <= 126) {
        return filter.Ascii;
    }
    if (code <= 249) {
        return filter.Kana;
    }
    if (code == 0x8140) {
        return filter.ZSpace;
    }
    if (code <= 0x9FFC) {
        if ((e.classes & ccKanji1) != 0) {
            return filter.Dai1;
        }
        if ((e.classes & ccKanji2) != 0) {
            return filter.Dai2;
        }
        return filter.Sonota;
    }
    // The second block has level-2 kanji and the rest; a level-1 bit is not looked at there.
    return (e.classes & ccKanji2) != 0 ? filter.Dai2 : filter.Sonota;
}

// The kanji boxes of the filter, when the dictionary is there and one of them is cleared.
bool PassesKanjiClass(const CharEntry& e, const DisplayFilter& filter, const KanjiLevels* levels)
{
    if (levels == nullptr || (filter.Kyouiku && filter.Jouyou && filter.Jinmei && filter.Hyougai)) {
        return true;
    }
    const std::optional<KanjiClass> kanji = levels->ClassOf(e);
    if (!kanji) {
        return true;
    }
    switch (*kanji) {
    case KanjiClass::Kyouiku:
        return filter.Kyouiku;
    case KanjiClass::Jouyou:
        return filter.Jouyou;
    case KanjiClass::Jinmei:
        return filter.Jinmei;
    case KanjiClass::Hyougai:
        return filter.Hyougai;
    }
    return true;
}

// An entry outside CP932 by its place in JIS X 0213.
bool PassesJis0213Class(const CharEntry& e, const DisplayFilter& filter)
{
    if (!filter.byJis0213) {
        return filter.Sonota;
    }
    const std::optional<Jis0213Cell> place = Jis0213Tables::Get().CellOf(e.codePoint);
    if (!place) {
        return filter.NonJis;
    }
    if (place->plane == 2) {
        return filter.Jis4;
    }
    return place->row >= 14 ? filter.Jis3 : filter.Jis0213;
}

}  // namespace

bool FilterShows(const CharEntry& e, const DisplayFilter& filter, const KanjiLevels* levels)
{
    if (e.codePoint != 0) {
        return filter.Sonota && PassesKanjiClass(e, filter, levels);
    }
    CharEntry counted = e;
    counted.count = 1;
    return Selected(counted, filter) && PassesKanjiClass(e, filter, levels);
}

bool BuildDisplayList(const CharCatalogue& catalogue, const DisplayFilter& filter, DisplayList& list,
                      const KanjiLevels* levels)
{
    const auto selected = [&](const CharEntry& e) { return Selected(e, filter) && PassesKanjiClass(e, filter, levels); };
    list.Count = 0;
    list.CodeOrder.clear();
    list.SortedOrder.clear();

    // The rows are decided by the catalogue's own counts, not by the per-group figures of the
    // last run: those are zero while a run is still counting and stale if anything changed the
    // counts since, and a list sized from them could be too short or too long. A counting pass
    // sizes the array once; the fill appends, so Count is always exactly the slots filled.
    std::size_t rows = 0;
    for (const CharEntry& e : catalogue.entries()) {
        if (selected(e)) {
            ++rows;
        }
    }
    // Characters CP932 cannot hold come after the whole table, in ascending code point, with the
    // other characters ("その他").
    std::vector<const CharEntry*> outside = catalogue.OutsideEntries();
    std::erase_if(outside, [&](const CharEntry* e) {
        return e->count <= 0 || !PassesJis0213Class(*e, filter) || !PassesKanjiClass(*e, filter, levels);
    });
    list.CodeOrder.reserve(rows + outside.size());
    for (const CharEntry& e : catalogue.entries()) {
        if (selected(e)) {
            list.CodeOrder.push_back(&e);
        }
    }
    list.CodeOrder.insert(list.CodeOrder.end(), outside.begin(), outside.end());

    if (list.CodeOrder.empty()) {
        return false;
    }
    list.SortedOrder.assign(list.CodeOrder.size(), nullptr);
    list.Count = static_cast<std::int64_t>(list.CodeOrder.size());
    return true;
}

bool BuildDisplayList(const CharCatalogue& catalogue, const DisplayFilter& filter,
                      DisplayList& list, GridCells& grid, const KanjiLevels* levels)
{
    if (!BuildDisplayList(catalogue, filter, list, levels)) {
        grid.SetRowCount(2);
        for (int column = 0; column < kGridColumns; ++column) {
            grid.SetCell(column, 1, std::string());
        }
        return false;
    }
    grid.SetRowCount(static_cast<int>(list.Count) + 1);
    return true;
}

const std::string& NoDisplayDataText()
{
    static const std::string text = Utf8ToSjis("表示条件に該当するデータがありません");
    return text;
}

std::optional<DisplayFilter> DisplayFilterFromNames(std::string_view names, bool* byKanjiList)
{
    static constexpr std::array<std::string_view, 16> kNames{
        "tab",    "space", "ascii",  "kana",   "zspace", "kanji1", "kanji2",  "other",
        "kyoiku", "joyo",  "jinmei", "hyogai", "jis3",   "jis4",   "jis0213", "nonjis"};
    std::array<bool, kNames.size()> shown{};
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const auto found = std::find(kNames.begin(), kNames.end(), names.substr(start, comma - start));
        if (found == kNames.end()) {
            return std::nullopt;
        }
        shown[static_cast<std::size_t>(found - kNames.begin())] = true;
        start = comma + 1;
    }
    const bool byList = shown[8] || shown[9] || shown[10] || shown[11];
    if (byKanjiList != nullptr) {
        *byKanjiList = byList;
    }
    const bool byJis = shown[12] || shown[13] || shown[14] || shown[15];
    return DisplayFilter{shown[0],
                         shown[1],
                         shown[2],
                         shown[3],
                         shown[4],
                         shown[5],
                         shown[6],
                         shown[7],
                         !byList || shown[8],
                         !byList || shown[9],
                         !byList || shown[10],
                         !byList || shown[11],
                         !byJis || shown[12],
                         !byJis || shown[13],
                         !byJis || shown[14],
                         !byJis || shown[15],
                         byJis};
}

}  // namespace kazoemi
