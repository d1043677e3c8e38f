// SPDX-License-Identifier: MIT
// Surveys with several jobs: files read and counted ahead on worker threads must give the run of
// one job, line for line and count for count, whatever the files and however the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/filescan.h"
#include "engine/readahead.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "structuredtext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::fixedTime;
using testing::RecordingView;
using testing::structuredText;
using testing::TempDir;
using testing::usedEntries;

// Everything a run leaves behind that the window or the CLI shows.
struct RunOutcome {
    std::vector<std::string> report;
    std::vector<std::string> progress;
    std::vector<std::string> counterTexts;
    std::vector<std::string> fileErrors;  // "path: reason", as the view heard them
    int pendingEventPasses = 0;
    int progressPosition = 0;
    std::map<unsigned, std::int64_t> entries;
    UsedCounts used;
    HalfWidthTally totalHalf;
    FullWidthTally totalFull;
    std::int64_t totalSize = 0;
    bool failed = false;
    std::string error;  // the SystemError's text when the run failed

    bool operator==(const RunOutcome&) const = default;
};

RunOutcome runSurvey(const std::vector<std::string>& paths, int jobs, std::size_t chunk,
                     FileOpener& opener = DefaultFileOpener())
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, chunk, opener);
    survey.setJobs(jobs);
    survey.state().paths = paths;
    survey.state().now = fixedTime;
    RunOutcome r;
    try {
        survey.RunSurvey();
    } catch (const SystemError& e) {
        r.failed = true;
        r.error = e.what();
    }
    r.report = view.report;
    r.progress = view.progress;
    r.counterTexts = view.counterTexts;
    r.fileErrors = view.fileErrors;
    r.pendingEventPasses = view.pendingEventPasses;
    r.progressPosition = view.progressPosition;
    r.entries = usedEntries(*catalogue);
    r.used = survey.state().used;
    r.totalHalf = survey.state().totalHalf;
    r.totalFull = survey.state().totalFull;
    r.totalSize = survey.state().totalSize;
    return r;
}

// Files of every outcome and size: big ones over several chunks, tiny ones, broken sequences,
// empty, missing, not text, a folder.
std::vector<std::string> mixedFiles(const TempDir& dir, int count)
{
    std::mt19937 rng(77);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string("f").append(std::to_string(i)).append(".txt");
        switch (i % 9) {
        case 0:
            paths.push_back(dir.write(name, ""));
            break;
        case 1:
            paths.push_back(dir.path(std::string("missing").append(std::to_string(i))));
            break;
        case 2:
            paths.push_back(dir.write(name, std::string("\x7F" "ELF\x02\x01", 6)));
            break;
        case 3:
            paths.push_back(dir.path(""));
            break;
        default: {
            // A line of text first, so that the file passes the text check.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, i % 2 == 0 ? 200 : 40000)(rng);
            std::string text = "text line\n";
            text += structuredText(rng, size);
            paths.push_back(dir.write(name, text));
            break;
        }
        }
    }
    return paths;
}

TEST(SurveyJobs, ManyJobsGiveTheRunOfOneJob)
{
    TempDir dir;
    const std::vector<std::string> paths = mixedFiles(dir, 40);
    const RunOutcome one = runSurvey(paths, 1, 4096);
    ASSERT_FALSE(one.failed);
    ASSERT_GT(one.totalHalf.invalid, 0);
    for (int jobs = 2; jobs <= 32; ++jobs) {
        EXPECT_EQ(runSurvey(paths, jobs, 4096), one) << jobs << " jobs";
    }
    // One file, and no file at all, with several jobs.
    EXPECT_EQ(runSurvey({paths[5]}, 4, 4096), runSurvey({paths[5]}, 1, 4096));
    EXPECT_EQ(runSurvey({}, 4, 4096), runSurvey({}, 1, 4096));
    // Far more jobs than files.
    EXPECT_EQ(runSurvey({paths[4], paths[5]}, 1024, 4096), runSurvey({paths[4], paths[5]}, 1, 4096));
}

// Opens files normally, except that a file whose name holds "fails" gives `goodBytes` bytes and
// then fails as a failing disk does. Records every path it opens; callable from any thread.
class RecordingOpener : public FileOpener {
public:
    explicit RecordingOpener(std::size_t goodBytes = 0) : m_goodBytes(goodBytes) {}

