// SPDX-License-Identifier: MIT
#include "windowsurveyview.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "filenamelistmodel.h"
#include "memoview.h"
#include "qtsjis.h"
#include "util/sjistext.h"

namespace kazoemi {

// Carries what a run reports (lines, progress, errors, status) to the window's widgets, whether
// the run works on the window's thread or on one of its own. A display call made off m_relay's
// thread goes into m_pending through queuedText, queued or waited, and drain makes it later on
// m_relay's thread, in the order queued; a call made on that thread acts at once. The two threads
// share m_pending and m_batchAnnounced under m_pendingMutex, and the atomic m_detached. The
// widgets and the throttles are touched on m_relay's thread only, so drain must run there too.
WindowSurveyView::WindowSurveyView(const Controls& controls, Actions actions)
    : m_controls(controls), m_actions(std::move(actions))
{
    m_batchTimer.setSingleShot(true);
    QObject::connect(&m_batchTimer, &QTimer::timeout, &m_relay, [this] { drain(); });
}

bool WindowSurveyView::onRunThread() const
{
    return QThread::currentThread() != m_relay.thread();
}

// Text is copied into one buffer common to the whole batch, so the caller's string may go as soon
// as this returns, and a line needs no allocation of its own.
void WindowSurveyView::enqueue(CallKind kind, std::string_view text, std::function<void()> other, bool urgent)
{
    bool announce = false;
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending.text.append(text);
        // The size is taken after the append, so it is the end of this call's text. Calls with
        // "ab", no text and "cde" get the ends 2, 2 and 5.
        m_pending.calls.push_back(QueuedCall{kind, m_pending.text.size(), std::move(other)});
        announce = !m_batchAnnounced;
        m_batchAnnounced = true;
    }
    // One event announces every call made until the window drains them: a run of small files
    // makes hundreds of thousands of calls, and an event each would cost the run more than its
    // counting. A call the run waits for is drained at once, whatever the batch interval.
    if (urgent) {
        QMetaObject::invokeMethod(&m_relay, [this] { drain(); }, Qt::QueuedConnection);
    } else if (announce) {
        QMetaObject::invokeMethod(&m_relay, [this] { drainSoon(); }, Qt::QueuedConnection);
    }
}

// Spaces the batches at least kBatchMs apart, unless an urgent call drains sooner. The first batch
// has no predecessor and goes at once; one announced 10 ms after the last drain waits for the
// remaining kBatchMs - 10.
void WindowSurveyView::drainSoon()
{
    const qint64 since = m_sinceDrain.isValid() ? m_sinceDrain.elapsed() : kBatchMs;
    if (since >= kBatchMs) {
        drain();
    } else if (!m_batchTimer.isActive()) {
        m_batchTimer.start(static_cast<int>(kBatchMs - since));
    }
}

void WindowSurveyView::drain()
{
    // A call that drained in turn (none does) would get a batch of its own.
    Batch nested;
    Batch& batch = m_draining ? nested : m_drained;
    {
        // The swap and the cleared flag belong under one lock: a call queued after it finds the
        // flag down and announces itself, where otherwise it could lie in the queue with no event
        // to fetch it. The calls are then made without the lock, so the run can go on queuing
        // meanwhile.
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        std::swap(batch, m_pending);
        m_batchAnnounced = false;
    }
    // This drain has taken whatever the timer was to deliver. The interval counts from here,
    // before the calls are made, so their own time is part of it.
    m_batchTimer.stop();
    m_sinceDrain.start();
    const bool outer = !m_draining;
    m_draining = true;
    // Empties the batch even when a call throws. m_drained has to be empty at the next swap, or
    // its old calls would return to the queue and be made twice.
    struct Done {
        Batch& batch;
        bool& draining;
        bool outer;
        ~Done()
        {
            batch.calls.clear();
            batch.text.clear();
            if (outer) {
                draining = false;
            }
        }
    } done{batch, m_draining, outer};
    // Each text starts where the one before it ended: with the ends 2, 2 and 5 the slices are 0 to
    // 2, an empty one, and 2 to 5.
    std::size_t start = 0;
    for (QueuedCall& call : batch.calls) {
        make(call, std::string_view(batch.text).substr(start, call.textEnd - start));
        start = call.textEnd;
    }
}

