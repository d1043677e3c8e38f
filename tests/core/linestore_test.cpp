// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/linestore.h"

namespace kazoemi {
namespace {

// The plain reference: the lines joined with "\n", as a memo's whole text reads.
std::string Joined(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
    std::string out;
    for (std::size_t k = first; k < last; ++k) {
        if (k > first) {
            out += '\n';
        }
        out += lines[k];
    }
    return out;
}

std::string Concatenated(const std::vector<std::string_view>& runs)
{
    std::string out;
    for (std::string_view run : runs) {
        out += run;
    }
    return out;
}

// Every line, the figures and every range of runs agree with the lines as given.
void ExpectHolds(const LineStore& store, const std::vector<std::string>& lines)
{
    ASSERT_EQ(store.lineCount(), lines.size());
    EXPECT_EQ(store.empty(), lines.empty());
    std::uint64_t total = 0;
    std::size_t longest = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(store.line(k), lines[k]) << "line " << k;
        total += lines[k].size();
        longest = std::max(longest, lines[k].size());
    }
    EXPECT_EQ(store.totalBytes(), total);
    EXPECT_EQ(store.longestLine(), longest);
    for (std::size_t first = 0; first <= lines.size(); ++first) {
        for (std::size_t last = first; last <= lines.size(); ++last) {
            ASSERT_EQ(Concatenated(store.runs(first, last)), Joined(lines, first, last))
                << "lines " << first << " to " << last;
        }
    }
}

struct StoreCase {
    const char* name;
    std::size_t blockBytes;
    std::vector<std::string> lines;
};

class LineStoreCases : public ::testing::TestWithParam<StoreCase> {};

TEST_P(LineStoreCases, HoldsTheLinesAsGiven)
{
    LineStore store(GetParam().blockBytes);
    for (const std::string& line : GetParam().lines) {
        store.append(line);
    }
    ExpectHolds(store, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LineStoreCases,
    ::testing::Values(
        StoreCase{"Empty", 16, {}},
        StoreCase{"OneEmptyLine", 16, {""}},
        StoreCase{"EmptyLinesAround", 16, {"", "a", "", ""}},
        StoreCase{"Cp932Bytes", 16, {"\x93\xfa\x96\x7b\x8c\xea", "\xb1\xb2", "\x82"}},
        // A line end or a lone lead byte inside a line belongs to that line.
        StoreCase{"LineFeedInsideALine", 16, {"a\nb", "\n", "c"}},
        // Line and "\n" exactly fill the block, so the next line opens a new one.
        StoreCase{"LineFillsItsBlock", 4, {"abc", "def", "g"}},
        // One byte short of fitting: the rest of the block stays unused.
        StoreCase{"LineOneByteTooLong", 4, {"ab", "cd", "e"}},
        StoreCase{"LineLongerThanABlock", 4, {"a", std::string(10, 'x'), "b", std::string(9, 'y')}},
        StoreCase{"OneByteBlocks", 1, {"a", "", "bc", ""}},
        StoreCase{"DefaultBlocks", LineStore::kDefaultBlockBytes, {"*****", "a.txt"}}),
    [](const ::testing::TestParamInfo<StoreCase>& param) { return std::string(param.param.name); });

// Seeded random lines, the block size small enough that lines straddle block edges everywhere
// and enough lines to fill more than one page of the index.
TEST(LineStore, AgreesWithPlainLinesAcrossBlockAndIndexEdges)
{
    std::mt19937 random(20260);
    for (const std::size_t blockBytes : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(blockBytes);
        LineStore store(blockBytes);
        std::vector<std::string> lines;
        std::uniform_int_distribution<int> length(0, 24);
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::size_t k = 0; k < 70000; ++k) {
            std::string line(static_cast<std::size_t>(length(random)), '\0');
            for (char& c : line) {
                c = static_cast<char>(byte(random));
            }
            store.append(line);
            lines.push_back(std::move(line));
        }
        ASSERT_EQ(store.lineCount(), lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (store.line(k) != lines[k]) {
                FAIL() << "line " << k;
            }
        }
        std::uniform_int_distribution<std::size_t> at(0, lines.size());
        std::uniform_int_distribution<std::size_t> span(0, 3000);
        for (int i = 0; i < 200; ++i) {
            const std::size_t first = at(random);
            const std::size_t last = std::min(first + span(random), lines.size());
            ASSERT_EQ(Concatenated(store.runs(first, last)), Joined(lines, first, last))
                << "lines " << first << " to " << last;
        }
        ASSERT_EQ(Concatenated(store.runs(0, lines.size())), Joined(lines, 0, lines.size()));
    }
}

// A view keeps showing a line it was handed while more lines arrive.
TEST(LineStore, LinesNeverMoveWhileMoreAreAppended)
{
    LineStore store(64);
    store.append("first");
    const std::string_view first = store.line(0);
    for (int k = 0; k < 100000; ++k) {
        store.append("line of about thirty bytes ...");
    }
    EXPECT_EQ(store.line(0).data(), first.data());
    EXPECT_EQ(first, "first");
}

TEST(LineStore, ClearStartsAfreshAndGivesTheMemoryBack)
{
    LineStore store(16);
    for (int k = 0; k < 1000; ++k) {
        store.append(std::string(static_cast<std::size_t>(k % 40), 'x'));
    }
    store.clear();
    ExpectHolds(store, {});
    EXPECT_EQ(store.memoryBytes(), 0u);
    store.append("again");
    store.append("");
    ExpectHolds(store, {"again", ""});
}

}  // namespace
}  // namespace kazoemi
