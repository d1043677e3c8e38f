// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/gridcells.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Entries of our own, in ascending code, with the given counts; the list refers to them.
struct OwnedList {
    // The list holds raw pointers into this vector, so it must not grow or shrink once the
    // constructor is done. A copied OwnedList would still point into the entries of its source.
    std::vector<CharEntry> entries;
    DisplayList list;

    explicit OwnedList(const std::vector<std::int64_t>& counts)
    {
        // Sized once, before any address is taken; adding entries one by one while storing
        // pointers could reallocate and leave the earlier pointers dangling.
        entries.resize(counts.size());
        for (std::size_t k = 0; k < counts.size(); ++k) {
            entries[k].count = counts[k];
            // The codes only need to ascend, so they run on without regard to valid trail bytes.
            // The longest list used here, 15411 entries, ends at 0x889F + 15410 = 0xC4D1, which
            // still fits 16 bits.
            entries[k].code = static_cast<std::uint16_t>(0x889F + k);
            entries[k].jis = static_cast<std::uint16_t>(0x3021 + k);
            entries[k].labelBytes[0] = 'a';
            entries[k].labelLength = 1;
        }
        for (const CharEntry& e : entries) {
            list.CodeOrder.push_back(&e);
        }
        list.Count = static_cast<std::int64_t>(entries.size());
        // Slots start out null. A test that calls QuickSortByCount or FillResultGrid directly has
        // to put entries in here first, by copying CodeOrder or by listing them.
        list.SortedOrder.assign(entries.size(), nullptr);
    }

    // Positions (in code order) of the entries in display order.
    std::vector<int> Permutation() const
    {
        std::vector<int> perm;
        for (const CharEntry* e : list.SortedOrder) {
            // The distance from the start of the vector is the entry's position in code order, so
            // the slots must hold pointers into entries and no nulls. Slots holding the third,
            // first and second entry give {2, 0, 1}.
            perm.push_back(static_cast<int>(e - entries.data()));
        }
        return perm;
    }
};

std::vector<std::string> Column(const GridCells& grid, int column)
{
    std::vector<std::string> texts;
    // Row 0 is left out, as the data rows start at 1; a grid of 9 rows yields 8 texts.
    for (int row = 1; row < grid.RowCount(); ++row) {
        texts.push_back(grid.Cell(column, row));
    }
    return texts;
}

std::vector<std::string> Texts(const std::vector<int>& numbers)
{
    std::vector<std::string> texts;
    for (const int n : numbers) {
        texts.push_back(std::to_string(n));
    }
    return texts;
}

// The sort's steps written out once more over plain integers, as a reference for the order that
// rows of equal count take. keys[perm[k]] is the key of slot k.
void ReferenceQuickSort(const std::vector<long long>& keys, std::vector<int>& perm, int L, int R,
                        bool ascending)
{
    // Ranges still to be sorted wait on this explicit stack instead of in recursive calls. As the
    // shorter part is always taken first, at most about log2(n) ranges wait, roughly 14 for the
    // longest list used here, so 201 slots are ample.
    int stackLo[201];
    int stackHi[201];
    int sp = 0;
    stackLo[sp] = L;
    stackHi[sp] = R;
    sp = 1;
    while (sp > 0) {
        sp = sp - 1;
        const int lo = stackLo[sp];
        const int hi = stackHi[sp];
        int i = lo;
        int j = hi;
        long long p;
        // With one or two keys there is no median to take, and the left key serves as the pivot.
        if (hi - lo < 2) {
            p = keys[perm[lo]];
        } else {
            // Median of the first, last and middle key: a and b are put in order, c is raised to
            // at least a, and the smaller of c and b wins. Keys 9 (first), 4 (last) and 1 (middle)
            // give a = 4, b = 9, c raised to 4, and so p = 4.
            long long a = keys[perm[lo]];
            long long b = keys[perm[hi]];
            long long c = keys[perm[(lo + hi) / 2]];
            if (b < a) {
                const long long t = a;
                a = b;
                b = t;
            }
            if (c < a) {
                c = a;
            }
            if (c < b) {
                p = c;
            } else {
                p = b;
            }
        }
        while (!(j < i)) {
            // The scans use strict comparisons, so they stop at keys equal to the pivot and those
            // get exchanged too. This is why ties do not keep their code order. It also keeps the
            // first scans inside the range, because the pivot is one of its keys. Descending order
            // only mirrors the comparisons.
            if (ascending) {
                while (keys[perm[i]] < p) i = i + 1;
                while (keys[perm[j]] > p) j = j - 1;
            } else {
                while (keys[perm[i]] > p) i = i + 1;
                while (keys[perm[j]] < p) j = j - 1;
            }
            // The case j == i has to be included: the exchange then does nothing, but both indexes
            // move on and the loop ends. With j > i alone, the indexes would stand still on that
            // slot forever.
            if (j >= i) {
                const int t = perm[i];
                perm[i] = perm[j];
                perm[j] = t;
                i = i + 1;
                j = j - 1;
            }
        }
        // The longer part is pushed first and the shorter one last, so the shorter is popped next;
        // that keeps the stack shallow. Parts of a single slot or none are already in order and
        // are not pushed.
        if (j - lo < hi - i) {
            if (i < hi) {
                stackLo[sp] = i;
                stackHi[sp] = hi;
                sp = sp + 1;
            }
            if (lo < j) {
                stackLo[sp] = lo;
                stackHi[sp] = j;
                sp = sp + 1;
            }
        } else {
            if (lo < j) {
                stackLo[sp] = lo;
                stackHi[sp] = j;
                sp = sp + 1;
            }
            if (i < hi) {
                stackLo[sp] = i;
                stackHi[sp] = hi;
                sp = sp + 1;
            }
        }
    }
}

