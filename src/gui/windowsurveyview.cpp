#include "windowsurveyview.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStringList>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <utility>

#include "qtsjis.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// The report goes to the document being built in pieces of about this size, or once per file.
constexpr std::size_t kReportPieceBytes = 64 * 1024;

}  // namespace

WindowSurveyView::WindowSurveyView(const Controls& controls, Actions actions)
    : m_controls(controls), m_actions(std::move(actions))
{
}

WindowSurveyView::~WindowSurveyView()
{
    while (m_busyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

// ---- the report -----------------------------------------------------------------------------

void WindowSurveyView::AppendReport(const std::string& line)
{
    if (!m_reportBatched) {
        m_controls.LogWindow->appendPlainText(ToQString(line));
        return;
    }
    if (m_reportLineCount++ > 0) {
        m_reportPending += '\n';
    }
    m_reportPending += line;
    // Large pieces go at once, so a long report is never held twice over.
    if (m_reportPending.size() >= kReportPieceBytes) {
        handOverReportPiece();
    }
}

void WindowSurveyView::handOverReportPiece()
{
    m_reportDocument.append(std::move(m_reportPending));
    m_reportPending.clear();
}

void WindowSurveyView::ClearReport()
{
    m_controls.LogWindow->clear();
    if (m_reportBatched) {
        BeginReportUpdate();
    }
}

void WindowSurveyView::BeginReportUpdate()
{
    QPlainTextEdit* memo = m_controls.LogWindow;
    m_reportBatched = true;
    m_reportStartPending = false;
    m_reportLineCount = 0;
    m_reportPending.clear();
    m_reportDocument.start(memo->font(), memo->lineWrapMode() == QPlainTextEdit::NoWrap
                                             ? QTextOption::NoWrap
                                             : memo->wordWrapMode());
}

void WindowSurveyView::EndReportUpdate()
{
    if (!m_reportBatched) {
        return;
    }
    m_reportBatched = false;
    handOverReportPiece();
    std::unique_ptr<QTextDocument> report = m_reportDocument.finish();
    if (!report) {
        return;
    }
    QPlainTextEdit* memo = m_controls.LogWindow;
    if (memo->document()->isEmpty()) {
        // The memo takes the finished document over; its own empty one goes. The edit deletes
        // the document it made itself; one handed over before is ours to delete.
        QTextDocument* previous = memo->document();
        const bool previousIsOurs = previous->parent() == memo;
        report->setParent(memo);
        memo->setDocument(report.release());
        if (previousIsOurs) {
            delete previous;
        }
    } else {
        memo->appendPlainText(report->toPlainText());
    }
    if (m_reportStartPending) {
        m_reportStartPending = false;
        ShowReportStart();
    }
}

void WindowSurveyView::ShowReportStart()
{
    if (m_reportBatched) {
        m_reportStartPending = true;
        return;
    }
    QPlainTextEdit* memo = m_controls.LogWindow;
    memo->moveCursor(QTextCursor::Start);
    memo->ensureCursorVisible();
    memo->horizontalScrollBar()->setValue(0);
    memo->viewport()->update();
}

// ---- the progress log -----------------------------------------------------------------------

void WindowSurveyView::AppendProgress(const std::string& line)
{
    m_progressLines.push_back(line);
    // Every line but the memo's first starts on a line of its own.
    if (m_progressLines.size() > 1) {
        m_progressPendingUtf8 += '\n';
    }
    m_progressPendingUtf8 += SjisToUtf8(line);
}

void WindowSurveyView::flushProgress()
{
    if (m_progressPendingUtf8.empty()) {
        return;
    }
    // Lines collected since the last flush, appended at the end of the memo in one insertion.
    QPlainTextEdit* memo = m_controls.KeikaLog;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(m_progressPendingUtf8.data(),
                                        static_cast<qsizetype>(m_progressPendingUtf8.size())));
    m_progressPendingUtf8.clear();
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void WindowSurveyView::ClearProgress()
{
    m_controls.KeikaLog->clear();
    m_progressLines.clear();
    m_progressPendingUtf8.clear();
    m_progressDue.reset();
}

void WindowSurveyView::ShowProgressLogPage()
{
    flushProgress();
    m_controls.Pc_Page->setCurrentWidget(m_controls.TabSheet3);
}

void WindowSurveyView::SaveProgressLog()
{
    flushProgress();
    m_actions.saveProgressLog(m_progressLines);
}

// ---- bar, counter, status line --------------------------------------------------------------

void WindowSurveyView::ShowProgressBar(bool visible)
{
    m_controls.PBar->setVisible(visible);
}

void WindowSurveyView::SetProgressMax(int maximum)
{
    // A range of 0..0 would turn the bar into a busy indicator; an empty run shows an empty bar.
    m_controls.PBar->setRange(0, std::max(maximum, 1));
}

void WindowSurveyView::SetProgressPosition(int position)
{
    m_barValue = position;
    m_controls.PBar->setValue(position);
    m_barDue.reset();
}

void WindowSurveyView::StepProgress()
{
    QProgressBar* bar = m_controls.PBar;
    m_barValue = std::min(m_barValue + 1, bar->maximum());
    // The first step and the last always show.
    if (m_barDue.due() || m_barValue == bar->maximum()) {
        bar->setValue(m_barValue);
    }
}

void WindowSurveyView::ShowFileCounter(bool visible)
{
    m_controls.Lb_Filecount->setVisible(visible);
    m_counterDue.reset();
}

void WindowSurveyView::SetFileCounterText(const std::string& text)
{
    if (m_counterDue.due()) {
        m_controls.Lb_Filecount->setText(ToQString(text));
    }
}

void WindowSurveyView::SetStatusText(const std::string& text)
{
    m_controls.SBar->setText(ToQString(text));
}

// ---- input files ----------------------------------------------------------------------------

void WindowSurveyView::SetInputFiles(const std::vector<std::string>& names)
{
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        items << ToQString(name);
    }
    m_controls.Lb_InFiles->clear();
    m_controls.Lb_InFiles->addItems(items);
}

void WindowSurveyView::SetFilesTitle(const std::string& title)
{
    m_controls.L_FilesTitle->setText(ToQString(title));
}

// ---- the run itself -------------------------------------------------------------------------

void WindowSurveyView::SetBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyDepth;
    } else if (m_busyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

void WindowSurveyView::ProcessPendingEvents()
{
    handOverReportPiece();
    if (m_progressDue.due()) {
        flushProgress();
    }
    QCoreApplication::processEvents();
}

void WindowSurveyView::RebuildResultTable()
{
    m_actions.rebuildResultTable();
}

}  // namespace kazoemi
