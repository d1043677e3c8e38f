// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/gridcells.h"

namespace kazoemi {
namespace {

// One character of every display group, counted once or more. 0x8240 and 0xEEFD have no category
// bit at all and still belong to the "other double-byte" group; 0xE040 is a level-2 kanji of the
// second block.
const std::vector<std::uint32_t> kCounted = {
    9,       // tab
    32,      // space
    65,      // A
    126,     // ~
    0xB6,    // half-width ka
    0xDE,    // the voiced mark alone
    225,     // half-width ka with voiced mark
    249,     // half-width ho with semi-voiced mark
    0x8140,  // ideographic space
    0x8141,  // symbol
    0x8240,  // no category bit
    0x82A0,  // hiragana
    0x889F,  // level-1 kanji
    0x9872,  // last level-1 kanji
    0x989F,  // level-2 kanji, first block
    0xE040,  // level-2 kanji, second block
    0xEEFD,  // second block, no category bit
    0xF040,  // user-defined
};

std::vector<std::uint32_t> CodesOf(const std::vector<const CharEntry*>& entries)
{
    std::vector<std::uint32_t> codes;
    for (const CharEntry* e : entries) {
        codes.push_back(e == nullptr ? 0xFFFFFFFFu : e->code);
    }
    return codes;
}

// The list's invariant: exactly Count slots in both arrays, every CodeOrder slot a used entry of
// the catalogue, in strictly ascending code.
void ExpectValidList(const DisplayList& list, const CharCatalogue& catalogue)
{
    ASSERT_EQ(list.CodeOrder.size(), static_cast<std::size_t>(list.Count));
    ASSERT_EQ(list.SortedOrder.size(), static_cast<std::size_t>(list.Count));
    const CharEntry* first = catalogue.entries().data();
    const CharEntry* last = first + catalogue.entries().size();
    for (std::size_t k = 0; k < list.CodeOrder.size(); ++k) {
        const CharEntry* e = list.CodeOrder[k];
        ASSERT_NE(e, nullptr) << "slot " << k;
        EXPECT_TRUE(e >= first && e < last) << "slot " << k << " is no catalogue entry";
        EXPECT_GT(e->count, 0);
        if (k > 0) {
            EXPECT_LT(list.CodeOrder[k - 1]->code, e->code);
        }
    }
}

class DisplaySelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_unique<CharCatalogue>();
        for (const std::uint32_t code : kCounted) {
            catalogue->EntryOf(code)->count = 3;
        }
    }

    std::unique_ptr<CharCatalogue> catalogue;
    DisplayList list;
    PlainGridCells grid;
};

