// SPDX-License-Identifier: MIT
#pragma once
// The command line's survey view: each file's report and progress lines are handed on as soon as
// the file is done, so the memory a run holds stays the same however many files it has.
//
// The run writes a file's lines in path order whatever the number of jobs, and nothing of the
// report ever refers back to earlier lines: the heading comes first, each file's report when the
// file is done and the summary at the end. So a line, once handed on, never changes; what the
// window does with the whole report afterwards (the caret to the start, the page switch) has no
// counterpart here.
#include <optional>
#include <string>
#include <vector>

#include "engine/surveyview.h"
#include "util/outputfile.h"

namespace kazoemi {

enum class Encoding {
    Sjis,  // CP932 with CR LF, the bytes the window shows and the files it writes
    Utf8,  // UTF-8 with LF, for a terminal
};

// One destination of lines. write() gets whole lines with their line ends.
class LineOutput {
public:
    virtual ~LineOutput() = default;
    virtual void write(const std::string& bytes) = 0;
};

// A file replaced by what is written to it: the lines go to a temporary file as the run goes and
// take the file's place at close(), so a run stopped part-way leaves the old file whole. A failure
// to open or to write is kept rather than thrown, so the run and the other outputs go on; later
// writes are dropped.
class FileOutput : public LineOutput {
public:
    explicit FileOutput(const std::string& path);
    void write(const std::string& bytes) override;
    // Puts the file in place, unless a write failed; a failure of that is kept like the others.
    // Without close() the temporary file is removed and the old file stays.
    void close();
    // The system's text (CP932) of the first failure, empty while there was none.
    const std::string& error() const { return m_error; }

private:
    std::optional<FileReplacement> m_file;
    std::string m_error;
};

// Keeps everything written, in memory.
class StringOutput : public LineOutput {
public:
    std::string text;
    void write(const std::string& bytes) override { text += bytes; }
};

class StreamingView : public HeadlessView {
public:
    // The report goes to `report` in `encoding` (nullptr: nowhere), the progress log to each of
    // `progress` as CP932 with CR LF. The outputs must outlive the view.
    StreamingView(LineOutput* report, Encoding encoding, std::vector<LineOutput*> progress);

    // Hands on the lines gathered so far. The view calls it each time the run moves on to a file
    // and at the end of the run; a caller calls it once more after a run that ended by a failure.
    void flush();

    void AppendReport(const std::string& line) override;
    bool WantsReport() const override { return m_reportOutput != nullptr; }
    // The block in the report's encoding, its lines let go.
    void PrepareReportBlock(ReportBlock& block) const override;
    void AppendReportBlock(ReportBlock& block) override;
    void AppendProgress(const std::string& line) override;
    // A run starts with both cleared: lines not yet handed on are dropped; what was handed on
    // stays where it went.
    void ClearReport() override
    {
        m_report.clear();
        m_reportOut.clear();
    }
    void ClearProgress() override { m_progress.clear(); }
    void EndReportUpdate() override { flush(); }
    // The run calls it once per file, after the file's "---" line and before the file is read:
    // where the window repaints, the lines of the files before it leave, and the log shows which
    // file is being read should the program be stopped there.
    void ProcessPendingEvents() override { flush(); }

private:
    // A file with very many lines (one per broken sequence) is handed on in pieces of about this
    // many bytes rather than gathered whole.
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    LineOutput* m_reportOutput;
    Encoding m_encoding;
    std::vector<LineOutput*> m_progressOutputs;
    // Converts m_report onto m_reportOut.
    void encodePending();

    std::string m_report;     // CP932 with the output's line ends, converted when handed on
    std::string m_reportOut;  // in the output's encoding, before m_report
    std::string m_progress;  // CP932, CR LF
};

// `lines` as the report output would write them in `encoding`.
std::string EncodeLines(const std::vector<std::string>& lines, Encoding encoding);

}  // namespace kazoemi
