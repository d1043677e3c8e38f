// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "engine/surveyreport.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/sjistext.h"
#include "util/systemerror.h"
#include "util/thousandstext.h"

namespace kazoemi {
namespace {

using testing::RecordingView;
using testing::TempDir;

// Runs whole surveys over small temporary files and checks what they leave in the view, the
// survey's state and the character catalogue, then checks the builders of figures, tally blocks
// and file blocks on their own. In the run tests the paths go into survey.state() first;
// RunSurvey() then reads the files, adds to the catalogue and the totals, and sends its lines to a
// RecordingView that the test inspects. Later run tests put in an opener whose reads fail, or a
// view that cancels or throws, to see how a run is wound up. Report lines are Shift_JIS bytes, so
// Japanese expectations are converted from UTF-8 before they are compared.
std::string sj(const char* utf8) { return Utf8ToSjis(utf8); }

using testing::fixedTime;

class SurveyRunTest : public ::testing::Test {
protected:
    // The catalogue and the view are handed to the survey here, so both must be declared before
    // it: members are built in order of declaration and destroyed in reverse, which lets the
    // survey go first.
    SurveyRunTest() : catalogue(std::make_unique<CharCatalogue>()), survey(*catalogue, view, 256)
    {
        // The heading prints the time of the run. With it pinned, the line can be compared as
        // fixed text, and two runs give equal reports.
        survey.state().now = fixedTime;
    }

    // The summary's value after `label`, or "" when the line is missing.
    std::string summaryValue(const char* label) const
    {
        const std::string prefix = sj(label);
        for (const std::string& line : view.report) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test. The first matching line wins, and the spaces inside the label are part of the
            // match.
            if (line.rfind(prefix, 0) == 0) {
                return line.substr(prefix.size());
            }
        }
        return {};
    }