// sortJyun and doujyun are passed on as the second and third SortSettings values, the direction
// and the tie mode; -1 stands for no selection in that group.
struct RankCase {
    const char* name;
    int sortJyun;
    int doujyun;
    std::vector<int> counts;  // expected in display order
    std::vector<int> ranks;
};

void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class RankTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankTest, WritesCountsInOrderAndRanksByTieMode)
{
    const RankCase& c = GetParam();
    // Given in a scrambled code order, so the sort has work to do.
    OwnedList owned({10, 30, 5, 50, 10, 20, 30, 10});
    PlainGridCells grid;
    // Eight entries and the row 0 above them.
    grid.SetRowCount(9);
    SortDisplayList(owned.list, SortSettings{0, c.sortJyun, c.doujyun}, 175, grid);
    // Column 3 holds the counts, column 1 the ranks and column 0 the running row number, which
    // counts on through ties whatever the tie mode.
    EXPECT_EQ(Column(grid, 3), Texts(c.counts));
    EXPECT_EQ(Column(grid, 1), Texts(c.ranks));
    EXPECT_EQ(Column(grid, 0), Texts({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(grid.rankColumnVisible());
}

// The tie modes differ in the rank after a tie. With 50, 30, 30, 20 the two 30s share rank 2; the
// 20 then gets rank 3 in the consecutive mode (0) and 4, its row position, in the skipping mode
// (1).
INSTANTIATE_TEST_SUITE_P(
    Ranking, RankTest,
    ::testing::Values(
        RankCase{"DescendingConsecutive", 0, 0, {50, 30, 30, 20, 10, 10, 10, 5},
                 {1, 2, 2, 3, 4, 4, 4, 5}},
        RankCase{"DescendingSkipping", 0, 1, {50, 30, 30, 20, 10, 10, 10, 5},
                 {1, 2, 2, 4, 5, 5, 5, 8}},
        RankCase{"AscendingConsecutive", 1, 0, {5, 10, 10, 10, 20, 30, 30, 50},
                 {1, 2, 2, 2, 3, 4, 4, 5}},
        RankCase{"AscendingSkipping", 1, 1, {5, 10, 10, 10, 20, 30, 30, 50},
                 {1, 2, 2, 2, 5, 6, 6, 8}},
        // No selection in the direction group sorts descending; no tie mode never advances.
        RankCase{"NoDirectionIsDescending", -1, 0, {50, 30, 30, 20, 10, 10, 10, 5},
                 {1, 2, 2, 3, 4, 4, 4, 5}},
        RankCase{"NoTieModeRanksZero", 0, -1, {50, 30, 30, 20, 10, 10, 10, 5},
                 {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<RankCase>& p) { return p.param.name; });

TEST(SortByCount, AllCountsEqualRankOneInBothModes)
{
    // Without a change of count the rank never moves on from 1, so both modes have to agree.
    for (const int doujyun : {0, 1}) {
        OwnedList owned({4, 4, 4, 4});
        PlainGridCells grid;
        grid.SetRowCount(5);
        SortDisplayList(owned.list, SortSettings{0, 0, doujyun}, 16, grid);
        EXPECT_EQ(Column(grid, 1), Texts({1, 1, 1, 1})) << "Doujyun " << doujyun;
    }
}

TEST(SortByCount, NoSortKeySortsByCountWithoutRanks)
{
    OwnedList owned({1, 3, 2});
    PlainGridCells grid;
    grid.SetRowCount(4);
    // A sort key of -1 still orders by count, highest first, but leaves the rank cells blank. The
    // rank column stays visible here, unlike after a sort by code.
    SortDisplayList(owned.list, SortSettings{-1, 0, 0}, 6, grid);
    EXPECT_EQ(Column(grid, 3), Texts({3, 2, 1}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(grid.rankColumnVisible());
}

TEST(SortByCount, EqualCountsTakeTheOrderTheStepsGiveThem)
{
    // Worked through by hand: code order a(2) b(1) c(2), descending. The median pivot 2 exchanges
    // a and c, so c comes before a.
    OwnedList owned({2, 1, 2});
    // QuickSortByCount rearranges SortedOrder in place, so it needs a filled list to start from;
    // the order of ties depends on that starting order as well.
    owned.list.SortedOrder = owned.list.CodeOrder;
    QuickSortByCount(owned.list, 0, 2, false);
    // After the first exchange the slots read c b a. Only slots 1 and 2 are left to sort; their
    // pivot is the left key 1, which exchanges b and a, giving c a b, or positions 2, 0, 1.
    EXPECT_EQ(owned.Permutation(), (std::vector<int>{2, 0, 1}));
}

TEST(SortByCount, OrderOfTiesMatchesTheReferenceStepsOnRandomCounts)
{
    // The seed fixes the engine's output, but std::uniform_int_distribution may turn it into
    // different counts on another standard library. The test does not mind, as both sorts get the
    // same counts.
    std::mt19937 random(20240917);
    const std::vector<int> sizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 32, 33, 100, 257, 1000,
                                    4099, 15411};
    // A spread of 1 makes all counts tie, small spreads give long runs of ties, and the largest
    // makes ties rare in short lists.
    const std::vector<int> spreads = {1, 2, 3, 10, 1000, 1000000};
    for (const int n : sizes) {
        for (const int spread : spreads) {
            for (const bool ascending : {false, true}) {
                std::uniform_int_distribution<long long> count(1, spread);
                std::vector<long long> keys(static_cast<std::size_t>(n));
                std::vector<std::int64_t> counts(static_cast<std::size_t>(n));
                for (int k = 0; k < n; ++k) {
                    keys[static_cast<std::size_t>(k)] = count(random);
                    counts[static_cast<std::size_t>(k)] = keys[static_cast<std::size_t>(k)];
                }
                std::vector<int> expected(static_cast<std::size_t>(n));
                // The reference starts from the identity permutation, which matches SortedOrder =
                // CodeOrder below. Different starting orders would give different ties even if
                // both sorts took the same steps.
                for (int k = 0; k < n; ++k) {
                    expected[static_cast<std::size_t>(k)] = k;
                }
                ReferenceQuickSort(keys, expected, 0, n - 1, ascending);

                OwnedList owned(counts);
                owned.list.SortedOrder = owned.list.CodeOrder;
                QuickSortByCount(owned.list, 0, n - 1, ascending);
                ASSERT_EQ(owned.Permutation(), expected)
                    << "n " << n << ", counts 1.." << spread << (ascending ? ", up" : ", down");
            }
        }
    }
}

TEST(SortByCount, ResultIsOrderedAndAPermutation)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> count(1, 50);
    std::vector<std::int64_t> counts(3000);
    for (auto& c : counts) {
        c = count(random);
    }
    // Counts beyond 32 bits compare as 64-bit values.
    counts[17] = std::int64_t{1} << 40;
    counts[18] = (std::int64_t{1} << 40) + 1;
    for (const bool ascending : {false, true}) {
        OwnedList owned(counts);
        owned.list.SortedOrder = owned.list.CodeOrder;
        QuickSortByCount(owned.list, 0, owned.list.Count - 1, ascending);
        std::vector<int> perm = owned.Permutation();
        for (std::size_t k = 1; k < perm.size(); ++k) {
            const auto prev = counts[static_cast<std::size_t>(perm[k - 1])];
            const auto cur = counts[static_cast<std::size_t>(perm[k])];
            EXPECT_TRUE(ascending ? prev <= cur : prev >= cur) << "slot " << k;
        }
        // The largest count belongs in the last slot when ascending and in the first when
        // descending.
        EXPECT_EQ(counts[static_cast<std::size_t>(perm[ascending ? perm.size() - 1 : 0])],
                  (std::int64_t{1} << 40) + 1);
        // Sorting the positions must give 0 to 2999 once each, which shows that no entry was lost
        // or doubled. It destroys the display order, so it has to come after the checks above.
        std::sort(perm.begin(), perm.end());
        for (std::size_t k = 0; k < perm.size(); ++k) {
            ASSERT_EQ(perm[k], static_cast<int>(k));
        }
    }
}

TEST(SortByCount, RejectsARangeOutsideTheList)
{
    OwnedList owned({1, 2});
    owned.list.SortedOrder = owned.list.CodeOrder;
    // Both bounds are inclusive: two entries have slots 0 and 1, so an upper bound of 2 is already
    // outside.
    EXPECT_THROW(QuickSortByCount(owned.list, 0, 2, true), std::out_of_range);
    // An upper bound of -1 is what Count - 1 gives for an empty list, so it must be accepted.
    EXPECT_NO_THROW(QuickSortByCount(owned.list, 0, -1, true));  // an empty range
}

class SortByCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_unique<CharCatalogue>();
        // The codes are given out of order on purpose. Code 225 (0xE1) is the entry for a voiced
        // half-width kana pair, not a single byte. The counts add up to 5 + 4 * 1 = 9, the total
        // the tests pass.
        for (const std::uint32_t code : {9u, 0x8140u, 65u, 225u, 0xE040u}) {
            catalogue->EntryOf(code)->count = code == 65 ? 5 : 1;
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a list
        // that was not built.
        ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    }

    // Declared before the list, so it is destroyed after it and the entries outlive the pointers
    // to them.
    std::unique_ptr<CharCatalogue> catalogue;
    DisplayList list;
    PlainGridCells grid;
};

TEST_F(SortByCodeTest, AscendingAndDescendingCodeOrderWithRanksHidden)
{
    // A table sorted by count first, so that the rank cells and the column are set.
    SortDisplayList(list, SortSettings{0, 0, 0}, 9, grid);
    ASSERT_EQ(grid.Cell(1, 1), "1");

    // The sort key 1 orders by code, and direction 0 descends. The ranks written by the count sort
    // have to be blanked, not just hidden with their column.
    SortDisplayList(list, SortSettings{1, 0, 0}, 9, grid);
    EXPECT_EQ(Column(grid, 5),
              (std::vector<std::string>{"E040", "8140", "00E1", "0041", "0009"}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>(5, "")));
    EXPECT_FALSE(grid.rankColumnVisible());

    // No selection (-1) ascends when sorting by code, whereas the sort by count descends for it.
    for (const int jyun : {1, -1}) {
        SortDisplayList(list, SortSettings{1, jyun, 0}, 9, grid);
        EXPECT_EQ(Column(grid, 5),
                  (std::vector<std::string>{"0009", "0041", "00E1", "8140", "E040"}));
        EXPECT_EQ(Column(grid, 1), (std::vector<std::string>(5, "")));
        EXPECT_FALSE(grid.rankColumnVisible());
    }

    // Hiding is not final: the next sort by count has to bring the rank column back.
    SortDisplayList(list, SortSettings{0, 0, 0}, 9, grid);
    EXPECT_TRUE(grid.rankColumnVisible());
}

TEST_F(SortByCodeTest, WritesTheSevenClassicColumns)
{
    SortDisplayList(list, SortSettings{1, 1, 0}, 9, grid);
    using Row = std::vector<std::string>;
    const auto row = [&](int r) {
        Row cells;
        for (int column = 0; column < kClassicGridColumns; ++column) {
            cells.push_back(grid.Cell(column, r));
        }
        return cells;
    };
    // Shares are taken of the total 9: 1 / 9 is 11.111 and 5 / 9 is 55.556. For codes up to 0x00E1
    // the JIS column repeats the code, while double-byte codes are converted, as 8140 to 2121. Tab
    // and the wide space appear as names because they would be invisible.
    EXPECT_EQ(row(1), (Row{"1", "", "TAB", "1", "11.111", "0009", "0009"}));
    EXPECT_EQ(row(2), (Row{"2", "", "A", "5", "55.556", "0041", "0041"}));
    EXPECT_EQ(row(3), (Row{"3", "", "\xB6\xDE", "1", "11.111", "00E1", "00E1"}));
    EXPECT_EQ(row(4), (Row{"4", "", "WSP", "1", "11.111", "8140", "2121"}));
    EXPECT_EQ(row(5), (Row{"5", "", "\xE0\x40", "1", "11.111", "E040", "5F21"}));
}

TEST(SortByCount, SingleRowIsRankedOneAtFullFrequency)
{
    OwnedList owned({42});
    PlainGridCells grid;
    SortDisplayList(owned.list, SortSettings{0, 0, 1}, 42, grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), "1");
    EXPECT_EQ(grid.Cell(4, 1), "100.000");
}

// A grid whose cells cannot be written: the painting freeze must still be released.
class FailingGrid : public PlainGridCells {
public:
    int begun = 0;
    int ended = 0;
    // The very first cell written throws, after BeginUpdate has been called.
    void SetCell(int, int, const std::string&) override { throw std::runtime_error("cell"); }
    void BeginUpdate() override { ++begun; }
    void EndUpdate() override { ++ended; }
};

TEST(FillResultGrid, ReleasesThePaintingFreezeWhenACellFails)
{
    OwnedList owned({1, 2});
    owned.list.SortedOrder = owned.list.CodeOrder;
    FailingGrid grid;
    grid.SetRowCount(3);
    // The exception has to reach the caller, and EndUpdate has to run exactly once on the way out;
    // otherwise the grid would stay frozen.
    EXPECT_THROW(FillResultGrid(owned.list, SortSettings{}, 3, grid), std::runtime_error);
    EXPECT_EQ(grid.begun, 1);
    EXPECT_EQ(grid.ended, 1);
}

TEST(FillResultGrid, AnUnsortedSlotIsAnEmptyRowAndDoesNotTakeARank)
{
    OwnedList owned({5, 3});
    // The second slot is null, as when a slot was never filled by a sort.
    owned.list.SortedOrder = {owned.list.CodeOrder[0], nullptr};
    PlainGridCells grid;
    grid.SetRowCount(3);
    grid.SetCell(2, 2, "x");  // left from an earlier table
    FillResultGrid(owned.list, SortSettings{}, 8, grid);
    EXPECT_EQ(grid.Cell(1, 1), "1");
    // Each cell of the row must be blank, the row number included, and the leftover "x" must be
    // gone.
    for (int column = 0; column < kGridColumns; ++column) {
        EXPECT_EQ(grid.Cell(column, 2), "") << "column " << column;
    }
}

struct FrequencyCase {
    std::int64_t count;
    std::int64_t total;
    const char* text;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.count << " of " << c.total; }

class FrequencyTest : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyTest, FormatsPercentWithThreeDecimals)
{
    const FrequencyCase& c = GetParam();
    EXPECT_EQ(FrequencyText(c.count, c.total), c.text) << c.count << " of " << c.total;
}

// For example, 1 of 8000 is 0.0125 percent and shows as 0.013, and 199999 of 200000 is 99.9995 and
// shows as 100.000. The pair of largest 64-bit values would overflow if the count were multiplied
// in 64 bits before the division.
INSTANTIATE_TEST_SUITE_P(
    Examples, FrequencyTest,
    ::testing::Values(
        FrequencyCase{1, 2, "50.000"}, FrequencyCase{2, 3, "66.667"},
        FrequencyCase{1, 3, "33.333"}, FrequencyCase{1, 5000, "0.020"},
        FrequencyCase{7, 7, "100.000"}, FrequencyCase{1, 8, "12.500"},
        // True halves of a thousandth round away from zero, although their binary value lies
        // on either side of the half.
        FrequencyCase{1, 8000, "0.013"}, FrequencyCase{1, 200000, "0.001"},
        FrequencyCase{3, 200000, "0.002"}, FrequencyCase{5, 400000, "0.001"},
        FrequencyCase{1, 80, "1.250"}, FrequencyCase{7, 16000, "0.044"},
        FrequencyCase{1, 2000001, "0.000"}, FrequencyCase{99999, 100000, "99.999"},
        FrequencyCase{199999, 200000, "100.000"},
        FrequencyCase{std::numeric_limits<std::int64_t>::max(),
                      std::numeric_limits<std::int64_t>::max(), "100.000"},
        FrequencyCase{std::int64_t{1} << 40, std::int64_t{1} << 41, "50.000"},
        // Counts and total from different runs: no division by zero.
        FrequencyCase{3, 0, "0.000"}),
    [](const ::testing::TestParamInfo<FrequencyCase>& p) {
        // GoogleTest wants unique names made of letters, digits and underscores. Joining count and
        // total keeps them unique as long as no pair is listed twice.
        return std::to_string(p.param.count) + "Of" + std::to_string(p.param.total);
    });

TEST(FrequencyText, AgreesWithPlainRoundingAwayFromHalves)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<std::int64_t> total(1, 50000000);
    int checked = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::int64_t t = total(random);
        // The count is drawn from 1 to the total, so a share never exceeds 100 percent.
        const std::int64_t c = std::uniform_int_distribution<std::int64_t>(1, t)(random);
        // The share in thousandths of a percent: 2 of 3 gives 66666.67, which rounds to 66667 and
        // is printed as 66.667.
        const double thousandths = static_cast<double>(c) / static_cast<double>(t) * 100000.0;
        if (std::abs(thousandths - std::floor(thousandths) - 0.5) < 1e-6) {
            continue;  // near a half the table above decides
        }
        const auto rounded = static_cast<long long>(std::llround(thousandths));
        char expected[32];
        // The remainder is padded to three digits, so 20 thousandths print as 0.020 and not as
        // 0.20.
        std::snprintf(expected, sizeof expected, "%lld.%03lld", rounded / 1000, rounded % 1000);
        ASSERT_EQ(FrequencyText(c, t), expected) << c << " of " << t;
        ++checked;
    }
    // Guards against the skip above swallowing the test: more than 19000 of the 20000 draws must
    // really have been compared.
    EXPECT_GT(checked, 19000);
}

