// SPDX-License-Identifier: MIT
// The command line's streaming view: each file's lines leave as soon as the file is done, and the
// bytes are those of a run that gathers everything and writes it at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/surveyrun.h"
#include "failingopener.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "streamingview.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::TempDir;

// A reference run that keeps every line and writes nothing until the end.
struct GatheredRun {
    LineKeepingView view;
    bool failed = false;
};

void gather(GatheredRun& run, const std::vector<std::string>& paths, FileOpener& opener)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, run.view, 256, opener);
    survey.state().now = testing::fixedTime;
    survey.state().paths = paths;
    try {
        survey.RunSurvey();
    } catch (const SystemError&) {
        run.failed = true;
    }
}

// Runs `paths` through `view`; true when a read failure ended the run.
bool stream(StreamingView& view, const std::vector<std::string>& paths, int jobs, FileOpener& opener)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view, 256, opener);
    survey.setJobs(jobs);
    survey.state().now = testing::fixedTime;
    survey.state().paths = paths;
    try {
        survey.RunSurvey();
    } catch (const SystemError&) {
        view.flush();
        return true;
    }
    return false;
}

std::vector<std::string> head(const std::vector<std::string>& lines, std::size_t n)
{
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Notes, each time the run moves on to a file, what the outputs have been given so far.
class SnapshotView : public StreamingView {
public:
    SnapshotView(StringOutput& report, StringOutput& progress)
        : StreamingView(&report, Encoding::Sjis, {&progress}), m_report(report), m_progress(progress)
    {
    }
    void ProcessPendingEvents() override
    {
        StreamingView::ProcessPendingEvents();
        reportSeen.push_back(m_report.text);
        progressSeen.push_back(m_progress.text);
    }
    std::vector<std::string> reportSeen;
    std::vector<std::string> progressSeen;

private:
    const StringOutput& m_report;
    const StringOutput& m_progress;
};

// A run whose seventh file fails to read: by the time the run reads a file, every earlier file's
// report and the progress lines up to the file's own "---" line have been written, whatever the
// number of jobs; after the failure the summary follows, and the output is what a run that
// gathers everything would have written.
TEST(StreamingView, EarlierFilesAreWrittenBeforeALaterFileFails)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir.write("good" + std::to_string(i) + ".txt",
                                  std::string(static_cast<std::size_t>(i + 1), 'a') + "\x82\xA0\n\x81\n"));
    }
    paths.push_back(dir.write("fails.txt", "zzz"));
    paths.push_back(dir.write("never.txt", "never"));
    testing::FailingReadOpener opener(0, testing::ReadFault::Memory);

    GatheredRun reference;
    gather(reference, paths, opener);
    ASSERT_TRUE(reference.failed);
    constexpr std::size_t kHeading = 4;
    constexpr std::size_t kFileReport = 40;

    for (int jobs = 1; jobs <= 32; ++jobs) {
        SCOPED_TRACE(jobs);
        StringOutput report;
        StringOutput progress;
        SnapshotView view(report, progress);
        ASSERT_TRUE(stream(view, paths, jobs, opener));

        ASSERT_EQ(view.reportSeen.size(), 7u);  // files 1 to 7; the eighth is never reached
        for (std::size_t k = 0; k < view.reportSeen.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(view.reportSeen[k], EncodeLines(head(reference.view.report, kHeading + kFileReport * k),
                                                      Encoding::Sjis));
            const std::string next = "---  " + std::to_string(k + 1) + " / 8 --- ";
            const auto line = std::find_if(reference.view.progress.begin(), reference.view.progress.end(),
                                           [&](const std::string& l) { return l.rfind(next, 0) == 0; });
            ASSERT_NE(line, reference.view.progress.end());
            EXPECT_EQ(view.progressSeen[k],
                      EncodeLines(head(reference.view.progress,
                                       static_cast<std::size_t>(line - reference.view.progress.begin()) + 1),
                                  Encoding::Sjis));
        }
        EXPECT_EQ(report.text, EncodeLines(reference.view.report, Encoding::Sjis));
        EXPECT_EQ(progress.text, EncodeLines(reference.view.progress, Encoding::Sjis));
    }
}