    TempDir dir;
    RecordingView view;
    std::unique_ptr<CharCatalogue> catalogue;
    Survey survey;
};

TEST_F(SurveyRunTest, OneGoodFileGivesHeadingReportAndSummary)
{
    const std::string path = dir.write("good.txt", "A\t\r\n");
    survey.state().paths = {path};
    survey.RunSurvey();

    // Four heading lines, 40 for the one file, 10 that open the summary and 34 of tallies. The
    // lower bound is asserted first so that the indexing below cannot run past the end; the exact
    // size is checked after it.
    ASSERT_GE(view.report.size(), 4u + 40u + 10u + 34u);
    EXPECT_EQ(view.report[0], std::string(60, '*'));
    EXPECT_EQ(view.report[1], std::string(18, ' ') + sj("ことば勘定帳"));
    EXPECT_EQ(view.report[2], "    1999/04/01  9:05");
    EXPECT_EQ(view.report[3], std::string(60, '*'));
    EXPECT_EQ(view.report[4], "");
    EXPECT_EQ(view.report[6], sj("ファイル名  ： ") + path);
    EXPECT_EQ(view.report[7], sj("サイズ      ： 4"));
    EXPECT_EQ(view.report[8], sj("行  数      ： 1"));
    EXPECT_EQ(view.report[9], std::string(60, '-'));
    // The four bytes A, tab, CR and LF all count as half-width: one letter and three control
    // characters. The single LF is also what makes the line count 1.
    EXPECT_EQ(view.report[11], CountedLine(sj("■半角"), 4));
    EXPECT_EQ(view.report.size(), 4u + 40u + 10u + 34u);

    // The summary starts at index 44, after the 4 heading lines and the file's 40.
    EXPECT_EQ(view.report[44 + 2], std::string(12, ' ') + sj("集計結果"));
    EXPECT_EQ(summaryValue("入力ファイル数    ： "), "1");
    EXPECT_EQ(summaryValue("処理ファイル数    ： "), "1");
    EXPECT_EQ(summaryValue("総行数            ： "), "1");

    EXPECT_EQ(view.progress, (std::vector<std::string>{"---  1 / 1 --- " + path, sj("・・・終了")}));
    EXPECT_EQ(view.filesTitle, sj("入力ファイル一覧  ") + "1 file");
    EXPECT_EQ(view.inputFiles, std::vector<std::string>{"good.txt"});
    EXPECT_EQ(view.status, sj("・・・調査終了"));
    // The table is rebuilt once, at the end of a run that got through and processed something.
    // Runs with no good file, with no file, cancelled or out of memory expect 0.
    EXPECT_EQ(view.tableRebuilds, 1);
    EXPECT_EQ(view.logSaves, 1);
    EXPECT_EQ(view.logPageShown, 0);
    EXPECT_EQ(view.pendingEventPasses, 1);
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(view.barVisible);
    EXPECT_FALSE(view.inBatch);
    EXPECT_EQ(view.progressMax, 1);
    EXPECT_EQ(view.progressPosition, 1);
}

TEST_F(SurveyRunTest, FailedFilesAreErrorFilesAndShowTheLogPage)
{
    // Three ways to fail: a file that cannot be opened, one with no bytes, and one whose control
    // bytes do not pass as text. None of them may leave anything in the totals or the used counts.
    survey.state().paths = {dir.path("missing.txt"), dir.write("empty.txt", ""),
                            dir.write("bin.txt", std::string("\x01\x02", 2))};
    survey.RunSurvey();
    EXPECT_EQ(summaryValue("エラーファイル数  ： "), "3");
    EXPECT_EQ(summaryValue("処理ファイル数    ： "), "0");
    EXPECT_EQ(summaryValue("合計サイズ        ： "), "0");
    EXPECT_EQ(view.tableRebuilds, 0);
    EXPECT_EQ(view.logSaves, 1);
    EXPECT_EQ(view.logPageShown, 1);
    EXPECT_EQ(survey.state().used, UsedCounts{});
    // Each failed file has its "---" line and its error line, and no "・・・終了".
    EXPECT_EQ(view.progress.size(), 6u);
    EXPECT_EQ(std::count(view.progress.begin(), view.progress.end(), sj("・・・終了")), 0);
}

TEST_F(SurveyRunTest, BrokenSequencesAloneShowTheLogPage)
{
    // 0x81 opens a two-byte character, but the file ends before the second byte. The file still
    // counts as processed, so the broken sequence alone has to bring up the log page.
    survey.state().paths = {dir.write("broken.txt", "a\x81")};
    survey.RunSurvey();
    EXPECT_EQ(view.logPageShown, 1);
    EXPECT_EQ(summaryValue("エラーファイル数  ： "), "0");
}

TEST_F(SurveyRunTest, TotalSizeCountsOnlyProcessedFiles)
{
    // The 5000 bytes of 0x02 are refused as not being text, so only the 1,234 of the first file
    // reach the total. That file has no LF, and its unfinished line is not counted, hence 0 lines.
    survey.state().paths = {dir.write("a.txt", std::string(1234, 'a')),
                            dir.write("b.txt", std::string(5000, '\x02'))};
    survey.RunSurvey();
    EXPECT_EQ(summaryValue("合計サイズ        ： "), "1,234");
    EXPECT_EQ(summaryValue("総行数            ： "), "0");
}

TEST_F(SurveyRunTest, TotalsAreTheSumOfTheFiles)
{
    survey.state().paths = {dir.write("a.txt", "a\r\nb\xB6\xDE\x82\xA0"),
                            dir.write("b.txt", "\x88\x9F\x81\x0A\n\n")};
    // The files hold 8 and 6 bytes, which gives the size of 14. The second has three 0x0A bytes,
    // but the first of them follows 0x81 and is taken with it as a broken pair: that makes 2
    // invalid bytes and leaves 2 line feeds, 3 with the one in the first file.
    survey.RunSurvey();
    const SurveyState& s = survey.state();
    EXPECT_EQ(s.totalHalf.lf, 3);
    EXPECT_EQ(s.totalHalf.lower, 2);
    EXPECT_EQ(s.totalHalf.voiced, 1);
    EXPECT_EQ(s.totalHalf.invalid, 2);
    EXPECT_EQ(s.totalFull.hiragana, 1);
    EXPECT_EQ(s.totalFull.kanji1, 1);
    EXPECT_EQ(s.totalSize, 14);
}

TEST_F(SurveyRunTest, UsedCountsByGroup)
{
    // Tab, space and ideographic space count in the total only.
    survey.state().paths = {dir.write("a.txt", "\t a!a\xB1\xB6\xDE\x81\x40\x81\x41\x88\x9F\x98\x9F\xE0\x40\xF0\x40\x82\x40")};
    survey.RunSurvey();
    // These are counts of different characters, not of occurrences: the letter a appears twice and
    // adds one. The five groups sum to 10 and the three blanks make 13. The last one comes from
    // the pair B6 DE, which adds two to the total but one to the kana.
    const UsedCounts& u = survey.state().used;
    EXPECT_EQ(u.ascii, 2);
    EXPECT_EQ(u.kana, 2);
    EXPECT_EQ(u.kanji1, 1);
    EXPECT_EQ(u.kanji2, 2);
    EXPECT_EQ(u.otherFull, 3);  // 0x8141, 0xF040, 0x8240
    EXPECT_EQ(u.totalCount, 14);
}

TEST_F(SurveyRunTest, SecondRunStartsFromZero)
{
    survey.state().paths = {dir.write("a.txt", "\tab\xB6\xDE")};
    survey.RunSurvey();
    // Copies, because the second run writes into the same view and state. If anything were carried
    // over, the catalogue counts below would be 2 instead of 1.
    const std::vector<std::string> firstReport = view.report;
    const UsedCounts firstUsed = survey.state().used;
    survey.RunSurvey();
    EXPECT_EQ(view.report, firstReport);
    EXPECT_EQ(survey.state().used, firstUsed);
    EXPECT_EQ(catalogue->EntryOf(9)->count, 1);
    EXPECT_EQ(catalogue->EntryOf(225)->count, 1);
}

TEST_F(SurveyRunTest, EmptyListWritesZeroSummary)
{
    survey.RunSurvey();
    EXPECT_EQ(view.filesTitle, sj("入力ファイル一覧  ") + "0 file");
    EXPECT_EQ(summaryValue("入力ファイル数    ： "), "0");
    // With no file there is no 40-line block; the heading and the whole summary are still written.
    EXPECT_EQ(view.report.size(), 4u + 10u + 34u);
    EXPECT_EQ(view.tableRebuilds, 0);
}

TEST_F(SurveyRunTest, InputListShowsFileNamesOnly)
{
    // A file that cannot be opened is listed and counted in its turn like the others, and its
    // folder is left off in the same way.
    survey.state().paths = {dir.write("x.txt", "x"), "/no/such/dir/y.txt"};
    survey.RunSurvey();
    EXPECT_EQ(view.inputFiles, (std::vector<std::string>{"x.txt", "y.txt"}));
    EXPECT_EQ(view.counterTexts, (std::vector<std::string>{"1 / 2", "2 / 2"}));
}

TEST(SurveyRunFailure, MemoryRunningOutEndsTheRunWithSummaryAndSavedLog)
{
    TempDir dir;
    RecordingView view;
    testing::FailingReadOpener opener(0, testing::ReadFault::Memory);
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256, opener);
    survey.state().paths = {dir.write("good.txt", "abc\n"), dir.write("fails.txt", "zzz"),
                            dir.write("later.txt", "later")};
    // The error reaches the caller only after the run has been wound up, so the log, the cursor
    // and the summary can be checked right after the throw.
    EXPECT_THROW(survey.RunSurvey(), SystemError);