    OpenResult open(const std::string& path) override
    {
        {
            const std::lock_guard lock(m_mutex);
            opened.push_back(path);
            threads.insert(std::this_thread::get_id());
        }
        OpenResult real = DefaultFileOpener().open(path);
        if (real.source && path.find("fails") != std::string::npos) {
            real.source = std::make_unique<testing::FailingSource>(std::move(real.source), m_goodBytes);
        }
        return real;
    }

    std::mutex m_mutex;
    std::vector<std::string> opened;
    std::set<std::thread::id> threads;

private:
    std::size_t m_goodBytes;
};

TEST(SurveyJobs, ReadFailureFailsThatFileAsWithOneJob)
{
    // The failing file's broken-sequence lines up to the failure are logged, then the open-error
    // line; nothing of it is counted, whether it fails at once or after some chunks, and the files
    // after it are surveyed.
    TempDir dir;
    std::vector<std::string> paths = mixedFiles(dir, 12);
    std::string failing = "text\n";
    failing.append(3000, 'z');
    failing += "\x81\x0A";
    failing.append(3000, 'y');
    paths.insert(paths.begin() + 6, dir.write("fails.txt", failing));
    for (const std::size_t goodBytes : {std::size_t{0}, std::size_t{2000}, std::size_t{5000}}) {
        RecordingOpener sequential(goodBytes);
        const RunOutcome one = runSurvey(paths, 1, 1024, sequential);
        ASSERT_FALSE(one.failed);
        EXPECT_NE(std::find(one.fileErrors.begin(), one.fileErrors.end(), paths[6] + ": " + SystemErrorText(EIO)),
                  one.fileErrors.end());
        EXPECT_EQ(one.progressPosition, static_cast<int>(paths.size())) << "every file was surveyed";
        RecordingOpener parallel(goodBytes);
        EXPECT_EQ(runSurvey(paths, 3, 1024, parallel), one) << goodBytes;
    }
}

TEST(SurveyJobs, MemoryRunningOutEndsTheRunAtThatFileWhateverTheJobs)
{
    // Half way through a file, whether on the run's thread or on a worker: the run ends at that
    // file with the system's text for ENOMEM.
    TempDir dir;
    std::vector<std::string> paths = mixedFiles(dir, 12);
    std::string failing = "text\n";
    failing.append(3000, 'z');
    paths.insert(paths.begin() + 6, dir.write("fails.txt", failing));
    testing::FailingReadOpener first(2000, testing::ReadFault::Memory);
    const RunOutcome expected = runSurvey(paths, 1, 1024, first);
    ASSERT_TRUE(expected.failed);
    EXPECT_EQ(expected.error, SystemErrorText(ENOMEM));
    for (const int jobs : {1, 2, 3, 5, 8, 16, 32}) {
        testing::FailingReadOpener memory(2000, testing::ReadFault::Memory);
        EXPECT_EQ(runSurvey(paths, jobs, 1024, memory), expected) << jobs << " jobs";
    }
}

TEST(SurveyJobs, FilesAreReadAtMostSixteenPerJobAhead)
{
    // No file is opened before the run's turn has come to the file 16 * jobs - 1 places before it,
    // which the run announces with its progress line; the view counts those lines. That bounds
    // the counts and log lines held at any time.
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(dir.write(std::string("n").append(std::to_string(i)).append(".txt"), std::string(5000, 'a')));
    }
    class CountingView : public RecordingView {
    public:
        std::atomic<int> announced{0};
        void ProcessPendingEvents() override
        {
            RecordingView::ProcessPendingEvents();
            ++announced;
        }
    };
    class WindowOpener : public FileOpener {
    public:
        WindowOpener(const std::vector<std::string>& paths, const std::atomic<int>& announced, int jobs)
            : m_paths(paths), m_announced(announced), m_jobs(jobs)
        {
        }
        OpenResult open(const std::string& path) override
        {
            const auto index = static_cast<int>(std::find(m_paths.begin(), m_paths.end(), path) - m_paths.begin());
            const int taking = std::max(m_announced.load() - 1, 0);
            if (index > taking + 16 * m_jobs - 1) {
                ++tooEarly;
            }
            return DefaultFileOpener().open(path);
        }
        std::atomic<int> tooEarly{0};

    private:
        const std::vector<std::string>& m_paths;
        const std::atomic<int>& m_announced;
        int m_jobs;
    };
    for (const int jobs : {2, 4}) {
        CountingView view;
        WindowOpener opener(paths, view.announced, jobs);
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, 1024, opener);
        survey.setJobs(jobs);
        survey.state().paths = paths;
        survey.RunSurvey();
        EXPECT_EQ(survey.processedFiles(), 200);
        EXPECT_EQ(opener.tooEarly.load(), 0) << jobs;
    }
}

