// SPDX-License-Identifier: MIT
// The concordance: the place of every occurrence in each encoding (pairs, lone marks, broken
// sequences, line ends, the ends of a line, characters CP932 cannot hold), the context cut at the
// file's ends, the classes, and occurrence counts equal to the survey's table on several jobs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/filescan.h"
#include "scantestutil.h"
#include "structuredtext.h"
#include "table/concordance.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::TempDir;

// An occurrence cut down to what the place cases check: where it is and what was found, without
// its path or context. Line and column both start at 1, and a column is a character, not a byte.
// FindInBytes() delivers the occurrences, placesOf() strips them, and the lists are compared in
// order, so a missing, extra or misplaced one fails the case.
struct Place {
    std::int64_t line;
    std::int64_t column;
    std::string text;  // UTF-8

    bool operator==(const Place&) const = default;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.line << ":" << p.column << " " << p.text; }

struct PlaceCase {
    const char* name;
    InputEncoding encoding;
    std::string bytes;
    const char* chars;  // UTF-8, or a class name after "class:"
    std::vector<Place> places;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

std::vector<Place> placesOf(const std::vector<Occurrence>& found)
{
    std::vector<Place> places;
    for (const Occurrence& o : found) {
        places.push_back({o.line, o.column, o.text});
    }
    return places;
}

// Gives the matcher for either way of asking. The null argument stands for the absent dictionary,
// so classes that depend on one are refused.
CharMatcher matcherFor(std::string_view chars)
{
    // 6 is the length of "class:".
    const std::optional<CharMatcher> m = chars.starts_with("class:") ? CharMatcher::FromClass(chars.substr(6), nullptr)
                                                                     : CharMatcher::FromText(chars);
    if (!m) {
        // A mistyped class or character in a case stops the test here, instead of passing for a
        // search that found nothing.
        throw std::invalid_argument(std::string(chars));
    }
    return *m;
}

class PlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, EveryOccurrenceAtItsLineAndColumn)
{
    const PlaceCase& c = GetParam();
    // The context of 3 has no bearing on the result, since placesOf() drops the surrounding text.
    EXPECT_EQ(placesOf(FindInBytes(c.bytes, matcherFor(c.chars), c.encoding, 3)), c.places);
}

// The replacement character U+FFFD in UTF-8, the text given for a broken sequence whatever its
// bytes were.
const std::string kFFFD = "\xEF\xBF\xBD";