    EXPECT_EQ(view.logSaves, 1);
    EXPECT_EQ(view.tableRebuilds, 0);
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(view.barVisible);
    EXPECT_FALSE(survey.running());
    // The summary holds the figures reached: one processed file, the third never read.
    const std::string processed = Utf8ToSjis("処理ファイル数    ： ") + "1";
    EXPECT_NE(std::find(view.report.begin(), view.report.end(), processed), view.report.end());
    // These are the letters of abc in the first file. A failing file that had been merged would
    // have raised this to 6 and given z a count.
    EXPECT_EQ(survey.state().totalHalf.lower, 3);
    EXPECT_EQ(catalogue->EntryOf('z')->count, 0);
    // The failing file's opening line is the last one: running out of memory ends the run, so
    // neither an error line nor a closing line follows it.
    EXPECT_EQ(view.progress.back(), "---  2 / 3 --- " + dir.path("fails.txt"));
}

// A view that cancels the run the first time the counter shows `at`, as a window's 中止 could at
// any time.
class CancellingView : public RecordingView {
public:
    explicit CancellingView(std::string at) : m_at(std::move(at)) {}
    // Set after construction, since the survey itself needs the view first. It must point to the
    // survey before a run starts, because the counter callback uses it without a check.
    Survey* survey = nullptr;