void WindowSurveyView::make(QueuedCall& call, std::string_view text)
{
    // Comes before the test of m_detached because the function waited queues must run even then,
    // to wake the thread that is waiting. The functions from queued and waited test m_detached
    // themselves.
    if (call.kind == CallKind::Other) {
        call.other();
        return;
    }
    if (m_detached.load()) {
        return;
    }
    switch (call.kind) {
    case CallKind::ReportLine:
        showReportLine(text);
        break;
    case CallKind::ReportBlock:
        showReportBlock(text);
        break;
    case CallKind::ProgressLine:
        showProgressLine(text);
        break;
    case CallKind::FileCounter:
        showFileCounter(text);
        break;
    case CallKind::Step:
        step();
        break;
    case CallKind::CatchUp:
        catchUpProgress();
        break;
    case CallKind::Other:
        break;
    }
}

// True means the call has been passed on and the caller must return; false means this is already
// m_relay's thread and the caller does the work itself.
bool WindowSurveyView::queuedText(CallKind kind, std::string_view text)
{
    if (!onRunThread()) {
        return false;
    }
    enqueue(kind, text, {}, false);
    return true;
}

// The methods pass a lambda that calls the same method again. On m_relay's thread this returns
// false, so the second call falls through to the method's body. Arguments must be captured by
// value, since the caller has moved on by then.
template <typename Call>
bool WindowSurveyView::queued(Call&& call)
{
    if (!onRunThread()) {
        return false;
    }
    enqueue(CallKind::Other, {}, [this, call = std::forward<Call>(call)]() mutable {
        if (!m_detached.load()) {
            call();
        }
    }, false);
    return true;
}

