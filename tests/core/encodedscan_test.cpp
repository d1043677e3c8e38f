// SPDX-License-Identifier: MIT
// Files read in other encodings, end to end through the scanner and the survey run: characters and
// escape sequences cut by the read chunks, the text check, the read-ahead path, what a file read as
// Shift_JIS plainly is, and the report, table figures and outcomes of a run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "decodetestutil.h"
#include "engine/filescan.h"
#include "engine/surveyreport.h"
#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::RecordingView;
using testing::TempDir;
using testing::usedEntries;

// The scanner and the survey hand out their lines in Shift_JIS, so expected text written here in
// UTF-8 is converted before it is compared.
std::string sj(const char* utf8) { return Utf8ToSjis(utf8); }

// What one scan leaves behind, copied out of the catalogue so that it can be compared after that
// catalogue is gone. The tests compare it field by field, since a count that differs is easier to
// place that way.
struct Scanned {
    ScanResult result;
    HalfWidthTally half;
    FullWidthTally full;
    std::map<unsigned, std::int64_t> entries;
    std::map<char32_t, std::int64_t> outside;
    std::vector<std::string> log;
};

// Entries with a count of zero are left out, so that a map compared with the result need list just
// the characters that were found. It mirrors `entries`, which also holds the used codes alone.
std::map<char32_t, std::int64_t> outsideCounts(const CharCatalogue& catalogue)
{
    std::map<char32_t, std::int64_t> counts;
    for (const CharEntry* e : catalogue.OutsideEntries()) {
        if (e->count != 0) {
            counts[e->codePoint] = e->count;
        }
    }
    return counts;
}

// Each call has its own catalogue, and `s` starts with empty tallies, so two scans of one file can
// be compared without resetting anything. The catalogue is read after ScanFile returns, when it
// holds the counts of the whole file.
Scanned scan(const std::string& path, InputEncoding encoding, std::size_t chunk)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, chunk, DefaultFileOpener(), encoding);
    Scanned s;
    s.result = scanner.ScanFile(path, s.half, s.full, [&s](const std::string& line) { s.log.push_back(line); });
    s.entries = usedEntries(*catalogue);
    s.outside = outsideCounts(*catalogue);
    return s;
}

// The same through the read-ahead path: counted apart, added to a catalogue later.
Scanned countAhead(const std::string& path, InputEncoding encoding, std::size_t chunk)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, chunk, DefaultFileOpener(), encoding);
    ScannedFile file;
    scanner.CountFile(path, file);
    Scanned s;
    s.result = file.result;
    s.log = file.log;
    // A file that was turned away or could not be opened adds nothing: the tallies stay at zero
    // and the catalogue empty, which is what the direct path is expected to show for such a file
    // too.
    if (file.result.outcome == FileOutcome::Processed) {
        file.counts.AddTo(*catalogue, s.half, s.full);
    }
    s.entries = usedEntries(*catalogue);
    s.outside = outsideCounts(*catalogue);
    return s;
}