// In the broken Shift_JIS case 0x81 takes the byte after it, even a line feed: 81 0A is one
// sequence at 2:1, the c is 2:2 and the last 0x81 is 2:3. In EUC-JP, A4 before an 'a' is broken
// alone: the a keeps column 2 and the character after it is at 2:3. Literals are split after an
// escape such as \xDE because a following letter from a to f would be read as another hex digit.
// Texts with zero bytes give their length, or they would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTest,
    ::testing::Values(
        // Shift_JIS
        PlaceCase{"SjisPairIsOneCharacterAtItsKana", InputEncoding::Sjis, "a\xB6\xDE" "b\r\n\xB6\xDE" "c", "ｶﾞ",
                  {{1, 2, "ｶﾞ"}, {2, 1, "ｶﾞ"}}},
        PlaceCase{"SjisKanaOfAPairIsNoKanaAlone", InputEncoding::Sjis, "\xB6\xDE\xB6" "a", "ｶ", {{1, 2, "ｶ"}}},
        PlaceCase{"SjisMarkAloneAndAfterAKanaThatTakesNone", InputEncoding::Sjis, "\xDE\n" "a\xB1\xDE", "ﾞ",
                  {{1, 1, "ﾞ"}, {2, 3, "ﾞ"}}},
        PlaceCase{"SjisBrokenSequencesTakeTheirBytes", InputEncoding::Sjis, "a\x81\x20" "b\n\x81\x0A" "c\x81",
                  "class:invalid", {{1, 2, kFFFD}, {2, 1, kFFFD}, {2, 3, kFFFD}}},
        PlaceCase{"SjisCrLfAndLf", InputEncoding::Sjis, "a\r\nb\nab", "b", {{2, 1, "b"}, {3, 2, "b"}}},
        PlaceCase{"SjisStartAndEndOfLine", InputEncoding::Sjis, Utf8ToSjis("鬱x鬱\n鬱"), "鬱",
                  {{1, 1, "鬱"}, {1, 3, "鬱"}, {2, 1, "鬱"}}},
        PlaceCase{"SjisEveryCodeOfOneCharacter", InputEncoding::Sjis, "\xED\x40\xFA\x5C", "纊",
                  {{1, 1, "纊"}, {1, 2, "纊"}}},
        // UTF-8
        PlaceCase{"Utf8Pair", InputEncoding::Utf8, "a\xEF\xBD\xB6\xEF\xBE\x9E\n\xEF\xBD\xB6\xEF\xBE\x9E", "ｶﾞ",
                  {{1, 2, "ｶﾞ"}, {2, 1, "ｶﾞ"}}},
        PlaceCase{"Utf8MarkAlone", InputEncoding::Utf8, "\xEF\xBE\x9E" "a", "ﾞ", {{1, 1, "ﾞ"}}},
        PlaceCase{"Utf8Broken", InputEncoding::Utf8, "a\xE3\x81" "b\n\xFF", "class:invalid",
                  {{1, 2, kFFFD}, {2, 1, kFFFD}}},
        PlaceCase{"Utf8OutsideCp932AtStartAndEnd", InputEncoding::Utf8, "⼈a⼈\r\n⼈", "⼈",
                  {{1, 1, "⼈"}, {1, 3, "⼈"}, {2, 1, "⼈"}}},
        PlaceCase{"Utf8ByteOrderMarkIsNoColumn", InputEncoding::Utf8, "\xEF\xBB\xBF" "ab", "b", {{1, 2, "b"}}},
        PlaceCase{"Utf8SecondFormsAreOneCharacter", InputEncoding::Utf8, "〜～", "～", {{1, 1, "～"}, {1, 2, "～"}}},
        // UTF-16
        PlaceCase{"Utf16LePairAndLineEnds", InputEncoding::Utf16Le,
                  std::string("\x76\xFF\x9E\xFF\r\0\n\0a\0\x76\xFF", 12), "ｶﾞ", {{1, 1, "ｶﾞ"}}},
        PlaceCase{"Utf16BeSurrogatePairOutsideAndALoneOne", InputEncoding::Utf16Be,
                  std::string("\0a\xD8\x3D\xDE\x00\0\n\xDC\x00", 10), "class:outside,invalid",
                  {{1, 2, "😀"}, {2, 1, kFFFD}}},
        // EUC-JP
        PlaceCase{"EucJpPairAndBroken", InputEncoding::EucJp, "\x8E\xB6\x8E\xDE\n\xA4" "a\xA4\xA2", "ｶﾞ,あ",
                  {{1, 1, "ｶﾞ"}, {2, 3, "あ"}}},
        PlaceCase{"EucJpBrokenAndThirdPlane", InputEncoding::EucJp, "\xA4" "a\n\x8F\xD4\xE3", "class:invalid",
                  {{1, 1, kFFFD}}},
        // ISO-2022-JP: escape sequences take no column, and a kana pairs with its mark across them
        PlaceCase{"Iso2022JpPairAcrossAnEscape", InputEncoding::Iso2022Jp,
                  "\x1B(I6\x1B(B\x1B(I^\x1B(B\n\x1B$B$\"\x1B(I6", "ｶﾞ,ｶ", {{1, 1, "ｶﾞ"}, {2, 2, "ｶ"}}},
        PlaceCase{"Iso2022JpUnknownEscapeIsAnError", InputEncoding::Iso2022Jp, "a\x1B(Zb", "class:invalid",
                  {{1, 2, kFFFD}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ConcordanceContext, CutAtTheFilesStartAndEndAndLineEndsShown)
{
    struct Case {
        const char* text;
        int context;
        const char* left;
        const char* right;
    };
    // A line end counts as one character of context, also when it is a carriage return and a line
    // feed: three characters left of the c are a, b and the arrow. On its right just d and a line
    // end remain, so fewer than three are shown.
    for (const Case& c : {Case{"あいうえお", 1, "い", "え"}, Case{"あいうえお", 5, "あい", "えお"},
                          Case{"ab\r\ncd\r\n", 3, "ab↵", "d↵"}, Case{"う", 20, "", ""},
                          Case{"あいうえお", 0, "", ""}}) {
        // The context doubles as the choice of character: the case with 3 is the one that looks
        // for c, so a new case with that context needs a c in its text.
        const std::vector<Occurrence> found =
            FindInBytes(Utf8ToSjis(c.text), matcherFor(c.context == 3 ? "c" : "う"), InputEncoding::Sjis, c.context);
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_EQ(found[0].left, c.left) << c.text << " " << c.context;
        EXPECT_EQ(found[0].right, c.right) << c.text << " " << c.context;
    }
}

// Texts around occurrences near the edges of the pieces a file is read in are those of a file
// read whole, carriage returns and line ends included.
TEST(ConcordanceContext, TheSameWhateverThePiecesTheFileIsReadIn)
{
    std::mt19937 rng(2829);
    // The 300 letters make a chunk of 300 end exactly where the random text begins, and one of 301
    // end one byte into it.
    const std::string text = std::string(300, 'a') + testing::structuredText(rng, 30000);
    for (const char* chars : {"a", "class:kana", "class:invalid"}) {
        const CharMatcher m = matcherFor(chars);
        const std::vector<Occurrence> whole = FindInBytes(text, m, InputEncoding::Sjis, 20);
        // An empty result would make the comparisons below hold without testing anything.
        ASSERT_FALSE(whole.empty()) << chars;
        for (const std::size_t chunk : {std::size_t{300}, std::size_t{301}, std::size_t{1021}}) {
            // Contexts of 20 characters reach over the seams between chunks, so text must be kept
            // from the piece before and waited for from the piece after.
            EXPECT_EQ(FindInBytes(text, m, InputEncoding::Sjis, 20, chunk), whole) << chars << " in " << chunk;
        }
    }
}

TEST(ConcordanceClasses, NamesAndTheirCharacters)
{
    struct Case {
        const char* names;
        std::string sjis;
        std::size_t found;
    };
    // The last number is how many characters match, each pair being one: B6 DE is a single kana
    // and B1 the second. Every case also holds at least one character outside its classes, such as
    // the ordinary space beside the wide space and the tab, so a matcher that took everything
    // would fail.
    for (const Case& c : {Case{"kana", "\xB6\xDE\xB1" "a", 2}, Case{"kanji1,ascii", Utf8ToSjis("亜a あ"), 2},
                          Case{"izon", "\x87\x40\xED\x40\xFA\x5C\xF0\x40\x81\x40", 4},
                          Case{"zspace,tab", "\x81\x40\t ", 2}}) {
        EXPECT_EQ(FindInBytes(c.sjis, matcherFor(std::string("class:") + c.names), InputEncoding::Sjis, 0).size(),
                  c.found)
            << c.names;
    }
    // One unknown name refuses the whole list, although kana alone would be accepted.
    EXPECT_FALSE(CharMatcher::FromClass("kana,nosuch", nullptr));
    EXPECT_FALSE(CharMatcher::FromClass("joyo", nullptr));  // a KANJIDIC list without the dictionary
    // A lone 0xFF is not UTF-8, and an empty text leaves nothing to look for. Both are refused
    // rather than turned into a matcher that finds nothing.
    EXPECT_FALSE(CharMatcher::FromText("\xFF"));
    EXPECT_FALSE(CharMatcher::FromText(""));
}

// A saved survey's files are read again only where their own counters say the characters may be.
TEST(ConcordanceSurveyFiles, OnlyTheFilesWhoseCountsMayHoldTheCharacters)
{
    SurveyRecord record;
    // Adds a file and returns it for its counters to be set. The reference points into the vector
    // and is good until the next file is added, so each call below uses it within its own
    // statement.
    const auto file = [&](const char* path, FileOutcome outcome) -> FileRecord& {
        FileRecord f;
        f.path = path;
        f.result.outcome = outcome;
        record.files.push_back(f);
        return record.files.back();
    };
    file("kanji1.txt", FileOutcome::Processed).full.kanji1 = 3;
    file("invalid.txt", FileOutcome::Processed).half.invalid = 2;
    file("outside.txt", FileOutcome::Processed).result.outsideCp932 = 1;
    file("voiced.txt", FileOutcome::Processed).half.voiced = 1;
    file("missing.txt", FileOutcome::OpenFailed);
    using Paths = std::vector<std::string>;
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("亜")), Paths{"kanji1.txt"});
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("ｶﾞ")), Paths{"voiced.txt"});
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("class:invalid")), Paths{"invalid.txt"});
    // The answer follows the order of the record, not that of the classes in the request.
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("class:outside,kanji1")), (Paths{"kanji1.txt", "outside.txt"}));
    // No file here has a count for ASCII, so none needs to be opened.
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("a")), Paths{});
    // 0x8240 is counted by no counter: every processed file may hold it.
    CharMatcher unassigned;
    unassigned.SetCode(0x8240, 1);
    // The file that could not be opened stays out even when no counter can rule a file out.
    EXPECT_EQ(FilesThatMayHold(record, unassigned), (Paths{"kanji1.txt", "invalid.txt", "outside.txt", "voiced.txt"}));
    // A name held twice (two members of one archive): the copy that may hold it comes with the
    // copies before it, so that it is opened as the one at its own place among them.
    file("a.tar/x.txt", FileOutcome::Processed).full.hiragana = 3;
    file("a.tar/x.txt", FileOutcome::Processed).full.kanji1 = 2;
    file("a.tar/x.txt", FileOutcome::Processed).full.hiragana = 1;
    // Of the three copies the second has the kanji. The first comes along because it precedes it,
    // the third is dropped: two entries of the same name, not three.
    EXPECT_EQ(FilesThatMayHold(record, matcherFor("亜")), (Paths{"kanji1.txt", "a.tar/x.txt", "a.tar/x.txt"}));
}

