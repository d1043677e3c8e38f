// SPDX-License-Identifier: MIT
// Honest reads: a file that changes while it is read, a /proc file that refuses a large read, and
// a process short of descriptors with many jobs.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/filescan.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::ChangingOpener;
using testing::FileChange;
using testing::RecordingView;
using testing::TempDir;
using testing::usedEntries;

// What a run shows of its files.
struct RunSeen {
    std::vector<std::string> progress;
    std::vector<std::string> fileErrors;
    std::map<unsigned, std::int64_t> entries;
    int processed = 0;
    int errors = 0;
    std::int64_t totalSize = 0;

    bool operator==(const RunSeen&) const = default;
};

RunSeen run(const std::vector<std::string>& paths, int jobs, std::size_t chunk, FileOpener& opener)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, chunk, opener);
    survey.setJobs(jobs);
    survey.state().paths = paths;
    survey.state().now = testing::fixedTime;
    survey.RunSurvey();
    return {view.progress, view.fileErrors, usedEntries(*catalogue), survey.processedFiles(), survey.errorFiles(),
            survey.state().totalSize};
}

// Sets the file's modification time well in the past, so that any write to it now changes it
// however coarse the file system's clock.
void backdate(const std::string& path)
{
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), old), 0);
}

const std::string& openError()
{
    static const std::string text = Utf8ToSjis("エラー  ==> ファイルのオープンエラーです");
    return text;
}

struct ChangeCase {
    const char* name;
    FileChange change;
};
const ChangeCase kChanges[] = {
    {"truncated", FileChange::Truncate},
    {"grown", FileChange::Grow},
    {"rewritten in place, same size", FileChange::Rewrite},
};

// A file changed on disk after its first chunk was read is an error file, whatever the number of
// jobs: the log says it could not be opened, the view hears that it changed, nothing of it is
// counted, and the files around it are surveyed as ever.
TEST(ChangedWhileRead, IsAnErrorFileInEveryNumberOfJobs)
{
    constexpr std::size_t kChunk = 1024;
    for (const ChangeCase& c : kChanges) {
        for (const int jobs : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(jobs) + " jobs");
            TempDir dir;
            const std::string before = dir.write("before.txt", "ab\n");
            std::string text;
            for (int line = 0; line < 400; ++line) {
                text += "zzzzzzzzz\n";
            }
            const std::string changing = dir.write("changes.txt", text);
            backdate(changing);
            const std::string after = dir.write("after.txt", "q\n");
            ChangingOpener opener(kChunk + 1, c.change);
            const RunSeen seen = run({before, changing, after}, jobs, kChunk, opener);

            EXPECT_EQ(seen.progress, (std::vector<std::string>{"---  1 / 3 --- " + before, Utf8ToSjis("・・・終了"),
                                                               "---  2 / 3 --- " + changing, openError(),
                                                               "---  3 / 3 --- " + after, Utf8ToSjis("・・・終了")}));
            EXPECT_EQ(seen.fileErrors, std::vector<std::string>{changing + ": " + ChangedWhileReadText()});
            EXPECT_EQ(seen.processed, 2);
            EXPECT_EQ(seen.errors, 1);
            EXPECT_EQ(seen.totalSize, 5);
            EXPECT_EQ(seen.entries.count('z'), 0u) << "nothing of the changed file is counted";
        }
    }
}

// The same for a large file counted in parts on several threads: whichever part meets the change,
// the file is an error file, as in one pass.
TEST(ChangedWhileRead, IsAnErrorFileWhenReadInParts)
{
    constexpr std::size_t kChunk = 2048;
    std::string text;
    while (text.size() < kChunk * 9) {
        text += "\x82\xA0\x82\xA2 line of text\n";
    }
    for (const ChangeCase& c : kChanges) {
        for (const std::size_t afterBytes : {kChunk + 1, kChunk * 5, kChunk * 8}) {
            SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(afterBytes) + " bytes");
            TempDir dir;
            const std::string path = dir.write("changes.txt", text);
            backdate(path);
            ChangingOpener opener(afterBytes, c.change);
            const auto catalogue = std::make_unique<CharCatalogue>();
            FileScanner scanner(*catalogue, kChunk, opener);
            scanner.SetJobs(4, 1);
            HalfWidthTally half;
            FullWidthTally full;
            std::vector<std::string> log;
            const ScanResult result =
                scanner.ScanFile(path, half, full, [&](const std::string& line) { log.push_back(line); });
            EXPECT_GT(opener.readers(), 1) << "the file was read in parts";
            EXPECT_EQ(result.outcome, FileOutcome::OpenFailed);
            EXPECT_EQ(result.reason, ChangedWhileReadText());
            EXPECT_EQ(log, std::vector<std::string>{openError()});
            EXPECT_EQ(half, HalfWidthTally{});
            EXPECT_TRUE(usedEntries(*catalogue).empty());
        }
    }
}

// A file that stays as it was is read as ever, however it is read: the check after the read
// finds nothing to say.
TEST(ChangedWhileRead, AnUnchangedFileIsProcessed)
{
    TempDir dir;
    std::string text;
    while (text.size() < 2048 * 9) {
        text += "abc\n";
    }
    const std::string path = dir.write("same.txt", text);
    for (const int jobs : {1, 4}) {
        const auto catalogue = std::make_unique<CharCatalogue>();
        FileScanner scanner(*catalogue, 2048);
        scanner.SetJobs(jobs, 1);
        HalfWidthTally half;
        FullWidthTally full;
        const ScanResult result = scanner.ScanFile(path, half, full, [](const std::string&) {});
        EXPECT_EQ(result.outcome, FileOutcome::Processed) << jobs;
        EXPECT_EQ(result.size, static_cast<std::int64_t>(text.size())) << jobs;
        EXPECT_TRUE(result.reason.empty()) << jobs;
    }
}

