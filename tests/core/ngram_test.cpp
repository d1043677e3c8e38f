// SPDX-License-Identifier: MIT
// Character n-grams: which runs of characters count, what breaks them, and that a survey's
// n-grams are the same for any jobs, chunk size and encoding, with the files holding each.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/ngramcounter.h"
#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "table/ngramtable.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::fixedTime;
using testing::RecordingView;
using testing::TempDir;

// The n-grams of one file as UTF-8 text, with their counts.
std::map<std::string, std::int64_t> ngramsOf(const std::string& bytes, InputEncoding mode, int length,
                                             std::size_t chunk = 3)
{
    TempDir dir;
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, chunk, DefaultFileOpener(), mode);
    scanner.SetNgrams(length);
    HalfWidthTally half;
    FullWidthTally full;
    scanner.ScanFile(dir.write("t.txt", bytes), half, full, [](const std::string&) {});
    std::map<std::string, std::int64_t> out;
    for (const auto& [key, count] : scanner.fileNgrams()) {
        out[NgramUtf8(key, length, *catalogue)] = count;
    }
    return out;
}

using Counts = std::map<std::string, std::int64_t>;

TEST(NgramCounter, RunsEndAtLinesBrokenBytesAndControls)
{
    struct Case {
        const char* name;
        std::string bytes;  // Shift_JIS
        int length;
        Counts expected;
    };
    const Case cases[] = {
        {"within a line, overlapping", "\x82\xA0\x82\xA2\x82\xA0\x82\xA2", 2, {{"あい", 2}, {"いあ", 1}}},
        {"trigrams", "abcab", 3, {{"abc", 1}, {"bca", 1}, {"cab", 1}}},
        {"a line feed ends the run", "ab\ncd", 2, {{"ab", 1}, {"cd", 1}}},
        {"CR LF too", "ab\r\ncd\r\n", 2, {{"ab", 1}, {"cd", 1}}},
        {"a tab is a control code", "a\tb", 2, {}},
        {"other controls", std::string("ab\x08" "cd\x7F" "ef"), 2, {{"ab", 1}, {"cd", 1}, {"ef", 1}}},
        {"a broken sequence, which takes the space after it", "a\x81 bc", 2, {{"bc", 1}}},
        {"a byte no character is made of", "a\xFD" "b\xA0" "cd", 2, {{"cd", 1}}},
        {"a lead byte at the end", "ab\x88", 2, {{"ab", 1}}},
        {"the space and the ideographic space are characters", "a b\x81\x40", 2,
         {{"a ", 1}, {" b", 1}, {"b\u3000", 1}}},
        // ｶﾞ (0xB6 0xDE) is one character; ｱ takes no mark, so ﾞ after it is one of its own.
        {"a voiced pair is one character", "\xB6\xDE\xCA\xDF\xB1\xDE", 3,
         {{"\uFF76\uFF9E\uFF8A\uFF9F\uFF71", 1}, {"\uFF8A\uFF9F\uFF71\uFF9E", 1}}},
        {"too short a line", "a\nb\nc", 2, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ngramsOf(c.bytes, InputEncoding::Sjis, c.length), c.expected) << c.name;
        // Whatever the chunks: pairs, lead bytes and runs across their edges.
        EXPECT_EQ(ngramsOf(c.bytes, InputEncoding::Sjis, c.length, 300), c.expected) << c.name;
    }
}

TEST(NgramCounter, EveryEncodingGivesTheSameCharacters)
{
    // "あい漢\nｶﾞ字" and a character CP932 cannot hold (U+20BB7), which is a member too.
    const Counts expected{{"あい", 1}, {"い漢", 1}, {"\uFF76\uFF9E字", 1}, {"字\U00020BB7", 1}};
    struct Case {
        InputEncoding mode;
        std::string bytes;
    };
    const Case cases[] = {
        {InputEncoding::Utf8, "\xE3\x81\x82\xE3\x81\x84\xE6\xBC\xA2\n\xEF\xBD\xB6\xEF\xBE\x9E\xE5\xAD\x97\xF0\xA0\xAE\xB7"},
        {InputEncoding::Auto, "\xEF\xBB\xBF\xE3\x81\x82\xE3\x81\x84\xE6\xBC\xA2\n\xEF\xBD\xB6\xEF\xBE\x9E\xE5\xAD\x97"
                              "\xF0\xA0\xAE\xB7"},
        {InputEncoding::Utf16Le, std::string("\xFF\xFE\x42\x30\x44\x30\x22\x6F\x0A\x00\x76\xFF\x9E\xFF\x57\x5B"
                                             "\x42\xD8\xB7\xDF",
                                             20)},
        {InputEncoding::Auto, std::string("\xFE\xFF\x30\x42\x30\x44\x6F\x22\x00\x0A\xFF\x76\xFF\x9E\x5B\x57"
                                          "\xD8\x42\xDF\xB7",
                                          20)},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{4096}}) {
            EXPECT_EQ(ngramsOf(c.bytes, c.mode, 2, chunk), expected) << EncodingName(c.mode) << ", chunk " << chunk;
        }
    }
    // EUC-JP and ISO-2022-JP, without the character they lack: the kana pair through SS2 and SO.
    const Counts kana{{"あい", 1}, {"\uFF76\uFF9E字", 1}};
    EXPECT_EQ(ngramsOf("\xA4\xA2\xA4\xA4\n\x8E\xB6\x8E\xDE\xBB\xFA", InputEncoding::EucJp, 2), kana);
    EXPECT_EQ(ngramsOf("\x1B$B\x24\x22\x24\x24\n\x0E\x36\x5E\x0F\x3B\x7A\x1B(B", InputEncoding::Iso2022Jp, 2), kana);
    // Plain 7-bit text before the encoding shows: counted as it comes, on into the decided text.
    EXPECT_EQ(ngramsOf(std::string(400, 'a') + "\xE3\x81\x82", InputEncoding::Auto, 2, 64),
              (Counts{{"aa", 399}, {"aあ", 1}}));
}

