// SPDX-License-Identifier: MIT
// The block-wise counter against the plain byte-by-byte decoder of plaindecoder.h, on
// seeded random text whose structure reaches every path of the block loop: ASCII blocks, runs of
// lead-range bytes of every length and parity, marks at block edges, broken sequences, pieces and
// 32-bit cell moves at every offset. Every block loop the processor can run is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bytecounter.h"
#include "engine/charcatalogue.h"
#include "plaindecoder.h"
#include "structuredtext.h"

namespace kazoemi {
namespace {

using testing::Decoded;
using testing::invalidLine;
using testing::plainDecode;
using testing::structuredText;
using testing::usedEntries;

// ---- The counter under test --------------------------------------------------------------------

// Feeds `text` to `counter` in the given piece sizes (cycled), then folds it into an emptied
// catalogue.
Decoded countInPieces(ByteCounter& counter, const std::string& text, const std::vector<std::size_t>& pieces)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    catalogue->ResetCatalogue();
    Decoded d;
    const LineSink log = [&](const std::string& line) { d.log.push_back(line); };
    counter.Begin();
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < text.size(); ++k) {
        const std::size_t piece = std::min(text.size() - pos, std::max<std::size_t>(1, pieces[k % pieces.size()]));
        counter.Feed(reinterpret_cast<const unsigned char*>(text.data() + pos), piece, log);
        pos += piece;
    }
    counter.End(log);
    counter.FoldInto(*catalogue, d.half, d.full);
    d.entries = usedEntries(*catalogue);
    return d;
}

const CharCatalogue& classes()
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    return *catalogue;
}

struct LoopCase {
    const char* name;
    BlockLoopChoice loop;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlockLoopTest : public ::testing::TestWithParam<LoopCase> {
protected:
    void SetUp() override
    {
        if (!BlockLoopAvailable(GetParam().loop)) {
            GTEST_SKIP() << "this processor lacks the instructions of " << GetParam().name;
        }
    }
};

TEST_P(BlockLoopTest, StructuredRandomTextMatchesThePlainDecoder)
{
    std::mt19937 rng(20261216);
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (int round = 0; round < 150; ++round) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 20000)(rng);
        const std::string text = structuredText(rng, size);
        const Decoded expected = plainDecode(text, classes());
        // Whole, in odd pieces around the block size, and in pieces of a few bytes.
        for (const std::vector<std::size_t>& pieces :
             {std::vector<std::size_t>{text.size()}, std::vector<std::size_t>{63, 64, 65, 129, 1000, 7},
              std::vector<std::size_t>{1, 2, 3, 5, 8}}) {
            ASSERT_EQ(countInPieces(counter, text, pieces), expected) << "round " << round << " size " << size;
        }
    }
}

TEST_P(BlockLoopTest, AnyByteAtAnyPositionOfALongAsciiRun)
{
    // A lone byte of every kind at every offset of two blocks, inside ASCII: the block with it is
    // counted the mixed way, the blocks around it the plain-ASCII way.
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    const std::vector<std::string> inserts = {
        "\x88\x9F", "\x82\xA0", "\x81\x0A", "\x81", "\xB6\xDE", "\xCA\xDF", "\xDE", "\x83\xB6\xDE",
        "\x9F\x9F\x9F", "\xE0\x40\x41", "\xFC\xFC", "\x80", "\xFF", "\x81\x81\x81\x81\x0A"};
    for (const std::string& insert : inserts) {
        for (std::size_t at = 0; at < 160; ++at) {
            std::string text(300, 'a');
            text[20] = '\n';
            text[250] = '\n';
            text.replace(at, insert.size(), insert);
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "at " << at;
            ASSERT_EQ(countInPieces(counter, text, {at + 1}), expected) << "piece edge at " << at;
        }
    }
}

TEST_P(BlockLoopTest, LeadRangeRunsOfEveryLengthAndParity)
{
    // The pairing inside a run of lead-range bytes depends on the run's length and on where it
    // starts; a block may end in the middle of a pair.
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (std::size_t start = 0; start < 70; ++start) {
        for (std::size_t length = 1; length <= 140; length += length < 10 ? 1 : 13) {
            for (const char after : {'A', '\n', '\x00', '\xFD', '\xB6'}) {
                std::string text(start, 'x');
                for (std::size_t k = 0; k < length; ++k) {
                    text += static_cast<char>(k % 3 == 0 ? 0x82 : (k % 3 == 1 ? 0xE0 : 0x9F));
                }
                text += after;
                text += "\xDE" "tail of plain text to make the last block a full one................";
                const Decoded expected = plainDecode(text, classes());
                ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected)
                    << "start " << start << " length " << length << " after " << int(after);
            }
        }
    }
}

