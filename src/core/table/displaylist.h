// SPDX-License-Identifier: MIT
#pragma once
// Which counted characters the result table shows, in code order and in display order.
#include <cstdint>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/gridcells.h"
#include "table/kanjilevels.h"

namespace kazoemi {

// The eight display conditions, named as the settings keys of their check boxes.
struct DisplayFilter {
    bool Tab = true;
    bool Space = true;
    bool Ascii = true;
    bool Kana = true;
    bool ZSpace = true;
    bool Dai1 = true;
    bool Dai2 = true;
    bool Sonota = true;
    // Kanji by KANJIDIC's lists, on top of the boxes above: 教育, the rest of 常用, 人名用, and
    // other kanji (表外). Applied only when the dictionary could be read.
    bool Kyouiku = true;
    bool Jouyou = true;
    bool Jinmei = true;
    bool Hyougai = true;
    // Characters CP932 cannot hold, by where JIS X 0213 has them (see Jis0213PlaceText): 第3水準,
    // 第4水準, its other additions (non-kanji of plane 1), and JIS外. Shown as "other" is, unless
    // some of these are named: then those alone.
    bool Jis3 = true;
    bool Jis4 = true;
    bool Jis0213 = true;
    bool NonJis = true;
    bool byJis0213 = false;  // some of the four were named
};

// References into the catalogue, which outlives every list. Grid row r shows SortedOrder[r - 1].
struct DisplayList {
    std::int64_t Count = 0;
    std::vector<const CharEntry*> CodeOrder;    // ascending code
    std::vector<const CharEntry*> SortedOrder;  // display order, filled by SortDisplayList
};

// Rebuilds `list` with the used entries that `filter` allows, in ascending code (then the used
// characters CP932 cannot hold, in ascending code point, when "other" is shown), and sizes the
// grid to Count + 1 rows; SortedOrder gets Count empty slots for SortDisplayList. Returns false
// when nothing qualifies: Count is then 0 with both arrays empty, the grid is a header and one
// empty row, and the caller shows NoDisplayDataText() and beeps. The rows are decided by the
// catalogue's counts themselves, so the list stays exact also for a rebuild while a run is still
// counting.
// `levels`: KANJIDIC for the kanji boxes of the filter; without it they filter nothing.
bool BuildDisplayList(const CharCatalogue& catalogue, const DisplayFilter& filter,
                      DisplayList& list, GridCells& grid, const KanjiLevels* levels = nullptr);

// Whether `filter` shows the character of `e`, counted or not (a character CP932 cannot hold is
// one of the other characters): what the n-gram table asks of each member.
bool FilterShows(const CharEntry& e, const DisplayFilter& filter, const KanjiLevels* levels = nullptr);

// The same without a grid to size: what a table of values is built from.
bool BuildDisplayList(const CharCatalogue& catalogue, const DisplayFilter& filter, DisplayList& list,
                      const KanjiLevels* levels = nullptr);

// The filter a comma list of names gives, as the command line takes it: tab, space, ascii, kana,
// zspace, kanji1, kanji2, other (the groups shown), and kyoiku, joyo, jinmei, hyogai (KANJIDIC's
// lists of kanji). The lists filter only when one of them is named, so that a list of groups alone
// means what it always did; `byKanjiList` tells whether one was. Empty when a name is unknown.
std::optional<DisplayFilter> DisplayFilterFromNames(std::string_view names, bool* byKanjiList = nullptr);

// "表示条件に該当するデータがありません", CP932.
const std::string& NoDisplayDataText();

}  // namespace kazoemi