    void SetFileCounterText(const std::string& text) override
    {
        RecordingView::SetFileCounterText(text);
        // The next run over the same files shows the same counter text again; without m_done it
        // would be cancelled too.
        if (text == m_at && !m_done) {
            m_done = true;
            survey->cancel();
        }
    }

private:
    std::string m_at;
    bool m_done = false;
};

class SurveyCancelTest : public ::testing::TestWithParam<int> {};

TEST_P(SurveyCancelTest, EndsTheRunBeforeTheNextFileAndKeepsNothingOfIt)
{
    TempDir dir;
    CancellingView view("2 / 3");
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256);
    view.survey = &survey;
    survey.setJobs(GetParam());
    survey.setKeepRecord(true);
    survey.state().now = fixedTime;
    survey.state().paths = {dir.write("a.txt", "abc\n"), dir.write("b.txt", "def\n"), dir.write("c.txt", "xyz\n")};
    EXPECT_THROW(survey.RunSurvey(), RunCancelled);

    // The file under way when the cancel came is finished; the next is never taken.
    const std::string processed = Utf8ToSjis("処理ファイル数    ： ") + "2";
    EXPECT_NE(std::find(view.report.begin(), view.report.end(), processed), view.report.end());
    // With four jobs a worker may already have read the third file by now. Zero shows that counts
    // made ahead stay out of the catalogue until the run takes that file.
    EXPECT_EQ(catalogue->EntryOf('x')->count, 0);
    EXPECT_FALSE(survey.hasRecord());
    EXPECT_EQ(view.tableRebuilds, 0);
    // A cancelled run does not save the log, unlike one that ends on an error, where one save is
    // expected.
    EXPECT_EQ(view.logSaves, 0);
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(survey.running());

    // The cancel was this run's: the next one goes through.
    survey.RunSurvey();
    EXPECT_EQ(catalogue->EntryOf('x')->count, 1);
    EXPECT_TRUE(survey.hasRecord());

    // Taken, the record is the one record() gives, and the survey keeps none.
    const std::optional<SurveyRecord> copied = survey.record();
    // The order matters: takeRecord() empties the survey, so the copy for the comparison has to be
    // made before it.
    const std::optional<SurveyRecord> taken = survey.takeRecord();
    ASSERT_TRUE(copied && taken);
    EXPECT_EQ(*taken, *copied);
    EXPECT_EQ(taken->files.size(), 3U);
    EXPECT_FALSE(survey.hasRecord());
    EXPECT_FALSE(survey.takeRecord());
}

INSTANTIATE_TEST_SUITE_P(Jobs, SurveyCancelTest, ::testing::Values(1, 4));

// A view one of whose steps fails, as a log file on a full disk or a window torn down would.
class FailingStepView : public RecordingView {
public:
    explicit FailingStepView(std::string step) : m_step(std::move(step)) {}

    void EndReportUpdate() override
    {
        // The base class notes the call before the step throws. The tests can therefore still see
        // that a failing step was taken, as with logSaves.
        RecordingView::EndReportUpdate();
        failAt("EndReportUpdate");
    }
    void SetStatusText(const std::string& text) override
    {
        RecordingView::SetStatusText(text);
        failAt("SetStatusText");
    }
    void SaveProgressLog() override
    {
        RecordingView::SaveProgressLog();
        failAt("SaveProgressLog");
    }
    void SetBusyCursor(bool b) override
    {
        RecordingView::SetBusyCursor(b);
        // Throws only when the cursor is being restored. Failing on true as well would break the
        // run where it sets the cursor busy, not while it is winding up.
        if (!b) {
            failAt("SetBusyCursor");
        }
    }

