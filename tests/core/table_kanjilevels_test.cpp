// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/kanjilevels.h"
#include "table/sortrank.h"
#include "table/tablestats.h"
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

// Only a regular file of a sane size is read: a FIFO (which would wait for a writer), a device
// without end, a folder and a file past the limit are no dictionary, and give none at once.
TEST(KanjiLevels, ReadsOnlyARegularFileOfASaneSize)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kazoemi-kanjidic-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (dir / "large").string();
    {
        // Sparse: past the limit by a byte without writing it.
        std::filesystem::copy_file(kSample, large);
        std::filesystem::resize_file(large, static_cast<std::uintmax_t>(kKanjidicMaxBytes) + 1);
    }
    const std::string atLimit = (dir / "at-limit").string();
    std::filesystem::copy_file(kSample, atLimit);
    std::filesystem::resize_file(atLimit, static_cast<std::uintmax_t>(kKanjidicMaxBytes));
    struct Case {
        std::string path;
        bool read;
    };
    const Case cases[] = {
        {fifo, false},
        {"/dev/zero", false},
        {"/dev/null", false},
        {dir.string(), false},
        {large, false},
        {kSample + std::string(1, '\0') + "x", false},
        {atLimit, true},
    };
    for (const Case& c : cases) {
        const std::optional<KanjiLevels> levels = KanjiLevels::Load(c.path);
        EXPECT_EQ(levels.has_value(), c.read) << c.path;
        if (levels) {
            EXPECT_EQ(levels->Of(0x65E5), (KanjiInfo{KanjiLevel::Kyouiku1, 1})) << c.path;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(KanjiLevels, TextsOfTheLists)
{
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Kyouiku1)), "教育1");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Kyouiku6)), "教育6");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Jouyou)), "常用");
    EXPECT_EQ(SjisToUtf8(KanjiLevelText(KanjiLevel::Jinmei)), "人名用");
    EXPECT_EQ(KanjiLevelText(KanjiLevel::None), "");
    EXPECT_EQ(SjisToUtf8(NoKanjidicText("/x/kanjidic")),
              "KANJIDIC (/x/kanjidic) が読めないため、区分と新聞順位は空欄になり、漢字の区分では絞り込めません");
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

// The CP932 code of a character given in UTF-8.
std::uint32_t CodeOf(const char* utf8)
{
    const std::string sjis = Utf8ToSjis(utf8);
    return static_cast<unsigned char>(sjis[0]) << 8 | static_cast<unsigned char>(sjis[1]);
}

// The kanji boxes keep or drop each kanji by its class and never touch other characters; without
// the dictionary they filter nothing. The figures give the classes' shares of the kanji counted.
class KanjiClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        levels = KanjiLevels::Load(kSample);
        ASSERT_TRUE(levels.has_value());
        // 日 教育, 亜 常用, 隈 人名用, 娃 表外, あ no kanji.
        for (const auto& [utf8, count] : {std::pair{"日", 5}, {"亜", 2}, {"隈", 1}, {"娃", 2}, {"あ", 7}}) {
            catalogue->EntryOf(CodeOf(utf8))->count = count;
        }
    }

    std::vector<std::string> shown(const DisplayFilter& filter, const KanjiLevels* with)
    {
        DisplayList list;
        PlainGridCells grid;
        BuildDisplayList(*catalogue, filter, list, grid, with);
        std::vector<std::string> labels;
        for (const CharEntry* e : list.CodeOrder) {
            labels.push_back(SjisToUtf8(e->label()));
        }
        return labels;
    }

    std::unique_ptr<CharCatalogue> catalogue = std::make_unique<CharCatalogue>();
    std::optional<KanjiLevels> levels;
};

TEST_F(KanjiClassTest, BoxesKeepOrDropKanjiByClass)
{
    struct Case {
        bool DisplayFilter::*cleared;
        std::vector<std::string> expected;  // in code order
    };
    const std::vector<Case> cases = {
        {&DisplayFilter::Kyouiku, {"あ", "亜", "娃", "隈"}},
        {&DisplayFilter::Jouyou, {"あ", "娃", "隈", "日"}},
        {&DisplayFilter::Jinmei, {"あ", "亜", "娃", "日"}},
        {&DisplayFilter::Hyougai, {"あ", "亜", "隈", "日"}},
    };
    for (const Case& c : cases) {
        DisplayFilter filter;
        filter.*c.cleared = false;
        EXPECT_EQ(shown(filter, &*levels), c.expected);
        EXPECT_EQ(shown(filter, nullptr).size(), 5u) << "no dictionary, no kanji filter";
    }
    EXPECT_EQ(shown(DisplayFilter{}, &*levels).size(), 5u);
}

TEST_F(KanjiClassTest, FiguresGiveTheSharesOfTheKanji)
{
    DisplayList list;
    PlainGridCells grid;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    const TableStats stats = ComputeTableStats(list, &*levels);
    EXPECT_EQ(stats.kanji, (std::array<std::int64_t, 4>{5, 2, 1, 2}));
    EXPECT_EQ(stats.tokens, 17);
    const std::vector<std::string> lines = TableStatsLines(stats, {});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(SjisToUtf8(lines.back()), "漢字の区分        ： 教育 50.0%, 常用 20.0%, 人名用 10.0%, 表外 20.0%");
    // Without the dictionary there is no such line.
    EXPECT_EQ(TableStatsLines(ComputeTableStats(list), {}).size(), lines.size() - 1);
}

}  // namespace
}  // namespace kazoemi
