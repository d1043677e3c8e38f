#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/kanjilevels.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

const std::string kSample = std::string(KAZOEMI_TEST_DATA_DIR) + "/kanjidic-sample";

// The grades, the two lists and the newspaper rank, by code point, from a small file in the
// dictionary's format (EUC-JP, a comment line, a line without a code point, no line end at the end).
TEST(KanjiLevels, ReadsTheListsAndRanksOfTheFile)
{
    const std::optional<KanjiLevels> levels = KanjiLevels::Load(kSample);
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(levels->size(), 6u);
    EXPECT_EQ(levels->Of(0x65E5), (KanjiInfo{KanjiLevel::Kyouiku1, 1}));  // 日 G1 F1
    EXPECT_EQ(levels->Of(0x4E9C), (KanjiInfo{KanjiLevel::Jouyou, 1509}));  // 亜 G8
    EXPECT_EQ(levels->Of(0x9688), (KanjiInfo{KanjiLevel::Jinmei, 0}));     // 隈 G9
    EXPECT_EQ(levels->Of(0x5F4C), (KanjiInfo{KanjiLevel::Jinmei, 0}));     // 彌 G10
    EXPECT_EQ(levels->Of(0x5A03), (KanjiInfo{KanjiLevel::None, 0}));       // 娃: no list, a rank past 2,500
    EXPECT_EQ(levels->Of(0x963F), (KanjiInfo{KanjiLevel{3}, 2500}));       // the unended last line
    EXPECT_EQ(levels->Of(0x3042), KanjiInfo{});                            // not in the file

    EXPECT_FALSE(KanjiLevels::Load(kSample + "-missing").has_value());
    EXPECT_EQ(KanjiLevels::Parse("").size(), 0u);
}

TEST(KanjiLevels, TextsOfTheLists)
{
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Kyouiku1)), "教育1");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Kyouiku6)), "教育6");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Jouyou)), "常用");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Jinmei)), "人名用");
    EXPECT_EQ(KanjiLevelText(KanjiLevel::None), "");
    EXPECT_EQ(SjisToUtf8(NoKanjidicText("/x/kanjidic")),
              "KANJIDIC (/x/kanjidic) が読めないため、区分と新聞順位は空欄です");
}

// The 区分 and 新聞順位 cells: a double-byte kanji by its CP932 character, a character CP932 cannot
// hold by its code point, and nothing for other entries or without the dictionary.
TEST(KanjiLevels, TableCells)
{
    const std::optional<KanjiLevels> levels = KanjiLevels::Load(kSample);
    ASSERT_TRUE(levels.has_value());
    const auto catalogue = std::make_unique<CharCatalogue>();
    DisplayList list;
    for (const std::uint32_t code : {0x93FAu, 0x889Fu, 0x41u, 0x82A0u}) {  // 日 亜 A あ
        CharEntry* e = catalogue->EntryOf(code);
        e->count = 1;
        list.SortedOrder.push_back(e);
    }
    CharEntry& outside = catalogue->OutsideEntry(0x5F4C);  // 彌 as if CP932 could not hold it
    outside.count = 1;
    list.SortedOrder.push_back(&outside);
    list.CodeOrder = list.SortedOrder;
    list.Count = 5;

    PlainGridCells grid;
    FillResultGrid(list, SortSettings{1, 0, 0}, 5, grid, &*levels);
    const std::vector<std::string> kinds = {"教育1", "常用", "", "", "人名用"};
    const std::vector<std::string> ranks = {"1", "1509", "", "", ""};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(SjisToUtf8(grid.Cell(kGridLevel, r)), kinds[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(grid.Cell(kGridNewsRank, r), ranks[static_cast<std::size_t>(r - 1)]) << r;
    }
    FillResultGrid(list, SortSettings{1, 0, 0}, 5, grid);
    EXPECT_EQ(grid.Cell(kGridLevel, 1), "");
    EXPECT_EQ(grid.Cell(kGridNewsRank, 1), "");
}

}  // namespace
}  // namespace kazoemi