    static std::string failure(const std::string& step) { return step + " failed"; }

private:
    void failAt(const char* step)
    {
        if (m_step == step) {
            throw SystemError(failure(step));
        }
    }

    std::string m_step;
};

struct CleanUpCase {
    const char* name;
    const char* failingStep;
    bool readFails;
};

class SurveyCleanUpTest : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(SurveyCleanUpTest, FirstFailureIsReportedAndTheRunIsWoundUp)
{
    // A clean-up step that fails while the run's failure (memory that ran out) is on its way must
    // neither end the program (an exception from a destructor during unwinding) nor replace it.
    const CleanUpCase& c = GetParam();
    TempDir dir;
    FailingStepView view(c.failingStep);
    testing::FailingReadOpener opener(0, testing::ReadFault::Memory);
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256, opener);
    survey.state().now = fixedTime;
    // The opener picks its victim by name, so the name decides whether memory runs out or the
    // clean-up step is the sole failure.
    survey.state().paths = {dir.write("good.txt", "abc\n"),
                            dir.write(c.readFails ? "fails.txt" : "fine.txt", "zzz")};
    std::string error;
    try {
        survey.RunSurvey();
    } catch (const SystemError& e) {
        error = e.what();
    }
    // When both go wrong, the read failure came first and its text must survive. Otherwise the
    // step's own error has to reach the caller and not be swallowed.
    EXPECT_EQ(error, c.readFails ? SystemErrorText(ENOMEM) : FailingStepView::failure(c.failingStep));
    // Every clean-up step was taken.
    EXPECT_EQ(view.logSaves, 1);
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(survey.running());
    // The summary's count of input files shows that the summary was written whichever step threw.
    const std::string inputFiles = Utf8ToSjis("入力ファイル数    ： ") + "2";
    EXPECT_NE(std::find(view.report.begin(), view.report.end(), inputFiles), view.report.end());
}

// The name of each case becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(
    Steps, SurveyCleanUpTest,
    ::testing::Values(CleanUpCase{"LogSaveAfterMemoryRanOut", "SaveProgressLog", true},
                      CleanUpCase{"ClosingStepAfterMemoryRanOut", "EndReportUpdate", true},
                      CleanUpCase{"LastClosingStepAfterMemoryRanOut", "SetStatusText", true},
                      CleanUpCase{"BusyCursorAfterMemoryRanOut", "SetBusyCursor", true},
                      CleanUpCase{"LogSaveAfterAGoodRun", "SaveProgressLog", false},
                      CleanUpCase{"ClosingStepAfterAGoodRun", "EndReportUpdate", false},
                      CleanUpCase{"BusyCursorAfterAGoodRun", "SetBusyCursor", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ThousandsText, GroupsDigitsInThrees)
{
    // The cases sit on both sides of each new comma, with 999 and 1000 as the first pair. The sign
    // must not count as a digit, and INT64_MIN has no positive counterpart in 64 bits, so plain
    // negation would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {123456789, "123,456,789"},
        {2147483647, "2,147,483,647"},
        {-5, "-5"},
        {-1000, "-1,000"},
        {-2147483648LL, "-2,147,483,648"},
        {3221225472LL, "3,221,225,472"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ThousandsText(value), text);
    }
}

TEST(SurveyReport, CountedLinesPadByBytes)
{
    // The label is padded to 22 bytes and the figure is set right in 13. Here the label takes 6
    // bytes and needs 16 spaces, and "1,234" takes 5 and needs 8.
    EXPECT_EQ(CountedLine(sj("■半角"), 1234), sj("■半角") + std::string(16, ' ') + std::string(8, ' ') + "1,234");
    EXPECT_EQ(CountedLine(sj("  コントロールコード"), 0),
              sj("  コントロールコード") + std::string(2 + 12, ' ') + "0");
    // Too long to fit: nothing is cut.
    EXPECT_EQ(CountedLine(std::string(23, 'x'), 12345678901234LL), std::string(23, 'x') + "12,345,678,901,234");
}

