// SPDX-License-Identifier: MIT
#pragma once
// The survey view of the main window: what a run reports goes onto the window's controls, with
// the buffering that keeps a run of thousands of small files from spending its time repainting.
// The window owns it and hands it to the Survey; the view never outlives the controls it is given.
//
// A run may call the view from a thread of its own: every call then goes to the window's thread,
// in the order made, in batches the window's event loop takes a few dozen times a second, so the
// loop keeps running meanwhile and the run does not stop for the window at every call. The calls
// whose outcome the run needs (the table rebuilt, the log saved) go at once and wait for the
// window; the others return at once. The window delivers what is left (deliverPending) when the
// run's end reaches it.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/surveyview.h"
#include "util/ratelimit.h"

class QLabel;
class QProgressBar;
class QTabWidget;
class QWidget;

namespace kazoemi {

class FileNameListModel;
class LineStore;
class MemoView;

class WindowSurveyView : public SurveyView {
public:
    // The controls the view writes to, named as on the form. All are owned by the window and
    // must outlive the view.
    struct Controls {
        MemoView* LogWindow = nullptr;          // the report
        MemoView* KeikaLog = nullptr;           // the progress log
        FileNameListModel* Lb_InFiles = nullptr;  // the names the input-file list shows
        QLabel* L_FilesTitle = nullptr;         // the title above them
        QProgressBar* PBar = nullptr;
        QLabel* Lb_Filecount = nullptr;         // "n / total" during a run
        QLabel* SBar = nullptr;                 // the status line
        QTabWidget* Pc_Page = nullptr;          // the window's pages
        QWidget* TabSheet3 = nullptr;           // Pc_Page's "処理経過ログ" page
    };
    // What a run asks of the window beyond its controls.
    struct Actions {
        // Rebuilds the result table from the counts with the current conditions.
        std::function<void()> rebuildResultTable;
        // Appends the progress log (CP932 lines) to the log file when the option is on; may throw
        // SystemError.
        std::function<void(const LineStore& lines)> saveProgressLog;
    };

    WindowSurveyView(const Controls& controls, Actions actions);
    // Takes back a busy cursor left by an interrupted run.
    ~WindowSurveyView() override;
    WindowSurveyView(const WindowSurveyView&) = delete;
    WindowSurveyView& operator=(const WindowSurveyView&) = delete;

    // The progress log as the memo holds it, CP932.
    const LineStore& progressLines() const;
    // Shows the progress lines that came since the memo was last brought up to date.
    void flushProgress();

    // From the window's thread, when the window goes while a run is still under way: the calls
    // the run makes from now on change nothing, and deliverPending() runs (as nothing) those
    // already queued, so a run waiting for the window is let go. deliverPending() also makes,
    // at once, the calls of a run that has ended which still wait for their batch.
    void detach();
    void deliverPending();