// Every kind of input at once, over more files than the workers read ahead: the streamed bytes
// are those of the gathered run, for 1 to 32 jobs and in both encodings.
TEST(StreamingView, StreamedOutputIsTheGatheredOutput)
{
    TempDir dir;
    std::vector<std::string> paths{dir.path("missing.txt"), dir.write("empty.txt", ""),
                                   dir.write("a.out", std::string("\x7F" "ELF\x02\x01\x01\x00", 8)),
                                   dir.path("")};
    for (int i = 0; i < 40; ++i) {
        std::string text = "\x93\xFA\x96\x7B\x8C\xEA " + std::to_string(i) + "\r\n";
        text += std::string(static_cast<std::size_t>(i * 7), 'x');
        if (i % 5 == 0) {
            text += "\n\x81\n\xE0";  // broken sequences, one at the very end
        }
        paths.push_back(dir.write("f" + std::to_string(i) + ".txt", text));
    }
    GatheredRun reference;
    gather(reference, paths, DefaultFileOpener());
    ASSERT_FALSE(reference.failed);

    for (const Encoding encoding : {Encoding::Sjis, Encoding::Utf8}) {
        for (int jobs = 1; jobs <= 32; ++jobs) {
            SCOPED_TRACE(jobs);
            StringOutput report;
            StringOutput log;
            StringOutput logBlock;
            StreamingView view(&report, encoding, {&log, &logBlock});
            ASSERT_FALSE(stream(view, paths, jobs, DefaultFileOpener()));
            EXPECT_EQ(report.text, EncodeLines(reference.view.report, encoding));
            EXPECT_EQ(log.text, EncodeLines(reference.view.progress, Encoding::Sjis));
            EXPECT_EQ(logBlock.text, log.text);
        }
    }
}

// With no report output (only the table or the search result is wanted), the progress log still
// comes whole.
TEST(StreamingView, NoReportOutputKeepsTheProgressLog)
{
    TempDir dir;
    const std::vector<std::string> paths{dir.write("a.txt", "abc\n"), dir.path("missing.txt")};
    GatheredRun reference;
    gather(reference, paths, DefaultFileOpener());
    StringOutput log;
    StreamingView view(nullptr, Encoding::Utf8, {&log});
    stream(view, paths, 2, DefaultFileOpener());
    EXPECT_EQ(log.text, EncodeLines(reference.view.progress, Encoding::Sjis));
}

// One file with tens of thousands of broken sequences has as many progress lines: they are handed
// on in pieces while the file is still being written out, never gathered whole.
TEST(StreamingView, ManyLinesOfOneFileGoInPieces)
{
    class PieceOutput : public LineOutput {
    public:
        void write(const std::string& bytes) override
        {
            pieces.push_back(bytes.size());
            text += bytes;
        }
        std::vector<std::size_t> pieces;
        std::string text;
    };
    TempDir dir;
    std::string text;
    for (int i = 0; i < 30000; ++i) {
        text += "\x81\n";
    }
    const std::vector<std::string> paths{dir.write("broken.txt", text)};
    GatheredRun reference;
    gather(reference, paths, DefaultFileOpener());
    PieceOutput log;
    StreamingView view(nullptr, Encoding::Sjis, {&log});
    stream(view, paths, 1, DefaultFileOpener());
    EXPECT_EQ(log.text, EncodeLines(reference.view.progress, Encoding::Sjis));
    EXPECT_GT(log.pieces.size(), 10u);
    EXPECT_LE(*std::max_element(log.pieces.begin(), log.pieces.end()), std::size_t{64 * 1024 + 256});
}

// A log file that cannot be made keeps its failure for the end, and the run goes on.
TEST(FileOutput, FailureIsKeptNotThrown)
{
    TempDir dir;
    const std::string plain = dir.write("plain", "x");
    FileOutput below(plain + "/log.txt");
    EXPECT_NO_THROW(below.write("line\r\n"));
    below.close();
    EXPECT_EQ(below.error(), SystemErrorText(ENOTDIR));

    FileOutput good(dir.path("log.txt"));
    good.write("a\r\n");
    good.write("b\r\n");
    good.close();
    EXPECT_EQ(good.error(), "");
    EXPECT_EQ(testing::readFile(dir.path("log.txt")), "a\r\nb\r\n");
}

}  // namespace
}  // namespace kazoemi
