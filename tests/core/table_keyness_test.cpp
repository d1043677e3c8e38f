// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/charcatalogue.h"
#include "table/keyness.h"

namespace kazoemi {
namespace {

// Pairs of counts with their figures (G² to 4 decimals, worked out by hand from the formula): the
// marks follow from G², the Log Ratio's zero adjustment from the counts.
struct PairCase {
    const char* name;
    std::int64_t a, b, c, d;
    double g2;
    int significance;
    int direction;
    double logRatio;
    double percentDiff;
};

class KeynessPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(KeynessPairTest, GivesTheMeasures)
{
    const PairCase& p = GetParam();
    const KeynessRow row = KeynessOf(p.a, p.b, p.c, p.d);
    EXPECT_NEAR(row.g2, p.g2, 5e-5);
    EXPECT_EQ(row.significance, p.significance);
    EXPECT_EQ(row.direction, p.direction);
    EXPECT_NEAR(row.logRatio, p.logRatio, 5e-5);
    if (std::isinf(p.percentDiff)) {
        EXPECT_TRUE(std::isinf(row.percentDiff) && row.percentDiff > 0);
    } else {
        EXPECT_NEAR(row.percentDiff, p.percentDiff, 5e-5);
    }
    EXPECT_DOUBLE_EQ(row.studyPerMillion, static_cast<double>(p.a) / static_cast<double>(p.c) * 1e6);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, KeynessPairTest,
    ::testing::Values(
        // 2(10 ln(10/5.5) + 1 ln(1/5.5)), E being 11/2 on either side.
        PairCase{"OverUsed", 10, 1, 1000, 1000, 8.5472, 2, 1, std::log2(10.0), 900},
        PairCase{"UnderUsed", 1, 10, 1000, 1000, 8.5472, 2, -1, -std::log2(10.0), -90},
        // The same shares of corpora of other sizes: nothing to tell them apart.
        PairCase{"EqualShares", 5, 10, 1000, 2000, 0, 0, 0, 0, 0},
        // b = 0: only a's term; the ratio takes b as 0.5, %DIFF is infinite.
        PairCase{"ReferenceZero", 20, 0, 1000, 1000, 2 * 20 * std::log(2.0), 4, 1, std::log2(40.0),
                 std::numeric_limits<double>::infinity()},
        PairCase{"StudyZero", 0, 20, 1000, 1000, 2 * 20 * std::log(2.0), 4, -1, -std::log2(40.0), -100},
        // Just under and over the first critical value.
        PairCase{"BelowP05", 5, 1, 1000, 1000, 2.9110, 0, 1, std::log2(5.0), 400},
        PairCase{"JustOverP05", 6, 1, 1000, 1000, 3.9624, 1, 1, std::log2(6.0), 500},
        PairCase{"FourMarks", 100, 10, 1000, 1000, 85.4724, 4, 1, std::log2(10.0), 900}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Counts beyond 32 bits whose shares are equal only by the exact products.
TEST(Keyness, EqualSharesOfHugeCountsHaveNoDirection)
{
    const std::int64_t big = std::int64_t{1} << 40;
    const KeynessRow row = KeynessOf(big + 1, 2 * big + 2, 3 * big, 6 * big);
    EXPECT_EQ(row.direction, 0);
    EXPECT_NEAR(row.g2, 0, 1e-6);
}

class KeynessTableTest : public ::testing::Test {
protected:
    void count(CharCatalogue& catalogue, std::uint32_t code, std::int64_t n) { catalogue.EntryOf(code)->count = n; }

    std::unique_ptr<CharCatalogue> study = std::make_unique<CharCatalogue>();
    std::unique_ptr<CharCatalogue> reference = std::make_unique<CharCatalogue>();
    std::unique_ptr<CharCatalogue> either = std::make_unique<CharCatalogue>();
};

TEST_F(KeynessTableTest, ListsWhatEitherUsesSortedAndFiltered)
{
    count(*study, 'A', 50);
    count(*study, 0x82A0, 40);  // あ
    count(*study, 0x889F, 10);  // 亜, a level-1 kanji
    count(*reference, 'A', 10);
    count(*reference, 0x82A0, 40);
    count(*reference, 0x8A9F, 50);  // 開, used by the reference alone
    study->OutsideEntry(U'\U0001F600').count = 5;

    KeynessOptions options;
    KeynessTable table = CompareCatalogues(*study, *reference, *either, options);
    EXPECT_EQ(table.studyTotal, 105);
    EXPECT_EQ(table.referenceTotal, 100);
    ASSERT_EQ(table.rows.size(), 5u);
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
        EXPECT_GE(table.rows[i - 1].g2, table.rows[i].g2);
    }
    EXPECT_EQ(table.rows.front().entry->code, 0x8A9F);
    EXPECT_EQ(table.rows.front().study, 0);
    EXPECT_EQ(table.rows.front().reference, 50);

    // By Log Ratio the over-used lead and the under-used end.
    options.sort = KeynessSort::Ratio;
    table = CompareCatalogues(*study, *reference, *either, options);
    EXPECT_EQ(table.rows.front().direction, 1);
    EXPECT_EQ(table.rows.back().entry->code, 0x8A9F);

    // The table's filters: kanji only, and a G² threshold.
    options.filter = *DisplayFilterFromNames("kanji1,kanji2");
    options.minG2 = 3.84;
    table = CompareCatalogues(*study, *reference, *either, options);
    ASSERT_EQ(table.rows.size(), 2u);
    for (const KeynessRow& row : table.rows) {
        EXPECT_GE(row.g2, 3.84);
        EXPECT_TRUE((row.entry->classes & ccKanji1) != 0);
    }
    // The shares stay shares of the whole surveys, whatever the filter shows.
    EXPECT_EQ(table.studyTotal, 105);
}

TEST_F(KeynessTableTest, ASurveyWithNothingCountedGivesNoRows)
{
    count(*study, 'A', 5);
    const KeynessTable table = CompareCatalogues(*study, *reference, *either, KeynessOptions{});
    EXPECT_EQ(table.referenceTotal, 0);
    EXPECT_TRUE(table.rows.empty());
}

}  // namespace
}  // namespace kazoemi
