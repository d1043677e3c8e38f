#include "windowsurveyview.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

#include "filenamelistmodel.h"
#include "memoview.h"
#include "qtsjis.h"
#include "util/sjistext.h"

namespace kazoemi {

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
    m_controls.LogWindow->appendLine(line);
}

void WindowSurveyView::ClearReport()
{
    m_controls.LogWindow->clear();
}

void WindowSurveyView::BeginReportUpdate()
{
    m_reportStartPending = false;
    if (!m_reportBatched) {
        m_reportBatched = true;
        m_controls.LogWindow->beginUpdate();
    }
}

void WindowSurveyView::EndReportUpdate()
{
    if (!m_reportBatched) {
        return;
    }
    m_reportBatched = false;
    m_controls.LogWindow->endUpdate();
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
    m_controls.LogWindow->scrollToTop();
}

// ---- the progress log -----------------------------------------------------------------------

void WindowSurveyView::AppendProgress(const std::string& line)
{
    MemoView* memo = m_controls.KeikaLog;
    if (!m_progressHeld) {
        m_progressHeld = true;
        memo->beginUpdate();
    }
    memo->appendLine(line);
}

const LineStore& WindowSurveyView::progressLines() const
{
    return m_controls.KeikaLog->lineStore();
}

void WindowSurveyView::flushProgress()
{
    if (!m_progressHeld) {
        return;
    }
    m_progressHeld = false;
    m_controls.KeikaLog->endUpdate();
}

void WindowSurveyView::ClearProgress()
{
    // A run starts: the reasons of the last one go with its log.
    m_firstFileError.clear();
    m_fileErrors = 0;
    flushProgress();
    m_controls.KeikaLog->clear();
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
    m_actions.saveProgressLog(m_controls.KeikaLog->lineStore());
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

void WindowSurveyView::ShowFileError(const std::string& path, const std::string& reason)
{
    const std::string text = PathText(path) + ": " + reason;
    if (m_fileErrors++ == 0) {
        m_firstFileError = text;
    }
    m_controls.SBar->setText(ToQString(text));
}

std::string WindowSurveyView::fileErrorNotice() const
{
    if (m_fileErrors == 0) {
        return {};
    }
    if (m_fileErrors == 1) {
        return m_firstFileError;
    }
    return m_firstFileError + Utf8ToSjis("（ほか " + std::to_string(m_fileErrors - 1) + " 件）");
}

// ---- input files ----------------------------------------------------------------------------

void WindowSurveyView::SetInputFiles(const std::vector<std::string>& names)
{
    m_controls.Lb_InFiles->setNames(names);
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
    if (m_progressHeld && m_progressDue.due()) {
        // The memo catches up with the lines so far and stays held for those still to come.
        m_controls.KeikaLog->endUpdate();
        m_controls.KeikaLog->beginUpdate();
    }
    QCoreApplication::processEvents();
}

void WindowSurveyView::RebuildResultTable()
{
    m_actions.rebuildResultTable();
}

}  // namespace kazoemi
