// SPDX-License-Identifier: MIT
#include "streamingview.h"

#include <utility>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// A line and its line end in CP932: CR LF for Shift_JIS, LF for a terminal, which the whole block
// is converted to UTF-8 with when it is handed on.
void appendLine(std::string& out, const std::string& line, Encoding encoding)
{
    out += line;
    out += encoding == Encoding::Sjis ? "\r\n" : "\n";
}

// The block in the output's encoding. CP932 is stateless and every line is whole, so converting
// the block at once gives what converting line by line gives, for one call instead of one a line.
std::string encoded(std::string block, Encoding encoding)
{
    return encoding == Encoding::Sjis ? block : SjisToUtf8(block);
}

}  // namespace

FileOutput::FileOutput(const std::string& path)
{
    try {
        m_file.emplace(path);
    } catch (const SystemError& e) {
        m_error = e.what();
    }
}

void FileOutput::write(const std::string& bytes)
{
    // m_file is empty after a failed open and after close(). Stopping at the first error also
    // keeps a later write from leaving a gap in the file.
    if (!m_file || !m_error.empty()) {
        return;
    }
    try {
        m_file->write(bytes);
    } catch (const SystemError& e) {
        m_error = e.what();
    }
}

void FileOutput::close()
{
    if (!m_file) {
        return;
    }
    // A log that missed a write is not put in place: the old file stays whole instead.
    if (m_error.empty()) {
        try {
            m_file->commit();
        } catch (const SystemError& e) {
            m_error = e.what();
        }
    }
    m_file.reset();
}

StreamingView::StreamingView(LineOutput* report, Encoding encoding, std::vector<LineOutput*> progress)
    : m_reportOutput(report), m_encoding(encoding), m_progressOutputs(std::move(progress))
{
}

void StreamingView::encodePending()
{
    if (!m_report.empty()) {
        m_reportOut += encoded(std::move(m_report), m_encoding);
        m_report.clear();
    }
}

void StreamingView::flush()
{
    encodePending();
    if (!m_reportOut.empty()) {
        m_reportOutput->write(m_reportOut);
        m_reportOut.clear();
    }
    if (!m_progress.empty()) {
        for (LineOutput* output : m_progressOutputs) {
            output->write(m_progress);
        }
        m_progress.clear();
    }
}

void StreamingView::AppendReport(const std::string& line)
{
    if (m_reportOutput == nullptr) {
        return;
    }
    appendLine(m_report, line, m_encoding);
    if (m_report.size() >= kFlushBytes) {
        flush();
    }
}

void StreamingView::PrepareReportBlock(ReportBlock& block) const
{
    if (m_reportOutput == nullptr || block.lines.empty()) {
        return;
    }
    std::string out;
    for (const std::string& line : block.lines) {
        appendLine(out, line, m_encoding);
    }
    block.bytes = encoded(std::move(out), m_encoding);
    block.lines.clear();
}

void StreamingView::AppendReportBlock(ReportBlock& block)
{
    if (m_reportOutput == nullptr) {
        return;
    }
    if (!block.lines.empty()) {
        SurveyView::AppendReportBlock(block);
        return;
    }
    encodePending();
    m_reportOut += block.bytes;
    if (m_reportOut.size() >= kFlushBytes) {
        flush();
    }
}

void StreamingView::AppendProgress(const std::string& line)
{
    if (m_progressOutputs.empty()) {
        return;
    }
    appendLine(m_progress, line, Encoding::Sjis);
    if (m_progress.size() >= kFlushBytes) {
        flush();
    }
}

std::string EncodeLines(const std::vector<std::string>& lines, Encoding encoding)
{
    std::string out;
    for (const std::string& line : lines) {
        appendLine(out, line, encoding);
    }
    return encoded(std::move(out), encoding);
}

}  // namespace kazoemi
