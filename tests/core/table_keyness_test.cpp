// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/comparetable.h"
#include "table/keyness.h"
#include "util/sjistext.h"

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

// The compare table through the table's writers: two rows, the comma character (which the comma
// layout leaves bare and CSV quotes) and a character CP932 cannot hold, with counts beyond 32 bits
// so that G² fills its field.
class CompareTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::int64_t big = std::int64_t{1} << 40;
        table.studyTotal = 2 * big;
        table.referenceTotal = 2 * big;
        KeynessRow comma = KeynessOf(big, 0, 2 * big, 2 * big);
        comma.entry = catalogue->EntryOf(',');
        KeynessRow outside = KeynessOf(0, big, 2 * big, 2 * big);
        outside.entry = &catalogue->OutsideEntry(U'\U00020BB7');
        table.rows = {comma, outside};
    }

    std::string text(ExportFormat format, ExportEncoding encoding = ExportEncoding::Sjis) const
    {
        CompareExportOptions options;
        options.format = format;
        options.encoding = encoding;
        options.header = false;
        return CompareExportText(options, table);
    }

    std::unique_ptr<CharCatalogue> catalogue = std::make_unique<CharCatalogue>();
    KeynessTable table;
};

TEST_F(CompareTextTest, EachLayoutSeparatesTheFields)
{
    // The count passes its 10 places and G² (4 · 2^40 ln 2) its 12: each still stands apart.
    const std::string g2 = KeynessCellText(table.rows[0], 0, kcG2);
    ASSERT_GT(g2.size(), KeynessColumns()[kcG2].width);

    const std::string aligned = text(efAligned);
    std::istringstream lines(aligned);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.back(), '\r');
        std::istringstream words(line);
        rows.emplace_back();
        for (std::string word; words >> word;) {
            rows.back().push_back(word);
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", ",", "1099511627776", "0", "500000.00", "0.00", g2, "****",
                                                  KeynessCellText(table.rows[0], 0, kcLogRatio), "inf", "+"}));
    EXPECT_EQ(rows[1][1], "U+20BB7");

    EXPECT_EQ(text(efComma).substr(0, 4), "1,,,");
    EXPECT_EQ(text(efCsv).substr(0, 6), "1,\",\",");
    EXPECT_EQ(text(efSpace).substr(0, 4), "1 , ");
    // UTF-8 lines end in LF and show the character itself.
    EXPECT_EQ(text(efTab, ExportEncoding::Utf8).find('\r'), std::string::npos);
    EXPECT_NE(text(efTab, ExportEncoding::Utf8).find("2\t\xF0\xA0\xAE\xB7\t0\t"), std::string::npos);
    EXPECT_NE(text(efTab).find("2\tU+20BB7\t0\t"), std::string::npos);
}

TEST_F(CompareTextTest, HeadersAreKeysInTabAndCaptionsElsewhere)
{
    CompareExportOptions options;
    options.encoding = ExportEncoding::Sjis;
    options.items.fill(false);
    options.items[kcChar] = options.items[kcG2] = true;
    options.format = efTab;
    EXPECT_EQ(CompareExportText(options, table).substr(0, 9), "char\tg2\r\n");
    options.format = efCsv;
    EXPECT_EQ(CompareExportText(options, table).substr(0, 9), Utf8ToSjis("文字,G2\r\n"));
    options.encoding = ExportEncoding::Utf8;
    EXPECT_EQ(CompareExportText(options, table).substr(0, 10), "文字,G2\n");
}

TEST_F(CompareTextTest, JsonHasTheValuesAndTheNumberOnlyWhenAsked)
{
    CompareExportOptions options;
    options.format = efJson;
    options.items = KeynessJsonItems();
    const std::string json = CompareExportText(options, table);
    EXPECT_EQ(json.find("\"no\""), std::string::npos);
    EXPECT_NE(json.find("\"study\": 1099511627776"), std::string::npos);
    // No infinity in JSON: a character the reference never uses has no %DIFF.
    EXPECT_NE(json.find("\"pct_diff\": null"), std::string::npos);
    EXPECT_NE(json.find("\"label\": \"\xF0\xA0\xAE\xB7\""), std::string::npos);
    options.items.fill(true);
    EXPECT_NE(CompareExportText(options, table).find("\"no\": 2"), std::string::npos);
}

}  // namespace
}  // namespace kazoemi
