// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "table/tablestats.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Checks the figures of a character table and, separately, their printed form. Each case's row
// counts become a DisplayList, and the whole result of ComputeTableStats is compared with the
// expected figures. The report test feeds fixed figures to TableStatsLines, so it does not depend
// on that computation.
struct CoverageCase {
    const char* name;
    std::vector<std::int64_t> counts;  // of the rows, in any order
    // Total, number of different characters, then how many characters reach 50, 80, 90, 95 and
    // 99%.
    TableStats expected;
};

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageTest, FewestCharactersForEachShare)
{
    const CoverageCase& c = GetParam();
    // Sized up front: the list holds pointers into this vector, and growing it later could leave
    // them dangling.
    std::vector<CharEntry> entries(c.counts.size());
    DisplayList list;
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        entries[i].count = c.counts[i];
        list.CodeOrder.push_back(&entries[i]);
    }
    list.Count = static_cast<std::int64_t>(c.counts.size());
    EXPECT_EQ(ComputeTableStats(list), c.expected);
}

// In EvenCounts 95% of 10 is 9.5, so nine characters fall short and ten are needed.
INSTANTIATE_TEST_SUITE_P(
    Tables, CoverageTest,
    ::testing::Values(
        CoverageCase{"Empty", {}, TableStats{0, 0, {0, 0, 0, 0, 0}}},
        // 5 of 10 is exactly half: one character makes 50%; 9 of 10 exactly 90%.
        CoverageCase{"SharesReachedExactly", {1, 3, 5, 1}, TableStats{10, 4, {1, 2, 3, 4, 4}}},
        // 99% of 200 is 198: 197 is one short.
        CoverageCase{"OneShortIsNotEnough", {197, 1, 1, 1}, TableStats{200, 4, {1, 1, 1, 1, 2}}},
        CoverageCase{"OneCharacter", {7}, TableStats{7, 1, {1, 1, 1, 1, 1}}},
        CoverageCase{"EvenCounts", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, TableStats{10, 10, {5, 8, 9, 10, 10}}}),
    [](const ::testing::TestParamInfo<CoverageCase>& p) { return std::string(p.param.name); });

TEST(TableStatsLines, AlignedAsTheReportWithEncodingsOnlyWhenSeveral)
{
    const TableStats stats{12345, 1234, {5, 60, 300, 700, 1100}};
    const std::vector<std::string> expected = {
        "延べ字数          ： 12,345",   "異なり字数        ： 1,234",    "50%を占める字数   ： 5",
        "80%を占める字数   ： 60",       "90%を占める字数   ： 300",      "95%を占める字数   ： 700",
        "99%を占める字数   ： 1,100",
    };
    std::vector<std::string> lines;
    // With a single encoding no encoding line is expected, only the seven figures.
    for (const std::string& line : TableStatsLines(stats, {{InputEncoding::Utf8, 3}})) {
        lines.push_back(SjisToUtf8(line));
    }
    EXPECT_EQ(lines, expected);

    // The encoding with count 0 is left out; the two others add one line.
    const std::vector<std::string> several =
        TableStatsLines(stats, {{InputEncoding::Sjis, 2}, {InputEncoding::Utf8, 1200}, {InputEncoding::EucJp, 0}});
    // Ends the test on a mismatch, before back() could run on an empty vector.
    ASSERT_EQ(several.size(), expected.size() + 1);
    EXPECT_EQ(SjisToUtf8(several.back()), "文字コード        ： Shift_JIS 2, UTF-8 1,200");
}

}  // namespace
}  // namespace kazoemi
