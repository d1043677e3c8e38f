// SPDX-License-Identifier: MIT
// Whatever lies on a desktop can be dropped on the window: folders, pipes, devices, empty and
// binary files, names that are not UTF-8, files that vanish or fail while being read. A survey run
// over such inputs must end, name each problem in the progress log, count what can be counted, and
// never present a failure as a success. The same goes for the files the program writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filescan.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "shell/appsettings.h"
#include "shell/progresslog.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::FailingReadOpener;
using testing::invalidLine;
using testing::readFile;
using testing::RecordingView;
using testing::TempDir;

std::string sj(const char* utf8) { return Utf8ToSjis(utf8); }

using testing::fixedTime;

const std::string& openError()
{
    static const std::string text = sj("エラー  ==> ファイルのオープンエラーです");
    return text;
}
const std::string& emptyError()
{
    static const std::string text = sj("エラー  ==> ファイルが空です");
    return text;
}
const std::string& notTextError()
{
    static const std::string text = sj("エラー  ==> テキストファイルではありません");
    return text;
}
const std::string& doneLine()
{
    static const std::string text = sj("・・・終了");
    return text;
}
// The summary's value after `label`, or "" when the line is missing.
std::string summaryValue(const std::vector<std::string>& report, const char* label)
{
    const std::string prefix = sj(label);
    for (const std::string& line : report) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return {};
}

// Lets writes grow a file only up to `bytes`; beyond, a write fails with EFBIG as on a full disk.
// Tests run as root, where permission bits stop nothing, so this is how a regular file refuses.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

// One input as it reaches the run, and what the progress log says about it.
struct BadInputCase {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the path to drop
    std::vector<std::string> lines;                  // the lines after the file's "---" line
    bool processed;
};

std::vector<BadInputCase> badInputs()
{
    return {
        {"MissingPath", [](const TempDir& d) { return d.path("no-such-file.txt"); }, {openError()}, false},
        {"Directory",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.path("folder.txt"));
             return d.path("folder.txt");
         },
         {openError()},
         false},
        // Opening a pipe with no writer must not wait for one.
        {"Fifo",
         [](const TempDir& d) {
             const std::string p = d.path("pipe.txt");
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         {openError()},
         false},
        // A device never ends; it must not be read.
        {"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, {openError()}, false},
        {"EmptyFile", [](const TempDir& d) { return d.write("empty.txt", ""); }, {emptyError()}, false},
        {"BinaryFile",
         [](const TempDir& d) { return d.write("a.out", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10)); },
         {notTextError()},
         false},
        {"NameNotUtf8",
         [](const TempDir& d) { return d.write("caf\xE9.txt", "abc\n"); },
         {doneLine()},
         true},
        // Every lead byte takes the next byte with it, a line feed too, so all are on line 1.
        {"OnlyBrokenSequences",
         [](const TempDir& d) { return d.write("broken.txt", "\x81\x0A\xE0\x09\x9F\x7F\x81\x0A\xFC"); },
         {invalidLine(1), invalidLine(1), invalidLine(1), invalidLine(1), doneLine()},
         true},
    };
}

class BadInputRunTest : public ::testing::Test {
protected:
    BadInputRunTest() : catalogue(std::make_unique<CharCatalogue>()), survey(*catalogue, view, 256)
    {
        survey.state().now = fixedTime;
    }

    TempDir dir;
    RecordingView view;
    std::unique_ptr<CharCatalogue> catalogue;
    Survey survey;
};

class BadInputTest : public BadInputRunTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, RunNamesTheProblemAndGoesOn)
{
    const BadInputCase& c = GetParam();
    const std::string path = c.make(dir);
    survey.state().paths = {path};
    survey.RunSurvey();