    // SurveyView. Texts are CP932.
    void AppendReport(const std::string& line) override;
    void ClearReport() override;
    void BeginReportUpdate() override;
    void EndReportUpdate() override;
    void ShowReportStart() override;
    // A file's report lines packed on the thread that counted it, so that the run's thread
    // queues them as one call.
    void PrepareReportBlock(ReportBlock& block) const override;
    void AppendReportBlock(ReportBlock& block) override;
    void AppendProgress(const std::string& line) override;
    void ClearProgress() override;
    void ShowProgressBar(bool visible) override;
    void SetProgressMax(int maximum) override;
    void SetProgressPosition(int position) override;
    void StepProgress() override;
    void ShowFileCounter(bool visible) override;
    void SetFileCounterText(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void ShowProgressLogPage() override;
    void SetInputFiles(const std::vector<std::string>& names) override;
    void SetFilesTitle(const std::string& title) override;
    void SetBusyCursor(bool busy) override;
    void ProcessPendingEvents() override;
    void RebuildResultTable() override;
    void SaveProgressLog() override;
    // Shown on the status line at once; kept for fileErrorNotice().
    void ShowFileError(const std::string& path, const std::string& reason) override;

    // Why the files of the last run that could not be opened or read failed, for the end of the
    // run's status line (CP932): "PATH: reason" for the first, with how many others there were;
    // empty when there were none (or the run was played back from a saved survey).
    std::string fileErrorNotice() const;

private:
    // What a run asks of the window: the calls made for each file go as their kind and text, the
    // others as the call itself.
    enum class CallKind : std::uint8_t { ReportLine, ReportBlock, ProgressLine, FileCounter, Step, CatchUp, Other };
    struct QueuedCall {
        CallKind kind = CallKind::Other;
        std::size_t textEnd = 0;  // where its text ends in its batch's text (it starts at the last's end)
        std::function<void()> other;
    };
    // The calls of one delivery, their texts end to end in one string. The window hands an emptied
    // batch back for the next one, so that a run's calls allocate nothing once the buffers have
    // grown, and nothing a thread allocated is freed by the other.
    struct Batch {
        std::vector<QueuedCall> calls;
        std::string text;
    };

    bool onRunThread() const;
    // On a run's thread: the call queued for the window's thread, and true; on the window's
    // thread: false, and the caller does the work itself.
    template <typename Call>
    bool queued(Call&& call);
    bool queuedText(CallKind kind, std::string_view text);
    // The same, but waiting until the window has made the call; a failure of it is thrown here.
    template <typename Call>
    bool waited(Call&& call);
    // The run's calls, in order, for the window's thread, which drain() makes them on. An
    // `urgent` call (one the run waits for) is delivered at once; the others go in the next batch.
    void enqueue(CallKind kind, std::string_view text, std::function<void()> other, bool urgent);
    void drain();
    void make(QueuedCall& call, std::string_view text);
    // On the window's thread, when a batch has been announced: drains now, or when the batch
    // interval since the last drain is up.
    void drainSoon();
    // The window's side of the calls made for each file.
    void showReportLine(std::string_view line);
    void showReportBlock(std::string_view packed);
    void showProgressLine(std::string_view line);
    void showFileCounter(std::string_view text);
    void step();
    void catchUpProgress();
    void showBusy(bool busy, Qt::CursorShape shape);

    // The run's calls reach the window in batches at most this often (but those the run waits
    // for, at once). A batch is one wake-up of the window's thread: waking it per call, as many
    // small files make, costs the run thread a context switch each, and the run goes at the pace
    // of those switches rather than of its counting.
    static constexpr int kBatchMs = 15;

    QObject m_relay;  // lives on the window's thread: the queued calls are delivered to it
    std::atomic<bool> m_detached{false};
    std::mutex m_pendingMutex;
    Batch m_pending;                // under m_pendingMutex: the calls made since the last drain
    bool m_batchAnnounced = false;  // under m_pendingMutex: a drain is on its way for m_pending
    // On the window's thread: the delivery of an announced batch, and the time of the last one.
    QTimer m_batchTimer;
    QElapsedTimer m_sinceDrain;
    Batch m_drained;  // the batch being made, then emptied for the next one
    bool m_draining = false;
    Controls m_controls;
    Actions m_actions;
    int m_busyDepth = 0;
    // The first file of the run that could not be opened or read, and how many there were.
    std::string m_firstFileError;
    int m_fileErrors = 0;

    // During a run the progress bar, the file counter and the progress memo are repainted at
    // most this often: small files go by faster than anyone can read, and a repaint per file
    // costs more than counting the file.
    static constexpr std::chrono::milliseconds kProgressShowMs{50};

    // The report is appended in one batched update per run, so the memo's scroll bars and screen
    // catch up once, at its end. The start of the report is shown after that update, since a
    // memo that showed its end (an empty one does) follows the lines appended meanwhile.
    bool m_reportBatched = false;
    bool m_reportStartPending = false;
    // The progress memo is held in a batched update from the first line of a run until the run
    // shows it, and brought up to date a few times a second meanwhile.
    bool m_progressHeld = false;
    RateLimit m_progressDue{kProgressShowMs};
    // The progress bar's value, shown a few times a second; the file counter likewise.
    int m_barValue = 0;
    RateLimit m_barDue{kProgressShowMs};
    RateLimit m_counterDue{kProgressShowMs};
};

}  // namespace kazoemi