TEST_P(BlockLoopTest, MarkRightAfterABlockPairsWithTheKanaThatEndedIt)
{
    ByteCounter counter(kCounterFlushBytes, GetParam().loop);
    for (std::size_t kanaAt = 55; kanaAt < 140; ++kanaAt) {
        for (const std::string pair : {"\xB6\xDE", "\xCA\xDF", "\xB6\xDF", "\x88\xB6\xDE"}) {
            std::string text(300, 'k');
            text.replace(kanaAt, pair.size(), pair);
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "at " << kanaAt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, BlockLoopTest,
                         ::testing::Values(LoopCase{"Portable", BlockLoopChoice::Portable},
                                           LoopCase{"Avx2", BlockLoopChoice::Avx2},
                                           LoopCase{"Avx512", BlockLoopChoice::Avx512}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Choosing the loop -------------------------------------------------------------------------

struct ResolveCase {
    const char* name;
    const char* forced;  // the variable's value, nullptr for unset
    BlockLoopSupport support;
    BlockLoopChoice expected;
};

constexpr BlockLoopSupport kPortableOnly{};
constexpr BlockLoopSupport kAvx2Only{.avx2 = true};
constexpr BlockLoopSupport kAvx512{.avx2 = true, .avx512 = true};

class ResolveFastestTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveFastestTest, GivesTheLoopFastestStandsFor)
{
    const ResolveCase& c = GetParam();
    EXPECT_EQ(ResolveFastestBlockLoop(c.forced, c.support), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ResolveFastestTest,
    ::testing::Values(
        ResolveCase{"UnsetOnAvx512", nullptr, kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"UnsetOnAvx2", nullptr, kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"UnsetOnPortableOnly", nullptr, kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"PortableOnAvx512", "portable", kAvx512, BlockLoopChoice::Portable},
        ResolveCase{"PortableOnPortableOnly", "portable", kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"Avx2OnAvx512", "avx2", kAvx512, BlockLoopChoice::Avx2},
        ResolveCase{"Avx512OnAvx512", "avx512", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"Avx512LackedFallsBackToAvx2", "avx512", kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"Avx2LackedFallsBackToPortable", "avx2", kPortableOnly, BlockLoopChoice::Portable},
        ResolveCase{"EmptyIsTheBest", "", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"UnknownNameIsTheBest", "sse4", kAvx2Only, BlockLoopChoice::Avx2},
        ResolveCase{"FastestIsTheBest", "fastest", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"OldNameBmi2IsNoName", "bmi2", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"NamesAreLowerCase", "PORTABLE", kAvx512, BlockLoopChoice::Avx512},
        ResolveCase{"TrailingSpaceIsNoName", "avx2 ", kAvx512, BlockLoopChoice::Avx512}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BlockLoopName, EachLoopIsForcedByItsName)
{
    for (const BlockLoopChoice loop : {BlockLoopChoice::Portable, BlockLoopChoice::Avx2, BlockLoopChoice::Avx512}) {
        EXPECT_EQ(ResolveFastestBlockLoop(BlockLoopName(loop), kAvx512), loop) << BlockLoopName(loop);
    }
}

// Run by the suite as it is and again under each value of the variable (tests/CMakeLists.txt):
// the loop that Fastest counts with is the one the variable names, when this processor has it.
TEST(BlockLoopVariable, FastestIsTheLoopItNames)
{
    const char* value = std::getenv(kBlockLoopVariable);
    const std::string forced = value != nullptr ? value : "";
    const BlockLoopChoice best = BlockLoopAvailable(BlockLoopChoice::Avx512) ? BlockLoopChoice::Avx512
                                 : BlockLoopAvailable(BlockLoopChoice::Avx2) ? BlockLoopChoice::Avx2
                                                                             : BlockLoopChoice::Portable;
    BlockLoopChoice expected = best;
    for (const BlockLoopChoice loop : {BlockLoopChoice::Portable, BlockLoopChoice::Avx2, BlockLoopChoice::Avx512}) {
        if (forced == BlockLoopName(loop) && BlockLoopAvailable(loop)) {
            expected = loop;
        }
    }
    EXPECT_EQ(FastestBlockLoop(), expected) << kBlockLoopVariable << "=" << forced;

    // And it counts as the plain decoder does.
    std::mt19937 rng(31);
    ByteCounter counter;
    for (int round = 0; round < 20; ++round) {
        const std::string text = structuredText(rng, 5000);
        ASSERT_EQ(countInPieces(counter, text, {text.size()}), plainDecode(text, classes())) << round;
    }
}

// ---- Moving the 32-bit cells -------------------------------------------------------------------

TEST(ByteCounterFlush, SmallFlushLimitsGiveTheSameCounts)
{
    // Every limit moves the cells at a different offset: inside blocks, between a lead byte and
    // its trail, between a kana and its mark (whose pair takes the kana back after the move).
    std::mt19937 rng(99);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{200}, std::size_t{4097}}) {
        ByteCounter counter(limit);
        // Each move visits all cells, so the tiniest limits get short texts.
        const std::size_t longest = limit < 64 ? 400 : 9000;
        for (int round = 0; round < 20; ++round) {
            const std::string text = structuredText(rng, std::uniform_int_distribution<std::size_t>(0, longest)(rng));
            const Decoded expected = plainDecode(text, classes());
            ASSERT_EQ(countInPieces(counter, text, {text.size()}), expected) << "limit " << limit;
            ASSERT_EQ(countInPieces(counter, text, {100, 1, 64}), expected) << "limit " << limit;
        }
    }
}

TEST(ByteCounterFlush, AsciiRunLongerThanTheLimitKeepsLineNumbers)
{
    // Thousands of line feeds pass through moves of the cells before a broken sequence needs
    // their number.
    std::string text;
    for (int line = 0; line < 3000; ++line) {
        text += "plain ASCII line of text\n";
    }
    text += "\x81\x0A" "\xB6";
    text += std::string(500, 'z');
    text += "\xDE\x9F";
    for (const std::size_t limit : {std::size_t{64}, std::size_t{1000}, std::size_t{7777}}) {
        ByteCounter counter(limit);
        const Decoded expected = plainDecode(text, classes());
        ASSERT_EQ(expected.log, (std::vector<std::string>{invalidLine(3001), invalidLine(3001)}));
        EXPECT_EQ(countInPieces(counter, text, {text.size()}), expected) << limit;
        EXPECT_EQ(countInPieces(counter, text, {999}), expected) << limit;
    }
}

TEST(ByteCounterFlush, VoicedPairAcrossAMoveOfTheCells)
{
    // The kana is counted before the move, its mark after: the pair takes back a count that has
    // already left the cells.
    for (std::size_t kanaAt = 60; kanaAt < 70; ++kanaAt) {
        std::string text(kanaAt, 'a');
        text += "\xB6\xDE";
        text += std::string(100, 'b');
        ByteCounter counter(kanaAt + 1);
        const Decoded expected = plainDecode(text, classes());
        EXPECT_EQ(countInPieces(counter, text, {text.size()}), expected) << kanaAt;
    }
}

// ---- Taking the counts out ---------------------------------------------------------------------

TEST(FileCounts, TakenCountsAddUpAcrossFilesLikeFolding)
{
    std::mt19937 rng(5);
    const auto folded = std::make_unique<CharCatalogue>();
    const auto added = std::make_unique<CharCatalogue>();
    HalfWidthTally foldedHalf;
    FullWidthTally foldedFull;
    HalfWidthTally addedHalf;
    FullWidthTally addedFull;
    ByteCounter a;
    ByteCounter b;
    FileCounts counts;  // reused from file to file
    const LineSink ignore = [](const std::string&) {};
    for (int file = 0; file < 10; ++file) {
        const std::string text = structuredText(rng, 5000);
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        a.Begin();
        a.Feed(data, text.size(), ignore);
        a.End(ignore);
        a.FoldInto(*folded, foldedHalf, foldedFull);
        b.Begin();
        b.Feed(data, text.size(), ignore);
        b.End(ignore);
        b.TakeCounts(counts);
        const Decoded expected = plainDecode(text, classes());
        EXPECT_EQ(counts.half(), expected.half);
        EXPECT_EQ(counts.full(), expected.full);
        counts.AddTo(*added, addedHalf, addedFull);
    }
    EXPECT_EQ(usedEntries(*added), usedEntries(*folded));
    EXPECT_EQ(addedHalf, foldedHalf);
    EXPECT_EQ(addedFull, foldedFull);
}

TEST(FileCounts, CountsOfAFileThatWasNeverTakenAreForgotten)
{
    // A read that fails half way leaves counts behind; the next file must not see them.
    ByteCounter counter;
    const LineSink ignore = [](const std::string&) {};
    const std::string first = std::string(1000, 'q') + "\x88\x9F\x88\x9F";
    counter.Begin();
    counter.Feed(reinterpret_cast<const unsigned char*>(first.data()), first.size(), ignore);
    const std::string second = "\x82\xA0 second file";
    EXPECT_EQ(countInPieces(counter, second, {second.size()}), plainDecode(second, classes()));
}

}  // namespace
}  // namespace kazoemi