struct SurveyRun {
    SurveyRecord record;
    NgramRows rows;
};

SurveyRun run(const std::vector<std::string>& paths, int jobs, int length, std::size_t chunk)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view, chunk);
    s.setJobs(jobs);
    s.setNgrams(length);
    s.setKeepRecord(true);
    s.state().paths = paths;
    s.state().now = fixedTime;
    s.RunSurvey();
    return {*s.record(), BuildNgramRows(s.ngrams(), *catalogue, DisplayFilter{}, SortSettings{})};
}

TEST(NgramSurvey, DocsCountTheFilesAndJobsChangeNothing)
{
    TempDir dir;
    std::vector<std::string> paths;
    std::string big;
    for (int k = 0; k < 3000; ++k) {
        big += k % 7 == 6 ? "\n" : "\x82\xA0\x82\xA2";
    }
    paths.push_back(dir.write("a.txt", "\x82\xA0\x82\xA2\x82\xA0\x82\xA2\n"));
    paths.push_back(dir.write("b.txt", "\x82\xA0\x82\xA2"));
    paths.push_back(dir.write("c.txt", "xy"));
    paths.push_back(dir.write("big.txt", big));
    const SurveyRun one = run(paths, 1, 2, 4096);
    // あい in a, b and the big file; いあ in a and the big file.
    ASSERT_GE(one.rows.size(), 3);
    EXPECT_EQ(one.rows.rows[0].docs, 3);
    EXPECT_EQ(one.rows.rows[0].rank, 1);
    for (const int jobs : {2, 4}) {
        for (const std::size_t chunk : {std::size_t{512}, std::size_t{4096}}) {
            const SurveyRun other = run(paths, jobs, 2, chunk);
            EXPECT_EQ(other.record.ngrams, one.record.ngrams) << jobs << " jobs, chunk " << chunk;
        }
    }
    // Off: nothing counted, and a record as it always was.
    const SurveyRun off = run(paths, 2, 0, 4096);
    EXPECT_EQ(off.record.ngramLength, 0);
    EXPECT_TRUE(off.record.ngrams.empty());
}

TEST(NgramTableRows, FilterEveryMemberSortAndFind)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    NgramTable table;
    table.Reset(2);
    const auto key = [](const char* word) { return *NgramKeyOfWord(word, 2); };
    table.AddFile({{key("ab"), 5}, {key("aあ"), 2}, {key("あ漢"), 5}, {key("漢字"), 1}});
    table.AddFile({{key("ab"), 1}});
    // Only kanji (level 1): a row needs every member shown.
    DisplayFilter kanji{false, false, false, false, false, true, true, false};
    const NgramRows onlyKanji = BuildNgramRows(table, *catalogue, kanji, SortSettings{});
    ASSERT_EQ(onlyKanji.size(), 1);
    EXPECT_EQ(onlyKanji.rows[0].key, key("漢字"));
    EXPECT_EQ(onlyKanji.total, 14);  // shares of every n-gram counted

    const NgramRows byCount = BuildNgramRows(table, *catalogue, DisplayFilter{}, SortSettings{});
    std::vector<std::pair<std::string, std::int64_t>> shown;
    for (const NgramRow& row : byCount.rows) {
        shown.emplace_back(NgramUtf8(row.key, 2, *catalogue), row.rank);
    }
    // Ties in code order, consecutive ranks.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::int64_t>>{{"ab", 1}, {"あ漢", 2}, {"aあ", 3}, {"漢字", 4}}));
    EXPECT_EQ(byCount.rows[0].docs, 2);
    EXPECT_EQ(FindNgramRow(byCount, key("aあ")), 3);
    EXPECT_EQ(FindNgramRow(byCount, key("字漢")), 0);
    EXPECT_FALSE(NgramKeyOfWord("abc", 2));
    EXPECT_FALSE(NgramKeyOfWord("a\tb", 2));
    // ｶﾞ is one member.
    EXPECT_TRUE(NgramKeyOfWord("\uFF76\uFF9E字", 2));

    const NgramRows byCode = BuildNgramRows(table, *catalogue, DisplayFilter{}, SortSettings{1, 1, 0});
    EXPECT_FALSE(byCode.ranked);
    EXPECT_EQ(byCode.rows.front().key, key("ab"));
    EXPECT_EQ(byCode.rows.back().key, key("漢字"));

    ExportOptions options;
    options.format = efTab;
    options.encoding = ExportEncoding::Utf8;
    EXPECT_EQ(NgramExportText(options, byCount, *catalogue),
              "順位\t文字列\t使用回数\t頻度(%)\t文書数\r\n1\tab\t6\t42.857\t2\r\n2\tあ漢\t5\t35.714\t1\r\n"
              "3\taあ\t2\t14.286\t1\r\n4\t漢字\t1\t7.143\t1\r\n");
}

}  // namespace
}  // namespace kazoemi