struct EdgeCase {
    const char* name;
    InputEncoding encoding;
    std::string bytes;
    std::map<unsigned, std::int64_t> entries;  // the counts besides those of 'a'
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name with a failing
// case; without it the parameter would be shown as a dump of its bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ChunkEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// The scanner reads 300 bytes at a time here: what the 300th byte cuts decodes whole.
TEST_P(ChunkEdgeTest, ACutByTheReadChunkDecodesWhole)
{
    const EdgeCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("f.txt", c.bytes);
    // Every case is a few bytes longer than 300 and far shorter than 1 << 20, so the first scan
    // needs a second read while the other takes the file in one. Whatever differs between them
    // comes from the cut.
    const Scanned small = scan(path, c.encoding, 300);
    const Scanned whole = scan(path, c.encoding, 1 << 20);
    ASSERT_EQ(small.result.outcome, FileOutcome::Processed);
    EXPECT_EQ(small.result.encoding, c.encoding);
    EXPECT_EQ(small.half, whole.half);
    EXPECT_EQ(small.full, whole.full);
    EXPECT_EQ(small.entries, whole.entries);
    EXPECT_EQ(small.log, whole.log);
    // Equal results alone would not do, as both scans could count the same error: the cut
    // character must leave no invalid byte at all.
    EXPECT_EQ(small.half.invalid, 0);
    // The padding is a different number of 'a' in each case, so it is taken out before the rest is
    // held against the short list in the case. Its count has already been compared through
    // `entries`.
    std::map<unsigned, std::int64_t> others = small.entries;
    others.erase('a');
    EXPECT_EQ(others, c.entries);

    const Scanned ahead = countAhead(path, c.encoding, 300);
    EXPECT_EQ(ahead.half, whole.half);
    EXPECT_EQ(ahead.entries, whole.entries);
    EXPECT_EQ(ahead.result.encoding, c.encoding);
}

// Padding that sets where the cut falls: after as(299) the next byte is the 300th and ends the
// first read, and the one after it starts the second.
std::string as(std::size_t n) { return std::string(n, 'a'); }

// The length of the padding picks the place of the cut, so change it with care. as(297) and a
// three-byte ｶ fill 300 bytes exactly, and the mark that must join it to make entry 225 comes with
// the next read. as(298) before ESC $ B leaves the B for the second read. as(294), a three-byte
// escape and the pair 0! make 299, so the pair $" is split after its first byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkEdgeTest,
    ::testing::Values(
        EdgeCase{"Utf8CharacterCut", InputEncoding::Utf8, as(299) + "\xE3\x81\x82\xE3\x81\x84", {{0x82A0, 1}, {0x82A2, 1}}},
        EdgeCase{"Utf8KanaAndMarkCut", InputEncoding::Utf8, as(297) + "\xEF\xBD\xB6\xEF\xBE\x9E", {{225, 1}}},
        EdgeCase{"EucJpCharacterCut", InputEncoding::EucJp, as(299) + "\xA4\xA2\x8F\xD4\xE3", {{0x82A0, 1}, {0xFA5C, 1}}},
        EdgeCase{"EucJpThirdPlaneCut", InputEncoding::EucJp, as(298) + "\x8F\xD4\xE3", {{0xFA5C, 1}}},
        EdgeCase{"Iso2022JpEscapeCut", InputEncoding::Iso2022Jp, as(298) + "\x1B$B$\"\x1B(B", {{0x82A0, 1}}},
        EdgeCase{"Iso2022JpPairCut", InputEncoding::Iso2022Jp, as(294) + "\x1B$B0!$\"\x1B(B", {{0x889F, 1}, {0x82A0, 1}}},
        EdgeCase{"Utf16SurrogatePairCut", InputEncoding::Utf16Le,
                 "\xFF\xFE" + [] {
                     std::string s;
                     for (int i = 0; i < 148; ++i) {
                         // The length is given because a string built from the literal alone would
                         // end at the zero byte, and each 'a' in UTF-16LE needs both bytes.
                         s += std::string("a\0", 2);
                     }
                     return s;
                 }() + "\x42\x30\x42\x30",
                 {{0x82A0, 2}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScannerInEncodings, AFileTurnedAwayLogsItsOneLine)
{
    TempDir dir;
    // Two errors, then a control code text does not hold: the error lines are never written.
    const std::string path = dir.write("bin.txt", "\xFF\xFF" "abc\x01" + as(400));
    for (const InputEncoding e : {InputEncoding::Utf8, InputEncoding::Auto}) {
        const Scanned s = scan(path, e, 300);
        EXPECT_EQ(s.result.outcome, FileOutcome::NotText);
        EXPECT_EQ(s.log, std::vector<std::string>{sj("エラー  ==> テキストファイルではありません")});
        // The bytes before the control code had been read by then, yet none of them may show in
        // the entries or the tallies.
        EXPECT_TRUE(s.entries.empty());
        EXPECT_EQ(s.half, HalfWidthTally{});
        EXPECT_EQ(countAhead(path, e, 300).log, s.log);
    }
}

TEST(ScannerInEncodings, ErrorsAndOutsideCharactersReachTheCountsOnBothPaths)
{
    TempDir dir;
    const std::string path = dir.write("u.txt", "a\n\xFF\xF0\xA0\xAE\xB7\xE3\x81\x82\xF0\xA0\xAE\xB7");
    for (const auto& s : {scan(path, InputEncoding::Utf8, 300), countAhead(path, InputEncoding::Utf8, 300)}) {
        EXPECT_EQ(s.result.outcome, FileOutcome::Processed);
        // This figure counts occurrences, not distinct characters: U+20BB7 comes twice and gives 2
        // here, but a single key in `outside`.
        EXPECT_EQ(s.result.outsideCp932, 2);
        EXPECT_EQ(s.half.invalid, 1);
        EXPECT_EQ(s.log, std::vector<std::string>{testing::invalidLine(2)});
        EXPECT_EQ(s.outside, (std::map<char32_t, std::int64_t>{{0x20BB7, 2}}));
        EXPECT_EQ(s.entries, (std::map<unsigned, std::int64_t>{{'a', 1}, {0x82A0, 1}}));
    }
}

TEST(ScannerInEncodings, ShiftJisModeReadsAsBeforeAndSaysWhatAFilePlainlyIs)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        FileOutcome outcome;
        InputEncoding lookalike;
    };
    // `lookalike` stays Sjis where nothing else is plain, as for real Shift_JIS and for pure
    // ASCII. UTF-16 and ISO-2022-JP are named even though the text check turns those files away.
    // The UTF-16 bytes are given a length, 6, because they contain zeros.
    const Case cases[] = {
        {"shiftjis", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x8A\xBF\x8E\x9A\x82\xC5\x82\xB7", FileOutcome::Processed,
         InputEncoding::Sjis},
        {"utf8", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A", FileOutcome::Processed, InputEncoding::Utf8},
        {"utf8bom", "\xEF\xBB\xBF" "abc", FileOutcome::Processed, InputEncoding::Utf8},
        {"eucjp", "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\xA4\xAA\xB4\xC1\xBB\xFA\xA4\xC7\xA4\xB9", FileOutcome::Processed,
         InputEncoding::EucJp},
        {"utf16", std::string("\xFF\xFE" "a\0b\0", 6), FileOutcome::NotText, InputEncoding::Utf16Le},
        {"iso2022jp", "\x1B$B$\"$$\x1B(B", FileOutcome::NotText, InputEncoding::Iso2022Jp},
        {"ascii", "plain text\n", FileOutcome::Processed, InputEncoding::Sjis},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        const Scanned s = scan(path, InputEncoding::Sjis, 300);
        EXPECT_EQ(s.result.outcome, c.outcome) << c.name;
        EXPECT_EQ(s.result.lookalike, c.lookalike) << c.name;
        // Noticing a lookalike must not switch the decoding: the file is still read as Shift_JIS,
        // and its entries below equal those of a plain Shift_JIS count of the same bytes.
        EXPECT_EQ(s.result.encoding, InputEncoding::Sjis) << c.name;
        if (c.outcome == FileOutcome::Processed) {
            EXPECT_EQ(s.entries, testing::surveySjis(c.bytes).entries) << c.name;
        }
    }
}

// A whole survey run against a view that records what it is shown. The input encoding is left at
// the survey's default, which ShiftJisModeKeepsItsReportAndCountsTheLookalikes relies on; other
// tests set the one they need before RunSurvey.
class EncodedRunTest : public ::testing::Test {
protected:
    EncodedRunTest() : catalogue(std::make_unique<CharCatalogue>()), survey(*catalogue, view, 256)
    {
        // A fixed `now` keeps the clock out of the run, so that the reports of two runs can be
        // compared line by line.
        survey.state().now = testing::fixedTime;
    }

    std::vector<std::string> linesStartingWith(const char* utf8) const
    {
        const std::string prefix = sj(utf8);
        std::vector<std::string> found;
        for (const std::string& line : view.report) {
            // rfind with position 0 can match just at the start of the line, so this is a prefix
            // test that does not search the rest.
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    // The order of these members matters: `survey` is built from `*catalogue` and `view`, so both
    // must be declared before it, to be constructed first and destroyed last.
    TempDir dir;
    RecordingView view;
    std::unique_ptr<CharCatalogue> catalogue;
    Survey survey;
};

TEST_F(EncodedRunTest, ReportNamesEachFilesEncodingAndCountsCharactersOutsideCp932)
{
    const std::string utf8 = dir.write("u.txt", "\xE3\x81\x82\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\n");
    const std::string euc = dir.write("e.txt", "\xA4\xA2\xA4\xA4\n");
    const std::string ascii = dir.write("a.txt", "abc\n");
    survey.setInputEncoding(InputEncoding::Auto);
    // missing.txt is never written, so opening it fails. It still gets its place in fileResults(),
    // but no report of its own: four paths give three encoding lines below.
    survey.state().paths = {utf8, euc, dir.path("missing.txt"), ascii};
    survey.RunSurvey();

    EXPECT_EQ(linesStartingWith("文字コード  ： "),
              (std::vector<std::string>{sj("文字コード  ： UTF-8"), sj("文字コード  ： EUC-JP"), sj("文字コード  ： ASCII")}));
    // One line for each file read, in the order of the paths, then the total in the summary: 2, 0,
    // 0 and again 2.
    EXPECT_EQ(linesStartingWith("■CP932外"),
              (std::vector<std::string>{CountedLine(sj("■CP932外"), 2), CountedLine(sj("■CP932外"), 0),
                                        CountedLine(sj("■CP932外"), 0), CountedLine(sj("■CP932外"), 2)}));
    // Three reports of 42 lines and a summary of 10 and 35 after the heading.
    EXPECT_EQ(view.report.size(), 4u + 3 * 42u + 10u + 35u);

    ASSERT_EQ(survey.fileResults().size(), 4u);
    EXPECT_EQ(survey.fileResults()[0].encoding, InputEncoding::Utf8);
    EXPECT_EQ(survey.fileResults()[1].encoding, InputEncoding::EucJp);
    EXPECT_EQ(survey.fileResults()[2].outcome, FileOutcome::OpenFailed);
    EXPECT_EQ(survey.fileResults()[3].encoding, InputEncoding::Ascii);
    EXPECT_TRUE(survey.lookalikes().empty());

    // The table's figures take the characters outside CP932 in: one distinct, counted twice.
    EXPECT_EQ(survey.state().used.outside, 1);
    EXPECT_EQ(survey.state().used.totalCount, 1 + 2 + 2 + 3);  // あ and 𠮷 twice, あい, abc (line feeds: none)
    EXPECT_EQ(catalogue->OutsideEntry(0x20BB7).count, 2);
    EXPECT_EQ(survey.state().totalOutside, 2);
}

TEST_F(EncodedRunTest, ReadAheadGivesTheSameRun)
{
    std::vector<std::string> paths;
    // Files in UTF-8, with a stray \xFF and a character outside CP932, alternate with files in
    // EUC-JP. Decoder state or a log line carried from one file to its neighbour would therefore
    // change the report.
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir.write("f" + std::to_string(i) + ".txt",
                                  i % 2 == 0 ? "\xE3\x81\x82\xFF\xF0\x9F\x98\x80\n" : "\xA4\xA2\xA9\xA1\n"));
    }
    survey.setInputEncoding(InputEncoding::Auto);
    survey.state().paths = paths;
    survey.RunSurvey();
    // These are copies because the second run fills the same view and state again. The comparison
    // also shows that a run starts its report afresh rather than adding to the last one.
    const std::vector<std::string> report = view.report;
    const std::vector<std::string> progress = view.progress;
    const UsedCounts used = survey.state().used;

    survey.setJobs(3);
    survey.RunSurvey();
    EXPECT_EQ(view.report, report);
    EXPECT_EQ(view.progress, progress);
    EXPECT_EQ(survey.state().used, used);
}

TEST_F(EncodedRunTest, ShiftJisModeKeepsItsReportAndCountsTheLookalikes)
{
    const std::string utf8 = dir.write("u.txt", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\n");
    const std::string sjis = dir.write("s.txt", "\x82\xA0\x82\xA2\n");
    const std::string utf16 = dir.write("w.txt", std::string("\xFF\xFE" "a\0", 4));
    survey.state().paths = {utf8, sjis, utf16};
    survey.RunSurvey();
    EXPECT_TRUE(linesStartingWith("文字コード").empty());
    EXPECT_TRUE(linesStartingWith("■CP932外").empty());
    // Against a run with a chosen encoding, each report is two lines shorter (the encoding and the
    // characters outside CP932) and the summary one line shorter: 4 + 2 * 40 + 10 + 34 = 128. The
    // UTF-16 file is no text when read as Shift_JIS and gets no report, hence two reports for
    // three paths.
    EXPECT_EQ(view.report.size(), 4u + 2 * 40u + 10u + 34u);
    // The file turned away as no text is counted here as well, and the real Shift_JIS file has no
    // key.
    EXPECT_EQ(survey.lookalikes(), (std::map<InputEncoding, int>{{InputEncoding::Utf8, 1}, {InputEncoding::Utf16Le, 1}}));
}

// A character's document count is the number of processed files it occurs in, in every
// encoding and with any number of jobs, and starts afresh with each run.
TEST_F(EncodedRunTest, DocumentCountsAreFilesWithTheCharacter)
{
    // あ in the first two files, い in the last, ｶﾞ (a pair) and 𠮷 (outside CP932) in the first.
    const std::vector<std::string> utf8Texts = {"\xE3\x81\x82\xE3\x81\x82\xEF\xBD\xB6\xEF\xBE\x9E\xF0\xA0\xAE\xB7\n",
                                                "\xE3\x81\x82\n", "\xE3\x81\x84\n"};
    // The same texts without 𠮷, which Shift_JIS cannot hold, so the expectations on the other
    // characters serve both encodings.
    const std::vector<std::string> sjisTexts = {"\x82\xA0\x82\xA0\xB6\xDE\n", "\x82\xA0\n", "\x82\xA2\n"};
    for (const InputEncoding encoding : {InputEncoding::Sjis, InputEncoding::Utf8}) {
        const auto& texts = encoding == InputEncoding::Sjis ? sjisTexts : utf8Texts;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            paths.push_back(dir.write("d" + std::to_string(i) + ".txt", texts[i]));
        }
        paths.push_back(dir.path("missing.txt"));  // not processed: no document
        survey.setInputEncoding(encoding);
        survey.state().paths = paths;
        // One job comes again after three, so that counts left over from the earlier runs, read
        // ahead or not, would show as figures too high.
        for (const int jobs : {1, 3, 1}) {
            SCOPED_TRACE(std::string(EncodingName(encoding)) + ", jobs " + std::to_string(jobs));
            survey.setJobs(jobs);
            survey.RunSurvey();
            // あ is twice in the first file and once in the second: 2 documents but a count of 3,
            // so counting occurrences as documents would fail here.
            EXPECT_EQ(catalogue->EntryOf(0x82A0)->docs, 2);
            EXPECT_EQ(catalogue->EntryOf(0x82A0)->count, 3);
            EXPECT_EQ(catalogue->EntryOf(0x82A2)->docs, 1);
            EXPECT_EQ(catalogue->EntryOf(225)->docs, 1);   // ｶﾞ
            EXPECT_EQ(catalogue->EntryOf(0xB6)->docs, 0);  // ｶ only as part of the pair
            EXPECT_EQ(catalogue->EntryOf(0x82A4)->docs, 0);
            if (encoding == InputEncoding::Utf8) {
                EXPECT_EQ(catalogue->OutsideEntry(0x20BB7).docs, 1);
            }
        }
    }
}

TEST(LookalikeNotice, NamesEachEncodingAndWhatToDo)
{
    EXPECT_EQ(LookalikeNotice({}), "");
    // An encoding listed with a count of zero is treated like one not listed, so no notice
    // appears.
    EXPECT_EQ(LookalikeNotice({{InputEncoding::Utf8, 0}}), "");
    // The notice is in Shift_JIS and is converted back for the comparison. The encodings are
    // joined into one sentence, and the advice in parentheses comes once at its end, however many
    // are named.
    EXPECT_EQ(SjisToUtf8(LookalikeNotice({{InputEncoding::Utf8, 2}, {InputEncoding::EucJp, 1}})),
              "UTF-8 と見られるファイルが 2 個、EUC-JP と見られるファイルが 1 個あります"
              "（入力文字コードを自動判別にすると、その文字コードで読みます）");
}

}  // namespace
}  // namespace kazoemi
