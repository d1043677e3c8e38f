// SPDX-License-Identifier: MIT
// The character walker against the survey: on seeded random text in every encoding, cut by small
// read chunks, the characters it yields are the survey's counts one by one, its invalid sequences
// are the survey's error lines with their line numbers, and its line feeds the survey's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/charwalker.h"
#include "engine/filescan.h"
#include "plaindecoder.h"
#include "scantestutil.h"
#include "structuredtext.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::TempDir;

// What both readers of a file are reduced to, so that one comparison settles whether they agree.
// surveyed() fills it from the scanner's catalogue and tallies, walked() by adding up the walker's
// characters one at a time. Codes or characters that do not occur must be left out of the maps by
// both sides, because a key with a count of 0 would make two equal results differ.
struct Counts {
    FileOutcome outcome = FileOutcome::OpenFailed;
    std::map<unsigned, std::int64_t> entries;
    std::map<char32_t, std::int64_t> outside;
    std::int64_t invalidBytes = 0;
    std::int64_t lineFeeds = 0;
    std::vector<std::string> log;  // the error lines, with their line numbers

    // Covers the order of the error lines too, since the log is compared as a sequence.
    bool operator==(const Counts&) const = default;
};

// Found by the test framework through the type's namespace when a comparison fails. It prints
// sizes, as the full maps and logs would bury the message.
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "entries " << c.entries.size() << ", outside " << c.outside.size() << ", invalid " << c.invalidBytes
        << ", lines " << c.lineFeeds << ", errors " << c.log.size();
}

Counts surveyed(const std::string& path, InputEncoding mode)
{
    // Built anew for each call, because the scanner adds its counts to the catalogue it is given
    // and a shared one would carry over those of earlier files.
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, 4096, DefaultFileOpener(), mode);
    HalfWidthTally half;
    FullWidthTally full;
    Counts c;
    c.outcome = scanner.ScanFile(path, half, full, [&c](const std::string& line) { c.log.push_back(line); }).outcome;
    c.entries = testing::usedEntries(*catalogue);
    for (const CharEntry* e : catalogue->OutsideEntries()) {
        // Entries that stand at 0 are skipped to match walked(), which makes a key when it first
        // meets a character.
        if (e->count != 0) {
            c.outside[e->codePoint] = e->count;
        }
    }
    c.invalidBytes = half.invalid;
    c.lineFeeds = half.lf;
    return c;
}

Counts walked(const std::string& path, InputEncoding mode, std::size_t chunk)
{
    // Used for lookups alone, never counted in, so one catalogue can serve all the calls.
    static const auto catalogue = std::make_unique<CharCatalogue>();
    CharWalker walker(mode, DefaultFileOpener(), chunk);
    Counts c;
    // Lives outside the callback because the walker delivers a file in several batches, and line
    // and column have to carry on from one to the next.
    PlaceCounter place;
    c.outcome = walker
                    .Walk(path,
                          [&](std::span<const PackedChar> batch) {
                              for (const PackedChar packed : batch) {
                                  // Unpacking comes before the advance: the counter holds the
                                  // place of the character at hand until it is told to move past
                                  // it. The other way round, an invalid sequence would be logged
                                  // at the place that follows it.
                                  const WalkedChar w = Unpack(packed, place.line, place.column);
                                  place.Advance(packed);
                                  switch (w.kind) {
                                  case WalkedChar::Code:
                                      // Some codes, such as line ends, have no catalogue entry.
                                      // They are passed over here so that the map holds the same
                                      // keys as the survey's; line feeds are counted apart below.
                                      if (catalogue->EntryOf(w.value) != nullptr) {
                                          ++c.entries[w.value];
                                      }
                                      c.lineFeeds += w.value == 0x0A;
                                      break;
                                  case WalkedChar::Outside:
                                      ++c.outside[w.value];
                                      break;
                                  case WalkedChar::Invalid:
                                      // For an invalid sequence the value is its length in bytes.
                                      // A sequence of two bytes thus adds 2 to the count but one
                                      // line to the log.
                                      c.invalidBytes += w.value;
                                      c.log.push_back(testing::invalidLine(w.line));
                                      break;
                                  }
                              }
                          })
                    .outcome;
    return c;
}

std::string utf8Of(char32_t c) { return CodePointUtf8(c); }