TEST(SurveyJobs, OneJobUnlessToldOtherwise)
{
    // The window relies on it: its files are opened in their turn, on its own thread.
    TempDir dir;
    RecordingView view;
    RecordingOpener opener;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 1024, opener);
    EXPECT_EQ(survey.jobs(), 1);
    survey.state().paths = {dir.write("a.txt", "a"), dir.write("b.txt", "b"), dir.write("c.txt", "c")};
    survey.RunSurvey();
    EXPECT_EQ(opener.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    survey.setJobs(0);
    EXPECT_EQ(survey.jobs(), 1);
}

// ---- The read-ahead on its own -----------------------------------------------------------------

struct WorkerCase {
    const char* name;
    int jobs;
    std::size_t files;
    std::size_t workers;  // started besides the run's own thread
};

class ReadAheadWorkersTest : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(ReadAheadWorkersTest, NoMoreThreadsThanFiles)
{
    // Each worker holds a scanner (a counter, a read buffer, a sheet of counts): one without a
    // file to read would hold it for nothing.
    const WorkerCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.files; ++i) {
        paths.push_back(dir.write(std::string("f").append(std::to_string(i)), std::string(i + 1, 'a')));
    }
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner own(*catalogue, 1024);
    std::size_t made = 0;
    {
        ReadAhead ahead(paths, c.jobs, own, [&] {
            ++made;
            return std::make_unique<FileScanner>(*catalogue, 1024);
        });
        EXPECT_EQ(ahead.workers(), c.workers);
        for (std::size_t i = 0; i < c.files; ++i) {
            const ScannedFile& file = ahead.Take(i);
            EXPECT_EQ(file.result.outcome, FileOutcome::Processed) << i;
            EXPECT_EQ(file.result.size, static_cast<std::int64_t>(i + 1)) << i;
        }
    }
    EXPECT_EQ(made, c.workers);
}

INSTANTIATE_TEST_SUITE_P(JobsAndFiles, ReadAheadWorkersTest,
                         ::testing::Values(WorkerCase{"FarMoreJobsThanFiles", 1024, 2, 1},
                                           WorkerCase{"AsManyJobsAsFiles", 3, 3, 2},
                                           WorkerCase{"MoreFilesThanJobs", 3, 40, 2},
                                           WorkerCase{"OneFile", 8, 1, 0},
                                           WorkerCase{"NoFile", 4, 0, 0},
                                           WorkerCase{"OneJob", 1, 5, 0},
                                           // Beyond twice the cores (UsefulJobs), whatever the files.
                                           WorkerCase{"FarMoreJobsThanCores", 1 << 20, 5000,
                                                      2 * std::max(1u, std::thread::hardware_concurrency()) - 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ReadAhead, NoMemoryForAWorkerIsTheSystemsOutOfMemoryError)
{
    // Thrown to the run, which ends as on a failed read, rather than ending the program.
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(dir.write(std::string("f").append(std::to_string(i)), "text"));
    }
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner own(*catalogue, 1024);
    int made = 0;
    const ScannerMaker failSecond = [&]() -> std::unique_ptr<FileScanner> {
        if (++made == 2) {
            throw std::bad_alloc();
        }
        return std::make_unique<FileScanner>(*catalogue, 1024);
    };
    try {
        ReadAhead ahead(paths, 4, own, failSecond);
        ADD_FAILURE() << "no error";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOMEM));
    }
    EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace kazoemi