    std::vector<std::string> expected{"---  1 / 1 --- " + PathText(path)};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(view.progress, expected);
    EXPECT_EQ(survey.processedFiles(), c.processed ? 1 : 0);
    EXPECT_EQ(survey.errorFiles(), c.processed ? 0 : 1);
    EXPECT_EQ(view.tableRebuilds, c.processed ? 1 : 0);
    EXPECT_EQ(view.logSaves, 1);
    EXPECT_EQ(view.status, sj("・・・調査終了"));
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(view.barVisible);
    if (!c.processed) {
        EXPECT_EQ(survey.state().used, UsedCounts{});
        EXPECT_EQ(summaryValue(view.report, "合計サイズ        ： "), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, BadInputTest, ::testing::ValuesIn(badInputs()),
                         [](const auto& param) { return std::string(param.param.name); });

// A name that is not UTF-8 is still the file's name: it is opened by its bytes and shown with
// "?" where a byte does not decode.
TEST_F(BadInputRunTest, NameNotUtf8IsOpenedByItsBytesAndShownReadably)
{
    const std::string path = dir.write("caf\xE9.txt", "abc\n");
    survey.state().paths = {path};
    survey.RunSurvey();
    EXPECT_EQ(view.inputFiles, std::vector<std::string>{"caf?.txt"});
    EXPECT_EQ(view.progress.front(), "---  1 / 1 --- " + PathText(dir.path("")) + "caf?.txt");
    EXPECT_EQ(catalogue->EntryOf('a')->count, 1);
}

// Everything at once, as one drop: each bad input is an error file of its own, and the good file
// at the end is still counted, whether the files are read in turn or ahead on worker threads.
TEST(BadInputRun, OneDropOfEverythingReachesTheLastFile)
{
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        TempDir dir;
        RecordingView view;
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, 256);
        survey.setJobs(jobs);
        std::vector<std::string> paths;
        int failing = 0;
        for (const BadInputCase& c : badInputs()) {
            paths.push_back(c.make(dir));
            failing += c.processed ? 0 : 1;
        }
        paths.push_back(dir.write("good.txt", "good\n"));
        survey.state().paths = paths;
        survey.RunSurvey();

        const int total = static_cast<int>(paths.size());
        EXPECT_EQ(survey.errorFiles(), failing);
        EXPECT_EQ(survey.processedFiles(), total - failing);
        EXPECT_EQ(view.progress.back(), doneLine());
        EXPECT_EQ(view.progressPosition, total);
        EXPECT_EQ(view.logPageShown, 1);
        EXPECT_EQ(catalogue->EntryOf('g')->count, 1);
    }
}

// Removes a file the first time the run lets the event loop in, as a user deleting it from the
// desktop while the run is busy with the file before it would.
class DeletingView : public RecordingView {
public:
    std::string doomed;
    void ProcessPendingEvents() override
    {
        RecordingView::ProcessPendingEvents();
        if (!doomed.empty()) {
            std::remove(doomed.c_str());
            doomed.clear();
        }
    }
};

TEST(BadInputRun, FileThatVanishesBeforeItsTurnIsAnOpenError)
{
    TempDir dir;
    DeletingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256);
    const std::string first = dir.write("first.txt", "one\n");
    const std::string second = dir.write("second.txt", "two\n");
    view.doomed = second;
    survey.state().paths = {first, second};
    survey.RunSurvey();

    EXPECT_EQ(view.progress, (std::vector<std::string>{"---  1 / 2 --- " + first, doneLine(),
                                                       "---  2 / 2 --- " + second, openError()}));
    EXPECT_EQ(survey.processedFiles(), 1);
    EXPECT_EQ(survey.errorFiles(), 1);
    EXPECT_EQ(view.tableRebuilds, 1);
}

// A file that opens but cannot be read, whether at once or after some chunks, is an error file:
// the log says it could not be opened, the view hears why, nothing of it is counted, and the run
// goes on to the next file. Read ahead on worker threads, all the same.
TEST(BadInputRun, ReadFailureFailsThatFileAndTheRunGoesOn)
{
    for (const auto& [goodBytes, jobs] : {std::pair<std::size_t, int>{0, 1}, {700, 1}, {0, 3}, {700, 3}}) {
        SCOPED_TRACE(::testing::Message() << goodBytes << " good bytes, " << jobs << " jobs");
        TempDir dir;
        RecordingView view;
        FailingReadOpener opener(goodBytes);
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, 256, opener);
        survey.setJobs(jobs);
        const std::string good = dir.write("good.txt", "ab\n");
        const std::string failing = dir.write("fails.txt", std::string(1000, 'z'));
        const std::string after = dir.write("after.txt", "q");
        survey.state().paths = {good, failing, after};

        survey.RunSurvey();
        EXPECT_EQ(view.progress, (std::vector<std::string>{"---  1 / 3 --- " + good, doneLine(),
                                                           "---  2 / 3 --- " + failing, openError(),
                                                           "---  3 / 3 --- " + after, doneLine()}));
        EXPECT_EQ(view.fileErrors, std::vector<std::string>{failing + ": " + SystemErrorText(EIO)});
        EXPECT_EQ(survey.processedFiles(), 2);
        EXPECT_EQ(survey.errorFiles(), 1);
        EXPECT_EQ(summaryValue(view.report, "合計サイズ        ： "), "4");
        EXPECT_EQ(view.tableRebuilds, 1);
        EXPECT_EQ(catalogue->EntryOf('z')->count, 0);
        EXPECT_EQ(catalogue->EntryOf('q')->count, 1);
    }
}

