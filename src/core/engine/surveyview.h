// SPDX-License-Identifier: MIT
#pragma once
// What a survey run needs of the window. The window implements it with its controls; the
// command-line tool and the tests implement it without Qt. All texts are CP932.
#include <string>
#include <vector>

namespace kazoemi {

// A processed file's report lines (CP932), and what the view made of them for itself
// (PrepareReportBlock) on the thread that counted the file.
struct ReportBlock {
    std::vector<std::string> lines;
    std::string bytes;
};

class SurveyView {
public:
    virtual ~SurveyView() = default;

    // The report memo (per-file reports and the summary).
    virtual void AppendReport(const std::string& line) = 0;
    virtual void ClearReport() = 0;
    // While a batched update is open, the report is not repainted.
    virtual void BeginReportUpdate() = 0;
    virtual void EndReportUpdate() = 0;
    // Puts the caret at the start of the report and repaints it.
    virtual void ShowReportStart() = 0;
    // False when the report goes nowhere: the files' report blocks are then not made at all.
    virtual bool WantsReport() const { return true; }
    // With more than one job: turns a file's report lines into whatever the view appends, on the
    // thread that counted the file and for different files at the same time, so that the run's
    // own thread only appends (AppendReportBlock). Must not change the view. By default nothing:
    // the lines are appended one by one.
    virtual void PrepareReportBlock(ReportBlock& block) const { (void)block; }
    // Appends a file's report block, as AppendReport of each of its lines would.
    virtual void AppendReportBlock(ReportBlock& block)
    {
        for (const std::string& line : block.lines) {
            AppendReport(line);
        }
    }

    // The progress-log memo.
    virtual void AppendProgress(const std::string& line) = 0;
    virtual void ClearProgress() = 0;

    virtual void ShowProgressBar(bool visible) = 0;
    virtual void SetProgressMax(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void StepProgress() = 0;

    virtual void ShowFileCounter(bool visible) = 0;
    virtual void SetFileCounterText(const std::string& text) = 0;

    virtual void SetStatusText(const std::string& text) = 0;
    // Brings the page of the progress log to the front.
    virtual void ShowProgressLogPage() = 0;

    // Replaces the items of the input-file list; sets the list's title.
    virtual void SetInputFiles(const std::vector<std::string>& names) = 0;
    virtual void SetFilesTitle(const std::string& title) = 0;

    virtual void SetBusyCursor(bool busy) = 0;
    // Lets the event loop handle pending events once, then returns.
    virtual void ProcessPendingEvents() = 0;

    // After a run that processed at least one file: rebuild the result table from the counts
    // with the current display conditions and sort settings.
    virtual void RebuildResultTable() = 0;
    // At the end of every run, also one ended by a failure: append the progress log to the log
    // file when that option is on. May throw SystemError.
    virtual void SaveProgressLog() = 0;

    // A file of the run could not be opened or read, or changed while it was read: its path and
    // why (CP932), in run order, after the file's progress lines. The progress log says only that
    // the file could not be opened; this is for the places that tell a person why.
    virtual void ShowFileError(const std::string& path, const std::string& reason)
    {
        (void)path;
        (void)reason;
    }
};

// A view without a window: shows nothing and keeps nothing. Views of the command-line tool, the
// tests and the benchmarks build on it, overriding only what they keep or show.
class HeadlessView : public SurveyView {
public:
    void AppendReport(const std::string&) override {}
    void ClearReport() override {}
    void BeginReportUpdate() override {}
    void EndReportUpdate() override {}
    void ShowReportStart() override {}
    void AppendProgress(const std::string&) override {}
    void ClearProgress() override {}
    void ShowProgressBar(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    void StepProgress() override {}
    void ShowFileCounter(bool) override {}
    void SetFileCounterText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void ShowProgressLogPage() override {}
    void SetInputFiles(const std::vector<std::string>&) override {}
    void SetFilesTitle(const std::string&) override {}
    void SetBusyCursor(bool) override {}
    void ProcessPendingEvents() override {}
    void RebuildResultTable() override {}
    void SaveProgressLog() override {}
};

// Keeps the report and the progress log as lines.
class LineKeepingView : public HeadlessView {
public:
    std::vector<std::string> report;
    std::vector<std::string> progress;

    void AppendReport(const std::string& line) override { report.push_back(line); }
    void ClearReport() override { report.clear(); }
    void AppendProgress(const std::string& line) override { progress.push_back(line); }
    void ClearProgress() override { progress.clear(); }
};

}  // namespace kazoemi