// On several files and jobs: in path order, each file in order, and as many as the table counts.
TEST(ConcordanceRun, CountsEqualTheTablesInPathOrderOnEveryJob)
{
    TempDir dir;
    std::mt19937 rng(2828);
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        paths.push_back(dir.write("f" + std::to_string(i) + ".txt",
                                  std::string(300, 'a') + testing::structuredText(rng, 20000 + 3000 * static_cast<std::size_t>(i))));
    }
    paths.push_back(dir.path("missing.txt"));
    // One catalogue takes the counts of all the files, so its entries are totals over the list,
    // which is what a concordance over the same list must reach. The missing file adds nothing.
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue);
    for (const std::string& p : paths) {
        HalfWidthTally half;
        FullWidthTally full;
        scanner.ScanFile(p, half, full, [](const std::string&) {});
    }
    // The codes are the catalogue's: 225 is the pair as a whole, 0xDE the voiced mark standing
    // alone. The last request shows how a text is split: the kana joins the first mark into 225,
    // and the second mark, left over, is asked for by itself as 0xDF.
    const std::vector<std::tuple<std::string, std::vector<unsigned>>> asked = {
        {"ｶﾞ", {225}}, {"ﾞ", {0xDE}}, {"a", {'a'}}, {"\xE3\x81\x82", {0x82A0}}, {"ｶﾞﾟ", {225, 0xDF}}};
    for (const auto& [chars, codes] : asked) {
        std::int64_t expected = 0;
        for (const unsigned code : codes) {
            expected += catalogue->EntryOf(code)->count;
        }
        // One reader, fewer readers than files, and as many readers as the eight paths.
        for (const int jobs : {1, 3, 8}) {
            std::vector<Occurrence> found;
            std::vector<std::string> problems;
            ConcordanceOptions options;
            options.jobs = jobs;
            const std::int64_t n = RunConcordance(
                paths, matcherFor(chars), options, [&](Occurrence&& o) { found.push_back(std::move(o)); },
                [&](const ConcordanceProblem& p) { problems.push_back(p.path); });
            EXPECT_EQ(n, expected) << chars << " on " << jobs;
            EXPECT_EQ(static_cast<std::int64_t>(found.size()), expected);
            // Sorting by path works as a check of list order because the files f0 to f6 were
            // listed in the order of their names.
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [&](const Occurrence& a, const Occurrence& b) {
                return std::tie(a.path, a.line, a.column) < std::tie(b.path, b.line, b.column);
            })) << chars << " on " << jobs;
            // The unreadable file is reported exactly once on each run and does not keep the
            // others from being searched.
            EXPECT_EQ(problems, std::vector<std::string>{paths.back()});
        }
    }
    // A file with more occurrences than a reader holds before its turn, behind and among others.
    std::vector<std::string> large = {paths[0], dir.write("many.txt", std::string(150000, 'a') + "\n"), paths[1],
                                      dir.write("many2.txt", std::string(140000, 'a'))};
    // A separate catalogue, as the first still holds the totals of the other list.
    const auto counted = std::make_unique<CharCatalogue>();
    FileScanner largeScanner(*counted);
    for (const std::string& p : large) {
        HalfWidthTally half;
        FullWidthTally full;
        largeScanner.ScanFile(p, half, full, [](const std::string&) {});
    }
    const std::int64_t expected = counted->EntryOf('a')->count;
    for (const int jobs : {1, 4}) {
        ConcordanceOptions options;
        options.jobs = jobs;
        options.context = 0;
        std::int64_t seen = 0;
        std::string lastPath;
        std::int64_t lastColumn = 0;
        bool ordered = true;
        RunConcordance(large, matcherFor("a"), options,
                       [&](Occurrence&& o) {
                           ++seen;
                           if (o.path == lastPath && o.line == 1 && o.column <= lastColumn) {
                               ordered = false;
                           }
                           lastPath = o.path;
                           // Other lines store 0, so they have no part in the comparison.
                           lastColumn = o.line == 1 ? o.column : 0;
                       },
                       [](const ConcordanceProblem&) {});
        EXPECT_EQ(seen, expected) << jobs;
        EXPECT_TRUE(ordered) << jobs;
    }

    // --max: the first N of the same order.
    ConcordanceOptions options;
    options.jobs = 4;
    options.max = 5;
    std::vector<Occurrence> first;
    RunConcordance(paths, matcherFor("a"), options, [&](Occurrence&& o) { first.push_back(std::move(o)); },
                   [](const ConcordanceProblem&) {});
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first.front().path, paths[0]);
    EXPECT_EQ(first.front().line, 1);
    EXPECT_EQ(first.front().column, 1);
}

}  // namespace
}  // namespace kazoemi