// Memory running out ends the run: the error travels on with the system's text, the summary holds
// the figures reached, the log is still saved, the table is not rebuilt, and nothing of the
// failing file is counted, whether it failed at once or after some chunks. Read ahead on worker
// threads, the failure comes in the file's turn and the file read ahead after it counts nothing
// either.
TEST(BadInputRun, MemoryRunningOutEndsTheRunAndIsNoSuccess)
{
    for (const auto& [goodBytes, jobs] : {std::pair<std::size_t, int>{0, 1}, {700, 1}, {0, 3}, {700, 3}}) {
        SCOPED_TRACE(::testing::Message() << goodBytes << " good bytes, " << jobs << " jobs");
        TempDir dir;
        RecordingView view;
        FailingReadOpener opener(goodBytes, testing::ReadFault::Memory);
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, 256, opener);
        survey.setJobs(jobs);
        const std::string good = dir.write("good.txt", "ab\n");
        const std::string failing = dir.write("fails.txt", std::string(1000, 'z'));
        const std::string never = dir.write("never.txt", "q");
        survey.state().paths = {good, failing, never};

        try {
            survey.RunSurvey();
            ADD_FAILURE() << "memory running out was reported as a finished run";
        } catch (const SystemError& e) {
            EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOMEM));
        }
        EXPECT_EQ(view.progress, (std::vector<std::string>{"---  1 / 3 --- " + good, doneLine(),
                                                           "---  2 / 3 --- " + failing}));
        EXPECT_EQ(summaryValue(view.report, "処理ファイル数    ： "), "1");
        EXPECT_EQ(summaryValue(view.report, "合計サイズ        ： "), "3");
        EXPECT_EQ(view.logSaves, 1);
        EXPECT_EQ(view.tableRebuilds, 0);
        EXPECT_EQ(view.status, sj("・・・調査終了"));
        EXPECT_FALSE(view.busy);
        EXPECT_FALSE(survey.running());
        EXPECT_EQ(catalogue->EntryOf('z')->count, 0);
        EXPECT_EQ(catalogue->EntryOf('q')->count, 0);
        EXPECT_EQ(catalogue->EntryOf('a')->count, 1);
    }
}

// The log file collects one block per run; a block that cannot be written whole (a full disk)
// is an error with the system's text and leaves the earlier blocks byte for byte.
TEST(BadOutput, LogFileFailureKeepsEarlierBlocks)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.log");
    WriteProgressLog(path, {"---  1 / 1 --- a.txt", doneLine()}, fixedTime());
    const std::string before = readFile(path);
    {
        FileSizeLimit limit(before.size() + 10);
        try {
            WriteProgressLog(path, std::vector<std::string>(20, "---  1 / 1 --- b.txt"), fixedTime());
            ADD_FAILURE() << "a log block cut short was reported as written";
        } catch (const SystemError& e) {
            EXPECT_EQ(std::string(e.what()), SystemErrorText(EFBIG));
        }
    }
    EXPECT_EQ(readFile(path).substr(0, before.size()), before);
}

// Places the log and settings files cannot go: each is an error, and nothing is created.
TEST(BadOutput, UnwritablePlacesAreErrors)
{
    TempDir dir;
    const std::string plain = dir.write("plain", "x");
    std::filesystem::create_directory(dir.path("folder"));
    for (const std::string& path : {std::string("/dev/full"), plain + "/kazoemi.log", dir.path("folder")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(WriteProgressLog(path, {"a"}, fixedTime()), SystemError);
        EXPECT_THROW(WriteSettings(path, AppSettings{}), SystemError);
    }
    EXPECT_EQ(readFile(plain), "x");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("folder")));
}

// A settings save that fails part-way leaves a settings file that reads as a whole one, with
// none of what the program does not own lost.
TEST(BadOutput, SettingsFailureKeepsTheFileWhole)
{
    TempDir dir;
    const std::string path = dir.write("kazoemi.ini", "; kept\r\n[Mine]\r\nA=1\r\n[Opt]\r\nTop=5\r\n");
    AppSettings s;
    s.Top = 77;
    {
        FileSizeLimit limit(120);
        EXPECT_THROW(WriteSettings(path, s), SystemError);
    }
    const std::string after = readFile(path);
    EXPECT_NE(after.find("; kept\r\n[Mine]\r\nA=1\r\n"), std::string::npos);
    EXPECT_EQ(ReadSettings(path).Top, 77);
}

// The run saves its log also when the run itself failed; when that save fails too, the run's own
// failure must not turn into a success, and the view sees the save attempted once.
class FailingLogView : public RecordingView {
public:
    void SaveProgressLog() override
    {
        RecordingView::SaveProgressLog();
        WriteProgressLog("/dev/full", progress, fixedTime());
    }
};

TEST(BadOutput, LogFileFailureAfterAGoodRunIsStillAnError)
{
    TempDir dir;
    FailingLogView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256);
    survey.state().paths = {dir.write("a.txt", "a")};
    EXPECT_THROW(survey.RunSurvey(), SystemError);
    EXPECT_EQ(view.logSaves, 1);
    EXPECT_EQ(view.tableRebuilds, 1);  // the table was complete before the log step
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(survey.running());
}

}  // namespace
}  // namespace kazoemi