// Characters above 0xFFFF become a surrogate pair. For 0x1F600, v is 0xF600: its upper bits 0x3D
// give 0xD83D and its lower ten bits 0x200 give 0xDE00. The byte order applies within each unit,
// while the high surrogate comes first in both orders.
std::string utf16Of(char32_t c, bool bigEndian)
{
    auto unit = [bigEndian](unsigned u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        return bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    // A value from 0xD800 to 0xDFFF passes through here as a single unit, which is how
    // unicodeText() gets its lone surrogates.
    if (c < 0x10000) {
        return unit(c);
    }
    const unsigned v = c - 0x10000;
    return unit(0xD800 + (v >> 10)) + unit(0xDC00 + (v & 0x3FF));
}

// Characters of every kind a Unicode file holds: line ends, ASCII, kana with marks that pair and
// marks that do not, kanji, the NEC and IBM characters, the second forms CP932 folds, and some it
// cannot hold (a Kangxi radical, a character above the BMP).
constexpr char32_t kPool[] = {'a',    'Z',    ' ',    '\t',   '\n',    '\r',   0x3042, 0x30AB, 0x6F22,
                              0x9B31, 0xFF76, 0xFF9E, 0xFF9F, 0xFF8A,  0xFF73, 0x2460, 0x7E8A, 0x2F08,
                              0x1F600, 0x301C, 0xFF5E, 0x2211, 0xE000, 0x00A5, 0x3000};

// Gives count characters from the pool, plus the broken input strewn between them. The generator
// is taken by reference, so successive calls continue one seeded sequence and yield different
// texts that are the same on each run.
std::string unicodeText(std::mt19937& rng, std::size_t count, InputEncoding encoding)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string t;
    const bool utf8 = encoding == InputEncoding::Utf8;
    for (std::size_t i = 0; i < count; ++i) {
        // The distribution includes both its bounds, hence the size less one.
        const char32_t c = kPool[pick(0, static_cast<int>(std::size(kPool)) - 1)];
        t += utf8 ? utf8Of(c) : utf16Of(c, encoding == InputEncoding::Utf16Be);
        // True for one value in 61, so errors are rare enough to leave long sound stretches
        // between them.
        if (pick(0, 60) == 0) {  // broken input: a stray byte, a lone surrogate
            t += utf8 ? std::string(1, static_cast<char>(pick(0x80, 0xFF)))
                      : utf16Of(static_cast<char32_t>(pick(0xD800, 0xDFFF)), encoding == InputEncoding::Utf16Be);
        }
    }
    return t;
}