TEST(CodeText, FourUpperCaseHexDigits)
{
    EXPECT_EQ(CodeText(9), "0009");
    EXPECT_EQ(CodeText(0xE0), "00E0");
    EXPECT_EQ(CodeText(0x82cc), "82CC");
    EXPECT_EQ(CodeText(0xFCFC), "FCFC");
    EXPECT_EQ(CodeText(0), "0000");
}

TEST(CodePointText, UPlusAtLeastFourUpperCaseHexDigits)
{
    // Four digits is a minimum, not a fixed width: E9 is padded to 00E9, while larger code points
    // take five or six digits.
    EXPECT_EQ(CodePointText(0xE9), "U+00E9");
    EXPECT_EQ(CodePointText(0x20BB7), "U+20BB7");
    EXPECT_EQ(CodePointText(0x10FFFF), "U+10FFFF");
}

TEST(FillResultGrid, ACharacterOutsideCp932ShowsItsCodePointForCharacterAndCodes)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    CharEntry& rare = catalogue->OutsideEntry(0x20BB7);
    rare.count = 3;
    catalogue->EntryOf(0x82A0)->count = 1;
    DisplayList list;
    PlainGridCells grid;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    SortDisplayList(list, SortSettings{0, 0, 0}, 4, grid);
    std::vector<std::string> row;
    for (int column = 0; column < kGridColumns; ++column) {
        row.push_back(grid.Cell(column, 1));
    }
    // Count 3 of 4 gives 75.000, and in the first row the running share is the same. The document
    // count is 0 because the test never sets it. The code point stands in for the character and
    // for both codes.
    EXPECT_EQ(row, (std::vector<std::string>{"1", "1", "U+20BB7", "3", "75.000", "U+20BB7", "U+20BB7", "75.000",
                                             "0", "U+20BB7", "", "", "", Utf8ToSjis("JIS外")}));
    EXPECT_EQ(grid.Cell(2, 2), "\x82\xA0");
}