TEST(SurveyReport, TallyBlockLabelsAndFigures)
{
    // tab, cr and lf are parts of the 3 in control, not additions to it; summing them as well
    // would turn the half-width figure of 6 into 9.
    HalfWidthTally h{.control = 3, .tab = 1, .cr = 1, .lf = 1, .upper = 1, .kana = 2, .voiced = 1, .invalid = 2};
    FullWidthTally f{.space = 1, .kanji2 = 4};
    std::vector<std::string> lines;
    WriteTallyReport(h, f, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], CountedLine(sj("■半角"), 6));  // control + upper + kana; voiced and invalid left out
    EXPECT_EQ(lines[4], CountedLine(sj("    改行(LF)"), 1));
    EXPECT_EQ(lines[5], CountedLine(sj("    復帰(CR)"), 1));
    EXPECT_EQ(lines[9], CountedLine(sj("  英字"), 1));
    EXPECT_EQ(lines[13], CountedLine(sj("    濁音・半濁音"), 1));
    EXPECT_EQ(lines[15], CountedLine(sj("■全角"), 5));
    EXPECT_EQ(lines[17], CountedLine(sj("  スペース"), 1));
    EXPECT_EQ(lines[28], CountedLine(sj("  第二水準"), 4));
    EXPECT_EQ(lines[29], CountedLine(sj("  外字"), 0));
    EXPECT_EQ(lines[31], CountedLine(sj("■不正"), 2));
    EXPECT_EQ(lines[32], "");
    EXPECT_EQ(lines[33], "");
}

TEST(SurveyReport, OutsideShiftJisModeTheBlockCountsCharactersOutsideCp932)
{
    HalfWidthTally h{.upper = 1, .invalid = 3};
    std::vector<std::string> shiftJis;
    std::vector<std::string> lines;
    WriteTallyReport(h, {}, [&](const std::string& line) { shiftJis.push_back(line); });
    WriteTallyReport(h, {}, 1234, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[31], CountedLine(sj("■不正"), 3));
    // "■CP932外", 9 bytes, padded like the labels above it.
    EXPECT_EQ(lines[32], sj("■CP932外") + std::string(13, ' ') + std::string(8, ' ') + "1,234");
    // With the extra line removed, the rest must equal the block of the shorter overload, so the
    // count of outside characters is the one difference between the two.
    lines.erase(lines.begin() + 32);
    EXPECT_EQ(lines, shiftJis);
}

TEST(SurveyReport, OutsideShiftJisModeTheFileHeaderNamesTheEncoding)
{
    std::vector<std::string> lines;
    WriteFileReport("/x/a.txt", 10, HalfWidthTally{.lf = 2}, {}, InputEncoding::EucJp, 0,
                    [&](const std::string& line) { lines.push_back(line); });
    // Two more than the usual 40: the encoding line in the header and the count of outside
    // characters in the tally block. The header is then 7 lines long, which puts that count, at
    // index 32 of its block, at 39.
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[4], sj("行  数      ： 2"));
    EXPECT_EQ(lines[5], sj("文字コード  ： EUC-JP"));
    EXPECT_EQ(lines[6], std::string(60, '-'));
    EXPECT_EQ(lines[39], CountedLine(sj("■CP932外"), 0));

    std::vector<std::string> shiftJis;
    WriteFileReport("/x/a.txt", 10, HalfWidthTally{.lf = 2}, {}, [&](const std::string& line) { shiftJis.push_back(line); });
    EXPECT_EQ(shiftJis.size(), 40u);
    // Shift_JIS is in the list too: passing an encoding is what brings the line, whichever
    // encoding it is.
    for (const InputEncoding e : {InputEncoding::Sjis, InputEncoding::Utf8, InputEncoding::Utf16Le, InputEncoding::Utf16Be,
                                  InputEncoding::Iso2022Jp, InputEncoding::Ascii}) {
        lines.clear();
        WriteFileReport("a", 1, {}, {}, e, 0, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(lines[5], sj("文字コード  ： ") + std::string(EncodingName(e)));
    }
}

}  // namespace
}  // namespace kazoemi
