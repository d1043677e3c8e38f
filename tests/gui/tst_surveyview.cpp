// SPDX-License-Identifier: MIT
// The window's survey view driven from a run's thread: the calls reach the window's controls
// whole and in order however they are batched, a call the run waits for sees every call before
// it, a detached view lets a waiting run go, and a run's last calls are shown before its end.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "filenamelistmodel.h"
#include "memoview.h"
#include "windowsurveyview.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// The controls a view writes to, as the window has them.
struct Form {
    MemoView report;
    MemoView progress;
    FileNameListModel files;
    QLabel title;
    QProgressBar bar;
    QLabel counter;
    QLabel status;
    QTabWidget pages;
    QWidget* logPage = new QWidget;

    Form() { pages.addTab(logPage, QStringLiteral("log")); }
    WindowSurveyView::Controls controls()
    {
        return {&report, &progress, &files, &title, &bar, &counter, &status, &pages, logPage};
    }
};

std::vector<std::string> Lines(const MemoView& memo)
{
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < memo.lineCount(); ++k) {
        lines.emplace_back(memo.lineStore().line(k));
    }
    return lines;
}

// Runs `run` on a thread of its own while the window's event loop goes on, as a survey runs.
template <typename Run>
void RunOnAThread(WindowSurveyView& view, Run run)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        run();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 20000);
    thread.join();
    QVERIFY(ended);
    // As the window does at a run's end.
    view.deliverPending();
}

}  // namespace

class SurveyViewTest : public QObject {
    Q_OBJECT

private slots:
    void callsFromARunThreadArriveWholeAndInOrder();
    void detachedViewLetsAWaitingRunGo();
    void runEndsAfterItsLastCalls();
};

void SurveyViewTest::callsFromARunThreadArriveWholeAndInOrder()
{
    Form form;
    std::vector<std::string> linesAtRebuild;
    bool rebuiltOnTheWindowsThread = false;
    WindowSurveyView::Actions actions;
    actions.rebuildResultTable = [&] {
        linesAtRebuild = Lines(form.report);
        rebuiltOnTheWindowsThread = QThread::currentThread() == qApp->thread();
    };
    actions.saveProgressLog = [](const LineStore&) {};
    WindowSurveyView view(form.controls(), actions);

    // Lines of every length a batch's text must keep apart: empty, one byte, long, CP932, and
    // enough of them, with pauses, that they come in many batches.
    std::vector<std::string> report = {"", "a", std::string(300, 'x'), "\x82\xa0\x82\xa2", ""};
    std::vector<std::string> progress;
    for (int i = 0; i < 3000; ++i) {
        report.push_back("report " + std::to_string(i));
        progress.push_back("---  " + std::to_string(i + 1) + " / 3000");
        progress.push_back(i % 7 == 0 ? std::string() : "\x81\x45\x81\x45\x81\x45" + std::to_string(i));
    }
    // A file's block, packed on a counting thread as the jobs do: a line end inside a line (a
    // file's name may hold one) stays inside it.
    const std::vector<std::string> block = {"", "name\nwith a line end", std::string(70000, 'y'), "\x82\xa0"};
    report.insert(report.end(), block.begin(), block.end());
    const std::vector<std::string> tail = {"after the table", ""};
    RunOnAThread(view, [&] {
        view.SetProgressMax(3000);
        view.SetProgressPosition(0);
        for (std::size_t i = 0; i + block.size() < report.size(); ++i) {
            view.AppendReport(report[i]);
            if (i >= 5) {
                const std::size_t file = i - 5;
                view.SetFileCounterText(std::to_string(file + 1) + " / 3000");
                view.AppendProgress(progress[2 * file]);
                view.ProcessPendingEvents();
                view.AppendProgress(progress[2 * file + 1]);
                if (file == 1500) {
                    view.ShowFileError("/no/such.txt", "gone");
                }
                view.StepProgress();
            }
            if (i % 500 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        ReportBlock packed;
        std::thread counting([&] {
            packed.lines = block;
            view.PrepareReportBlock(packed);
        });
        counting.join();
        view.AppendReportBlock(packed);
        view.RebuildResultTable();
        for (const std::string& line : tail) {
            view.AppendReport(line);
        }
    });
    view.flushProgress();

    QCOMPARE(linesAtRebuild, report);
    QVERIFY(rebuiltOnTheWindowsThread);
    std::vector<std::string> whole = report;
    whole.insert(whole.end(), tail.begin(), tail.end());
    QCOMPARE(Lines(form.report), whole);
    QCOMPARE(Lines(form.progress), progress);
    QCOMPARE(form.bar.value(), 3000);
    QCOMPARE(form.status.text(), QStringLiteral("/no/such.txt: gone"));
    QCOMPARE(view.fileErrorNotice(), std::string("/no/such.txt: gone"));
}

// The window going away mid-run: what the run asks from then on changes nothing, and a run
// waiting for the window is let go without the window doing what it waits for.
void SurveyViewTest::detachedViewLetsAWaitingRunGo()
{
    Form form;
    bool rebuilt = false;
    WindowSurveyView::Actions actions;
    actions.rebuildResultTable = [&] { rebuilt = true; };
    actions.saveProgressLog = [](const LineStore&) {};
    WindowSurveyView view(form.controls(), actions);

    std::atomic<bool> waiting{false};
    std::atomic<bool> done{false};
    std::thread run([&] {
        view.AppendReport("before");
        view.AppendProgress("before");
        waiting = true;
        view.RebuildResultTable();
        view.AppendReport("after");
        done = true;
    });
    // Without a turn of the event loop, so the calls wait for the drains below.
    while (!waiting.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    view.detach();
    const bool letGo = QTest::qWaitFor(
        [&] {
            view.deliverPending();
            return done.load();
        },
        20000);
    run.join();
    view.deliverPending();

    QVERIFY(letGo);
    QVERIFY(!rebuilt);
    QCOMPARE(form.report.lineCount(), std::size_t{0});
    QCOMPARE(form.progress.lineCount(), std::size_t{0});
}

// The run's end comes after everything the run asked of the window, its busy cursor's return
// among them, however recently the last batch was delivered.
void SurveyViewTest::runEndsAfterItsLastCalls()
{
    WindowHarness h;
    QStringList paths;
    for (int i = 0; i < 50; ++i) {
        paths << h.writeFile(QStringLiteral("%1.txt").arg(i), QByteArray("\x82\xa0 text\r\n"));
    }
    for (int run = 0; run < 3; ++run) {
        const int runs = h.window().completedRuns();
        bool cursorAtTheEnd = true;
        h.sendDrop(LocalUrls(paths));
        // Looked at the moment the end is known, before any later event.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (h.window().completedRuns() == runs) {
                    return false;
                }
                cursorAtTheEnd = QApplication::overrideCursor() != nullptr;
                return true;
            },
            20000));
        QVERIFY(!cursorAtTheEnd);
    }
}

QTEST_MAIN(SurveyViewTest)
#include "tst_surveyview.moc"