// A /proc file says its size is 0 and refuses a read of a whole chunk (4 MiB) with ENOMEM, but
// gives its bytes to smaller reads, as cat reads it: the file is processed, with those bytes.
TEST(ProcFile, RefusingALargeReadIsReadInSmallerPiecesAndAFailingOneFailsItself)
{
    const std::string path = "/proc/sys/kernel/hostname";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        GTEST_SKIP() << path << " is not there";
    }
    char bytes[512];
    const std::size_t expected = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);

    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue);  // the default 4 MiB chunk
    HalfWidthTally half;
    FullWidthTally full;
    const ScanResult result = scanner.ScanFile(path, half, full, [](const std::string&) {});
    EXPECT_EQ(result.outcome, FileOutcome::Processed) << result.reason;
    EXPECT_EQ(result.size, static_cast<std::int64_t>(expected));
    EXPECT_EQ(half.lf, 1);

    // In a run, beside a file whose every read fails (/proc/self/mem: EIO at offset 0) and a good
    // one: the run goes on, only the failing file is an error file, and its reason is told.
    TempDir dir;
    const std::string good = dir.write("good.txt", "ab\n");
    const RunSeen seen = run({path, "/proc/self/mem", good}, 1, kDefaultChunkSize, DefaultFileOpener());
    EXPECT_EQ(seen.processed, 2);
    EXPECT_EQ(seen.errors, 1);
    EXPECT_EQ(seen.fileErrors, std::vector<std::string>{"/proc/self/mem: " + SystemErrorText(EIO)});
    EXPECT_EQ(seen.totalSize, static_cast<std::int64_t>(expected) + 3);
}

// Why an open failed reaches the view with the system's text; a FIFO or a device, which opens
// but is no file to read, is said to be no regular file.
TEST(OpenFailure, TheViewHearsTheReason)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = dir.path("loop");
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    const std::string longName = dir.path(std::string(300, 'n'));
    const std::string missing = dir.path("missing.txt");
    const std::string folder = dir.path("");
    const std::string good = dir.write("good.txt", "a\n");
    const RunSeen seen = run({missing, folder, fifo, "/dev/zero", loop, longName, good}, 1, 4096, DefaultFileOpener());
    EXPECT_EQ(seen.fileErrors, (std::vector<std::string>{
                                   missing + ": " + SystemErrorText(ENOENT),
                                   folder + ": " + SystemErrorText(EISDIR),
                                   fifo + ": " + NotRegularFileText(),
                                   "/dev/zero: " + NotRegularFileText(),
                                   loop + ": " + SystemErrorText(ELOOP),
                                   longName + ": " + SystemErrorText(ENAMETOOLONG),
                               }));
    EXPECT_EQ(seen.errors, 6);
    EXPECT_EQ(seen.processed, 1);
}

std::size_t openDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// Short of descriptors: with only a few more than the process holds already and many jobs, every
// readable file is read (the opens wait for each other's files to close), and the run is the run of
// one job with the usual limit. Run in a child process, whose limit goes with it.
TEST(FewDescriptors, ManyJobsGiveTheRunOfOneJob)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        std::string text = "line " + std::to_string(i) + " \x82\xA0";
        text.append(static_cast<std::size_t>(i * 37 % 5000), i % 2 == 0 ? 'a' : '\n');
        paths.push_back(dir.write("f" + std::to_string(i) + ".txt", text));
    }
    paths.push_back(dir.path("missing.txt"));
    const RunSeen one = run(paths, 1, 1024, DefaultFileOpener());
    ASSERT_EQ(one.errors, 1);

    for (const int jobs : {8, 32}) {
        const pid_t child = fork();
        if (child == 0) {
            // The sanitizers' runtime checks a type the first time it meets it (std::thread's state
            // as a worker ends) with descriptors of its own, and takes the program down when it has
            // none: a first run under the usual limit makes those checks, so that the low limit
            // weighs only the program's own need.
            const std::vector<std::string> few(paths.begin(), paths.begin() + 20);
            (void)run(few, jobs, 1024, DefaultFileOpener());
            const rlim_t limit = openDescriptors() + 4;
            const rlimit low{limit, limit};
            setrlimit(RLIMIT_NOFILE, &low);
            const RunSeen many = run(paths, jobs, 1024, DefaultFileOpener());
            _exit(many == one ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << jobs << " jobs: another run than with one job";
    }
}

// Jobs beyond twice the cores start no more threads, and hold no more buffers, than that.
TEST(UsefulJobsTest, NoMoreThanTwiceTheCores)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(UsefulJobs(0), 1);
    EXPECT_EQ(UsefulJobs(1), 1);
    EXPECT_EQ(UsefulJobs(2 * cores), 2 * cores);
    EXPECT_EQ(UsefulJobs(1024 * cores), 2 * cores);
    const auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue);
    scanner.SetJobs(1 << 20);
    EXPECT_EQ(scanner.jobs(), 2 * cores);
}

}  // namespace
}  // namespace kazoemi