struct FilterCase {
    const char* name;
    DisplayFilter filter;
    std::vector<std::uint32_t> codes;  // expected CodeOrder
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

DisplayFilter Only(bool DisplayFilter::*field)
{
    DisplayFilter f{false, false, false, false, false, false, false, false};
    f.*field = true;
    return f;
}

class DisplayFilterTest : public DisplaySelectionTest,
                          public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DisplayFilterTest, ListsExactlyTheUsedEntriesOfTheChosenGroupsInCodeOrder)
{
    const FilterCase& c = GetParam();
    ASSERT_TRUE(BuildDisplayList(*catalogue, c.filter, list, grid));
    EXPECT_EQ(CodesOf(list.CodeOrder), c.codes);
    ExpectValidList(list, *catalogue);
    EXPECT_EQ(grid.RowCount(), static_cast<int>(c.codes.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, DisplayFilterTest,
    ::testing::Values(
        FilterCase{"All", DisplayFilter{}, kCounted},
        FilterCase{"TabOnly", Only(&DisplayFilter::Tab), {9}},
        FilterCase{"SpaceOnly", Only(&DisplayFilter::Space), {32}},
        FilterCase{"AsciiOnlyLeavesTabAndSpaceOut", Only(&DisplayFilter::Ascii), {65, 126}},
        FilterCase{"KanaThenVoicedPairs", Only(&DisplayFilter::Kana), {0xB6, 0xDE, 225, 249}},
        FilterCase{"IdeographicSpaceOnly", Only(&DisplayFilter::ZSpace), {0x8140}},
        FilterCase{"Level1Kanji", Only(&DisplayFilter::Dai1), {0x889F, 0x9872}},
        FilterCase{"Level2KanjiOfBothBlocks", Only(&DisplayFilter::Dai2), {0x989F, 0xE040}},
        FilterCase{"OtherDoubleByteWithoutIdeographicSpace",
                   Only(&DisplayFilter::Sonota),
                   {0x8141, 0x8240, 0x82A0, 0xEEFD, 0xF040}},
        // The window disables Tab and Space while Ascii is unchecked, but a disabled box that is
        // checked still selects.
        FilterCase{"TabAndSpaceWithoutAscii",
                   DisplayFilter{true, true, false, false, false, false, false, false},
                   {9, 32}},
        FilterCase{"DoubleByteOnly",
                   DisplayFilter{false, false, false, false, true, true, true, true},
                   {0x8140, 0x8141, 0x8240, 0x82A0, 0x889F, 0x9872, 0x989F, 0xE040, 0xEEFD,
                    0xF040}}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return p.param.name; });

TEST_F(DisplaySelectionTest, VoicedPairsFollowEveryHalfWidthKanaAndKeepTheirLabels)
{
    catalogue->ResetCatalogue();
    for (const std::uint32_t code : {224u, 0xDFu, 245u, 0xA1u, 0xB3u}) {
        catalogue->EntryOf(code)->count = 1;
    }
    ASSERT_TRUE(BuildDisplayList(*catalogue, Only(&DisplayFilter::Kana), list, grid));
    EXPECT_EQ(CodesOf(list.CodeOrder), (std::vector<std::uint32_t>{0xA1, 0xB3, 0xDF, 224, 245}));
    EXPECT_EQ(list.CodeOrder[3]->label(), "\xB3\xDE");
    EXPECT_EQ(list.CodeOrder[4]->label(), "\xCA\xDF");
}

TEST_F(DisplaySelectionTest, NothingQualifyingLeavesAHeaderAndOneEmptyRow)
{
    // A previous table of three rows, so that the emptying is visible.
    grid.SetRowCount(4);
    for (int column = 0; column < kGridColumns; ++column) {
        grid.SetCell(column, 1, "x");
    }
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));

    const DisplayFilter none{false, false, false, false, false, false, false, false};
    EXPECT_FALSE(BuildDisplayList(*catalogue, none, list, grid));
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.CodeOrder.empty());
    EXPECT_TRUE(list.SortedOrder.empty());
    EXPECT_EQ(grid.RowCount(), 2);
    for (int column = 0; column < kGridColumns; ++column) {
        EXPECT_EQ(grid.Cell(column, 1), "") << "column " << column;
    }

    // A filter that allows a group nothing of which was counted takes the same path.
    catalogue->EntryOf(0x8140)->count = 0;
    EXPECT_FALSE(BuildDisplayList(*catalogue, Only(&DisplayFilter::ZSpace), list, grid));
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(DisplaySelectionTest, BeforeAnySurveyNothingIsListed)
{
    catalogue->ResetCatalogue();
    EXPECT_FALSE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(DisplaySelectionTest, CountsChangedSinceTheRunAreListedInTheirPlace)
{
    // As a rebuild while a run is still counting sees them.
    catalogue->EntryOf(0x93FA)->count = 1;
    catalogue->EntryOf(0x41)->count = 0;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    ExpectValidList(list, *catalogue);
    EXPECT_EQ(list.Count, static_cast<std::int64_t>(kCounted.size()));
    EXPECT_EQ(grid.RowCount(), static_cast<int>(kCounted.size()) + 1);
}

TEST_F(DisplaySelectionTest, EveryUsedEntryOfTheWholeCatalogueFits)
{
    std::int64_t counted = 0;
    for (CharEntry& e : catalogue->entries()) {
        e.count = 1 + (e.code % 5);
        ++counted;
    }
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    EXPECT_EQ(list.Count, counted);
    ExpectValidList(list, *catalogue);
    EXPECT_EQ(grid.RowCount(), counted + 1);
}

TEST_F(DisplaySelectionTest, CharactersOutsideCp932FollowTheTableWithTheOtherCharacters)
{
    CharEntry& rare = catalogue->OutsideEntry(0x20BB7);
    catalogue->OutsideEntry(0x1F600);  // made, never counted: not listed
    catalogue->OutsideEntry(0xE9).count = 1;
    rare.count = 2;
    EXPECT_EQ(&catalogue->OutsideEntry(0x20BB7), &rare);

    ASSERT_TRUE(BuildDisplayList(*catalogue, Only(&DisplayFilter::Sonota), list, grid));
    ASSERT_EQ(list.Count, 7);
    EXPECT_EQ(CodesOf({list.CodeOrder.begin(), list.CodeOrder.begin() + 5}),
              (std::vector<std::uint32_t>{0x8141, 0x8240, 0x82A0, 0xEEFD, 0xF040}));
    EXPECT_EQ(list.CodeOrder[5]->codePoint, U'\u00E9');
    EXPECT_EQ(list.CodeOrder[6], &rare);
    EXPECT_EQ(grid.RowCount(), 8);

    ASSERT_TRUE(BuildDisplayList(*catalogue, Only(&DisplayFilter::Dai1), list, grid));
    EXPECT_EQ(list.Count, 2);

    // A new run forgets their counts but keeps the entries, which the last table may still show.
    catalogue->ResetCatalogue();
    EXPECT_EQ(rare.count, 0);
    EXPECT_EQ(&catalogue->OutsideEntry(0x20BB7), &rare);
    EXPECT_EQ(catalogue->OutsideEntries().size(), 3u);
    EXPECT_FALSE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
}

// The characters CP932 cannot hold, chosen by where JIS X 0213 has them: by the names the
// command line and Python take, the others shown as before.
TEST_F(DisplaySelectionTest, CharactersOutsideCp932ByTheirPlaceInJis0213)
{
    const char32_t jis3 = 0x2000B;  // 𠀋, 1-14-2
    const char32_t jis4 = 0x20089;  // 𠂉, 2-1-1
    const char32_t other = 0xE9;    // é, 1-9-63
    const char32_t none = 0x20BB7;  // 𠮷
    for (const char32_t cp : {jis3, jis4, other, none}) {
        catalogue->OutsideEntry(cp).count = 1;
    }
    const struct {
        const char* names;
        std::vector<char32_t> outside;  // in code point order
    } cases[] = {
        {"other", {other, jis3, jis4, none}},
        {"jis3", {jis3}},
        {"jis4,nonjis", {jis4, none}},
        {"jis0213,jis3,jis4", {other, jis3, jis4}},
        {"kanji1,jis4", {jis4}},
    };
    for (const auto& c : cases) {
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(c.names);
        ASSERT_TRUE(filter) << c.names;
        ASSERT_TRUE(BuildDisplayList(*catalogue, *filter, list, grid)) << c.names;
        std::vector<char32_t> shown;
        for (const CharEntry* e : list.CodeOrder) {
            if (e->codePoint != 0) {
                shown.push_back(e->codePoint);
            }
        }
        EXPECT_EQ(shown, c.outside) << c.names;
    }
    // CP932's own characters are chosen by their boxes alone.
    const std::optional<DisplayFilter> kanji = DisplayFilterFromNames("kanji1,jis4");
    ASSERT_TRUE(BuildDisplayList(*catalogue, *kanji, list, grid));
    EXPECT_EQ(list.Count, 2 + 1);
}

TEST(DisplayTexts, NoDataText)
{
    // "表示条件に該当するデータがありません" in CP932.
    EXPECT_EQ(NoDisplayDataText(),
              "\x95\x5C\x8E\xA6\x8F\xF0\x8C\x8F\x82\xC9\x8A\x59\x93\x96\x82\xB7\x82\xE9\x83\x66"
              "\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
}

}  // namespace
}  // namespace kazoemi