TEST(ColumnCaption, CaptionsInCp932)
{
    const std::vector<std::string> expected = {
        "No", "\x8F\x87\x88\xCA", "\x95\xB6\x8E\x9A", "\x8E\x67\x97\x70\x89\xF1\x90\x94",
        "\x95\x70\x93\x78(%)", "S-JIS", "JIS", Utf8ToSjis("累積(%)"), Utf8ToSjis("文書数"), "Unicode",
        Utf8ToSjis("区点"), Utf8ToSjis("区分"), Utf8ToSjis("新聞順位"), Utf8ToSjis("面区点")};
    // Must be fatal, since the loop below indexes expected by column number.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kGridColumns));
    for (int column = 0; column < kGridColumns; ++column) {
        EXPECT_EQ(ColumnCaption(column), expected[static_cast<std::size_t>(column)]);
    }
    EXPECT_THROW(ColumnCaption(kGridColumns), std::out_of_range);
}

// The columns a user may add, for entries of every kind: the running share down the rows in the
// table's order, the files counted, the code points of the entry's CP932 text, and the ku-ten of
// a double-byte JIS code.
TEST(FillResultGrid, AddedColumnsForEveryKindOfEntry)
{
    struct Row {
        std::uint32_t code;  // 0: the character outside CP932 below
        std::int64_t count;
        std::int64_t docs;
        const char* unicode;
        const char* kuten;
    };
    // The ku-ten is each byte of the JIS code less 0x20: 3021 gives 0x30 - 0x20 = 16 and 0x21 -
    // 0x20 = 1, so 16-01, and 5F21 gives 63-01.
    const std::vector<Row> rows = {
        {0x41, 4, 3, "U+0041", ""},               // A, single-byte
        {0xB6, 2, 1, "U+FF76", ""},               // ｶ, half-width kana
        {225, 1, 1, "U+FF76 U+FF9E", ""},         // ｶﾞ, a voiced pair
        {0x889F, 1, 2, "U+4E9C", "16-01"},        // 亜, level-1 kanji
        {0xE040, 1, 1, "U+6F3E", "63-01"},        // 漾, level-2 kanji
        {0xFA5C, 1, 1, "U+7E8A", ""},             // 纊, an IBM extension kanji: no JIS row
        {0x8240, 1, 1, "", "03-01"},              // a code CP932 leaves unassigned: its JIS place
        {0, 1, 1, "U+20BB7", ""},                 // 𠮷, outside CP932
    };
    const auto catalogue = std::make_unique<CharCatalogue>();
    DisplayList list;
    for (const Row& row : rows) {
        // Both branches yield an lvalue, so e refers to the catalogue's own entry; with a copy,
        // the address stored below would dangle after this pass.
        CharEntry& e = row.code == 0 ? catalogue->OutsideEntry(0x20BB7) : *catalogue->EntryOf(row.code);
        e.count = row.count;
        e.docs = row.docs;
        // Filled by hand in the order written above. FillResultGrid writes the slots as they
        // stand, so no sort may come between if the running shares are to match.
        list.SortedOrder.push_back(&e);
    }
    list.CodeOrder = list.SortedOrder;
    list.Count = static_cast<std::int64_t>(rows.size());
    PlainGridCells grid;
    FillResultGrid(list, SortSettings{1, 0, 0}, 12, grid);
    // Each value is the sum of counts so far over 12, not a sum of rounded shares: row 4 is 8 / 12
    // = 66.667, whereas adding up the rounded texts would give 66.666.
    const std::vector<std::string> cumulative = {"33.333", "50.000", "58.333", "66.667",
                                                 "75.000", "83.333", "91.667", "100.000"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // Names the failing entry by its code points; for the unassigned code 8240 this text is
        // empty.
        SCOPED_TRACE(rows[i].unicode);
        EXPECT_EQ(grid.Cell(kGridCumulative, r), cumulative[i]);
        EXPECT_EQ(grid.Cell(kGridDocuments, r), std::to_string(rows[i].docs));
        EXPECT_EQ(grid.Cell(kGridUnicode, r), rows[i].unicode);
        EXPECT_EQ(grid.Cell(kGridKuten, r), rows[i].kuten);
    }
}

}  // namespace
}  // namespace kazoemi