// Blocks the run until m_relay's thread has made the call, and throws the call's exception again
// on the run's thread. The lambda may refer to locals here because the function does not return
// before `done` is set. If m_relay's thread waits for the run to end, it must keep draining,
// through its event loop or deliverPending, or both threads wait for ever.
template <typename Call>
bool WindowSurveyView::waited(Call&& call)
{
    if (!onRunThread()) {
        return false;
    }
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    // Behind the calls queued before it; a detached view only lets the run go on.
    enqueue(CallKind::Other, {}, [&] {
        if (!m_detached.load()) {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        doneChanged.notify_one();
    }, true);
    std::unique_lock<std::mutex> lock(mutex);
    doneChanged.wait(lock, [&done] { return done; });
    lock.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

// Calls still in the queue are dropped as well, since the flag is read when each is made. Calls
// made directly on m_relay's thread do not look at it.
void WindowSurveyView::detach()
{
    m_detached.store(true);
}

void WindowSurveyView::deliverPending()
{
    drain();
}

WindowSurveyView::~WindowSurveyView()
{
    // Override cursors form a stack in the application, so each one still set here is taken off
    // singly.
    while (m_busyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

// ---- the report -----------------------------------------------------------------------------

void WindowSurveyView::AppendReport(const std::string& line)
{
    if (queuedText(CallKind::ReportLine, line)) {
        return;
    }
    showReportLine(line);
}

void WindowSurveyView::showReportLine(std::string_view line)
{
    m_controls.LogWindow->appendLine(line);
}

// A packed block is each line's length (four bytes, as in memory) and then its bytes: a line may
// hold any byte, a line end among them, when a file's name does.
void WindowSurveyView::PrepareReportBlock(ReportBlock& block) const
{
    std::size_t size = 0;
    for (const std::string& line : block.lines) {
        size += sizeof(std::uint32_t) + line.size();
    }
    block.bytes.clear();
    block.bytes.reserve(size);
    for (const std::string& line : block.lines) {
        const auto length = static_cast<std::uint32_t>(line.size());
        block.bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        block.bytes += line;
    }
    // An empty `lines` is how AppendReportBlock knows that the block is packed.
    block.lines.clear();
}

void WindowSurveyView::AppendReportBlock(ReportBlock& block)
{
    if (!block.lines.empty()) {
        SurveyView::AppendReportBlock(block);
        return;
    }
    if (queuedText(CallKind::ReportBlock, block.bytes)) {
        return;
    }
    showReportBlock(block.bytes);
}

void WindowSurveyView::showReportBlock(std::string_view packed)
{
    // Lines "ab" and "" are packed in 4 + 2 + 4 + 0 = 10 bytes. The length is copied out because
    // it may start at any address after a line of odd size. substr and the min below stop at the
    // end of the block, as remove_prefix must not go past it.
    while (packed.size() >= sizeof(std::uint32_t)) {
        std::uint32_t length = 0;
        std::memcpy(&length, packed.data(), sizeof length);
        packed.remove_prefix(sizeof length);
        showReportLine(packed.substr(0, length));
        packed.remove_prefix(std::min<std::size_t>(length, packed.size()));
    }
}

void WindowSurveyView::ClearReport()
{
    if (queued([this] { ClearReport(); })) {
        return;
    }
    m_controls.LogWindow->clear();
}

void WindowSurveyView::BeginReportUpdate()
{
    if (queued([this] { BeginReportUpdate(); })) {
        return;
    }
    m_reportStartPending = false;
    // A second begin does not nest: the log gets one beginUpdate, and the first EndReportUpdate
    // closes it.
    if (!m_reportBatched) {
        m_reportBatched = true;
        m_controls.LogWindow->beginUpdate();
    }
}

void WindowSurveyView::EndReportUpdate()
{
    if (queued([this] { EndReportUpdate(); })) {
        return;
    }
    if (!m_reportBatched) {
        return;
    }
    // Must be false before ShowReportStart is called below, which would otherwise only note the
    // request again and not scroll.
    m_reportBatched = false;
    m_controls.LogWindow->endUpdate();
    if (m_reportStartPending) {
        m_reportStartPending = false;
        ShowReportStart();
    }
}

void WindowSurveyView::ShowReportStart()
{
    if (queued([this] { ShowReportStart(); })) {
        return;
    }
    if (m_reportBatched) {
        m_reportStartPending = true;
        return;
    }
    m_controls.LogWindow->scrollToTop();
}

// ---- the progress log -----------------------------------------------------------------------

void WindowSurveyView::AppendProgress(const std::string& line)
{
    if (queuedText(CallKind::ProgressLine, line)) {
        return;
    }
    showProgressLine(line);
}

// The first line puts the memo on hold, and it stays so over later calls until flushProgress;
// catchUpProgress lets it draw in between.
void WindowSurveyView::showProgressLine(std::string_view line)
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
    if (queued([this] { ClearProgress(); })) {
        return;
    }
    // A run starts: the reasons of the last one go with its log.
    m_firstFileError.clear();
    m_fileErrors = 0;
    // Ends the hold before the memo is emptied, so that the next line starts a new one and
    // beginUpdate and endUpdate stay paired.
    flushProgress();
    m_controls.KeikaLog->clear();
    m_progressDue.reset();
}

void WindowSurveyView::ShowProgressLogPage()
{
    if (queued([this] { ShowProgressLogPage(); })) {
        return;
    }
    flushProgress();
    m_controls.Pc_Page->setCurrentWidget(m_controls.TabSheet3);
}

// Waited for, so the run goes on only when the log has been handed over, and an exception from
// saving reaches the run.
void WindowSurveyView::SaveProgressLog()
{
    if (waited([this] { SaveProgressLog(); })) {
        return;
    }
    flushProgress();
    m_actions.saveProgressLog(m_controls.KeikaLog->lineStore());
}

// ---- bar, counter, status line --------------------------------------------------------------

void WindowSurveyView::ShowProgressBar(bool visible)
{
    if (queued([this, visible] { ShowProgressBar(visible); })) {
        return;
    }
    m_controls.PBar->setVisible(visible);
}

void WindowSurveyView::SetProgressMax(int maximum)
{
    if (queued([this, maximum] { SetProgressMax(maximum); })) {
        return;
    }
    // A range of 0..0 would turn the bar into a busy indicator; an empty run shows an empty bar.
    m_controls.PBar->setRange(0, std::max(maximum, 1));
}

void WindowSurveyView::SetProgressPosition(int position)
{
    if (queued([this, position] { SetProgressPosition(position); })) {
        return;
    }
    m_barValue = position;
    m_controls.PBar->setValue(position);
    m_barDue.reset();
}

void WindowSurveyView::StepProgress()
{
    if (queuedText(CallKind::Step, {})) {
        return;
    }
    step();
}

void WindowSurveyView::step()
{
    QProgressBar* bar = m_controls.PBar;
    // Counts in m_barValue and not from the bar, which lags behind when steps are not drawn. With
    // a maximum of 3, the third step is drawn whatever the throttle says, and a fourth stays at 3.
    m_barValue = std::min(m_barValue + 1, bar->maximum());
    // The first step and the last always show.
    if (m_barDue.due() || m_barValue == bar->maximum()) {
        bar->setValue(m_barValue);
    }
}

void WindowSurveyView::ShowFileCounter(bool visible)
{
    if (queued([this, visible] { ShowFileCounter(visible); })) {
        return;
    }
    m_controls.Lb_Filecount->setVisible(visible);
    m_counterDue.reset();
}

void WindowSurveyView::SetFileCounterText(const std::string& text)
{
    if (queuedText(CallKind::FileCounter, text)) {
        return;
    }
    showFileCounter(text);
}

// A text that comes while the throttle is not due is dropped, not kept for later.
void WindowSurveyView::showFileCounter(std::string_view text)
{
    if (m_counterDue.due()) {
        m_controls.Lb_Filecount->setText(ToQString(text));
    }
}

void WindowSurveyView::SetStatusText(const std::string& text)
{
    if (queued([this, text] { SetStatusText(text); })) {
        return;
    }
    m_controls.SBar->setText(ToQString(text));
}

void WindowSurveyView::ShowFileError(const std::string& path, const std::string& reason)
{
    if (queued([this, path, reason] { ShowFileError(path, reason); })) {
        return;
    }
    const std::string text = PathText(path) + ": " + reason;
    // The status line shows the latest error, while the first one is kept for fileErrorNotice.
    if (m_fileErrors++ == 0) {
        m_firstFileError = text;
    }
    m_controls.SBar->setText(ToQString(text));
}

// Counts only the errors already delivered, and reads them without a lock, so it belongs on
// m_relay's thread. With three errors the result is the first one's text followed by （ほか 2 件）.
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
    if (queued([this, names] { SetInputFiles(names); })) {
        return;
    }
    m_controls.Lb_InFiles->setNames(names);
}

void WindowSurveyView::SetFilesTitle(const std::string& title)
{
    if (queued([this, title] { SetFilesTitle(title); })) {
        return;
    }
    m_controls.L_FilesTitle->setText(ToQString(title));
}

// ---- the run itself -------------------------------------------------------------------------

void WindowSurveyView::SetBusyCursor(bool busy)
{
    // A run on its own thread leaves the window usable: the arrow with the busy sign, not the
    // hourglass.
    if (queued([this, busy] { showBusy(busy, Qt::BusyCursor); })) {
        return;
    }
    // Reached only on m_relay's thread. The queued lambda calls showBusy itself, because coming
    // through SetBusyCursor again would give it the hourglass.
    showBusy(busy, Qt::WaitCursor);
}

void WindowSurveyView::showBusy(bool busy, Qt::CursorShape shape)
{
    if (busy) {
        QApplication::setOverrideCursor(shape);
        ++m_busyDepth;
    } else if (m_busyDepth > 0) {
        // A false without a true before it is ignored, so a cursor set elsewhere is not taken off
        // the stack.
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

void WindowSurveyView::ProcessPendingEvents()
{
    // A run on a thread of its own leaves the window's event loop running: only the progress
    // memo's catching up is passed on.
    if (queuedText(CallKind::CatchUp, {})) {
        return;
    }
    // Before the events are processed, so that the lines the memo has caught up with can be
    // painted by them.
    catchUpProgress();
    QCoreApplication::processEvents();
}

void WindowSurveyView::catchUpProgress()
{
    if (m_progressHeld && m_progressDue.due()) {
        // The memo catches up with the lines so far and stays held for those still to come.
        m_controls.KeikaLog->endUpdate();
        m_controls.KeikaLog->beginUpdate();
    }
}

// The run stands still until the table is rebuilt; once the view is detached it goes on without
// the rebuild.
void WindowSurveyView::RebuildResultTable()
{
    if (waited([this] { RebuildResultTable(); })) {
        return;
    }
    m_actions.rebuildResultTable();
}

}  // namespace kazoemi