// Gives count pieces of one to three bytes, drawn independently of each other. What a piece turns
// into depends on its neighbours: a mark pairs if a fitting kana happens to come before it and
// stands alone otherwise, and a stray lead byte can take in the start of the next piece.
std::string eucJpText(std::mt19937& rng, std::size_t count)
{
    auto pick = [&](int lo, int hi) { return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    std::string t;
    for (std::size_t i = 0; i < count; ++i) {
        switch (pick(0, 7)) {
        case 0:
            t += pick(0x20, 0x7E);
            break;
        case 1:
            t += '\n';
            break;
        case 2:
        case 3:  // a two-byte character, sometimes at a position with none
            t += pick(0xA1, 0xFE);
            t += pick(0xA1, 0xFE);
            break;
        case 4:  // a kana, often with a mark
            t += '\x8E';
            t += pick(0xA1, 0xDF);
            break;
        case 5:
            t += "\x8E";
            t += pick(0xDE, 0xDF);
            break;
        case 6:  // the third plane
            t += '\x8F';
            t += pick(0xA1, 0xFE);
            t += pick(0xA1, 0xFE);
            break;
        default:  // a byte that starts nothing or a sequence broken off
            t += pick(0x80, 0xFF);
            break;
        }
    }
    return t;
}

// An escape or shift byte sets how the bytes after it are read, so the same printable bytes come
// out as ASCII, kana or halves of two-byte characters depending on the last one drawn. Line feeds
// and bytes above 0x7F fall in at random, also between two halves.
std::string iso2022JpText(std::mt19937& rng, std::size_t count)
{
    auto pick = [&](int lo, int hi) { return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    static const char* const kEscapes[] = {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$B", "\x1B$@", "\x1B$(D", "\x0E",
                                           "\x0F",   "\x1B(Z"};
    std::string t;
    for (std::size_t i = 0; i < count; ++i) {
        const int k = pick(0, 9);
        if (k == 0) {
            // The upper bound is the last index of the table and has to follow its length. The
            // last escape names no known character set and must come out as an error.
            t += kEscapes[static_cast<std::size_t>(pick(0, 8))];
        } else if (k == 1) {
            t += '\n';
        } else if (k == 2) {
            t += pick(0x80, 0xFF);
        } else {
            t += pick(0x21, 0x7E);
        }
    }
    return t;
}

// The byte-oriented encodings open with 300 plain letters, so that the file starts as text before
// control bytes and broken sequences appear. The Unicode texts need no such start.
std::string randomText(InputEncoding encoding, std::mt19937& rng, std::size_t count)
{
    switch (encoding) {
    case InputEncoding::Sjis:
        return std::string(300, 'a') + testing::structuredText(rng, count * 2);
    case InputEncoding::EucJp:
        return std::string(300, 'a') + eucJpText(rng, count);
    case InputEncoding::Iso2022Jp:
        return std::string(300, 'a') + iso2022JpText(rng, count);
    default:
        return unicodeText(rng, count, encoding);
    }
}

class WalkerAgainstSurvey : public ::testing::TestWithParam<InputEncoding> {};

TEST_P(WalkerAgainstSurvey, YieldsTheSurveysCountsAndErrorLines)
{
    const InputEncoding encoding = GetParam();
    std::mt19937 rng(2811);
    TempDir dir;
    for (int round = 0; round < 12; ++round) {
        // The size argument runs from 200 in the first round to 200 + 11 * 700 = 7900 in the last,
        // so small files and files of many chunks are both met.
        const std::string text = randomText(encoding, rng, static_cast<std::size_t>(200 + round * 700));
        const std::string path = dir.write("f.txt", text);
        const Counts survey = surveyed(path, encoding);
        // Without this, two readers that both turned the file away would agree on having counted
        // nothing.
        ASSERT_EQ(survey.outcome, FileOutcome::Processed);
        // Chunks that cut characters, the text check and the kana before a mark.
        for (const std::size_t chunk : {std::size_t{301}, std::size_t{1021}, std::size_t{1} << 20}) {
            EXPECT_EQ(walked(path, encoding, chunk), survey) << "round " << round << ", chunk " << chunk;
        }
    }
}

// The automatic choice decides as the survey does, also when the first piece does not tell.
TEST(WalkerAgainstSurvey, AutomaticChoiceDecidesAsTheSurvey)
{
    std::mt19937 rng(28);
    TempDir dir;
    // Two of the texts hold 5000 letters before their first telling byte, so with chunks of 512
    // several pieces pass before the encoding can be known. The run of 'c' never tells at all, and
    // the last text is hardly more than its byte order mark. List elements are evaluated in order,
    // which keeps the random draws repeatable.
    const std::vector<std::string> texts = {
        unicodeText(rng, 3000, InputEncoding::Utf8),
        "\xFF\xFE" + unicodeText(rng, 3000, InputEncoding::Utf16Le),
        std::string(5000, 'a') + "\n" + eucJpText(rng, 3000),
        std::string(5000, 'b') + iso2022JpText(rng, 3000),
        std::string(300, 'a') + testing::structuredText(rng, 5000),
        std::string(2000, 'c'),
        "\xEF\xBB\xBF" + std::string(10, 'd'),
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string path = dir.write("f.txt", texts[i]);
        const Counts survey = surveyed(path, InputEncoding::Auto);
        EXPECT_EQ(walked(path, InputEncoding::Auto, 512), survey) << "text " << i;
        EXPECT_EQ(walked(path, InputEncoding::Auto, 1 << 20), survey) << "text " << i;
    }
}

TEST(WalkerOutcomes, FilesTheSurveyTurnsAwayYieldNothing)
{
    TempDir dir;
    const std::string empty = dir.write("empty.txt", "");
    const std::string binary = dir.write("bin.dat", std::string("ab\x01\x02", 4));
    for (const InputEncoding mode : {InputEncoding::Sjis, InputEncoding::Auto, InputEncoding::Utf8}) {
        int seen = 0;
        // One walker takes all three files, so an outcome must not depend on the file before.
        CharWalker walker(mode);
        const auto count = [&](std::span<const PackedChar> batch) { seen += static_cast<int>(batch.size()); };
        EXPECT_EQ(walker.Walk(empty, count).outcome, FileOutcome::EmptyFile);
        EXPECT_EQ(walker.Walk(binary, count).outcome, FileOutcome::NotText);
        EXPECT_EQ(walker.Walk(dir.path("missing.txt"), count).outcome, FileOutcome::OpenFailed);
        // The sum over all three walks: the callback received no character, not even the two
        // letters that open the binary file.
        EXPECT_EQ(seen, 0);
    }
}

// Auto is left out, as randomText() makes text for a definite encoding and the automatic choice
// has its own test.
INSTANTIATE_TEST_SUITE_P(Encodings, WalkerAgainstSurvey,
                         ::testing::Values(InputEncoding::Sjis, InputEncoding::Utf8, InputEncoding::Utf16Le,
                                           InputEncoding::Utf16Be, InputEncoding::EucJp, InputEncoding::Iso2022Jp),
                         [](const auto& param) {
                             std::string name(EncodingOptionName(param.param));
                             // Test names may not contain hyphens, which the option names do.
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace kazoemi
