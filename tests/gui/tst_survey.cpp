// SPDX-License-Identifier: MIT
// Files reaching the window (drop, open dialog, command line) and the survey runs they start.
#include <sys/stat.h>

#include <QApplication>
#include <QMenu>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../core/recordingview.h"
#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "filedialogs.h"
#include "memoview.h"
#include "util/outputfile.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "startup.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// "abc", あい
const QByteArray kFileA("abc\r\n\x82\xa0\x82\xa2\r\n");
// 日本語
const QByteArray kFileB("\x93\xfa\x96\x7b\x8c\xea\r\n");
// a tab, a space and an ideographic space
const QByteArray kFileC("A\tB C\x81\x40\r\n");

std::vector<std::string> Bytes(const QStringList& paths)
{
    std::vector<std::string> out;
    for (const QString& path : paths) {
        out.push_back(PathBytes(path));
    }
    return out;
}

QStringList Items(QListView* list)
{
    const QAbstractItemModel* model = list->model();
    QStringList items;
    for (int i = 0; i < model->rowCount(); ++i) {
        items << model->index(i, 0).data().toString();
    }
    return items;
}

// Holds the window's run at the open of one file until released (or destroyed), so that a test
// acts while the run is surely under way.
class RunHold {
public:
    RunHold(WindowHarness& h, const QString& held)
    {
        h.opener.beforeOpen = [this, path = PathBytes(held)](const std::string& opened) {
            if (opened != path) {
                return;
            }
            m_reached = true;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
        };
    }
    ~RunHold() { release(); }
    bool waitUntilReached()
    {
        return QTest::qWaitFor([this] { return m_reached.load(); }, 20000);
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_reached{false};
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SurveyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void dropReplacesThePathsAndRunsOneSurvey();
    void dropOfAJapaneseName();
    void droppedArchiveStandsForItsMembers();
    void dropWithoutLocalFileShowsDropError();
    void dropDuringARunIsRefused();
    void manyFilesGiveTheWholeReportAndProgress();
    void memosKeepTheirEndsAndKeys();
    void droppedFolder_data();
    void droppedFolder();
    void closeDuringARunAsksToCancelIt_data();
    void closeDuringARunAsksToCancelIt();
    void cancelMidRunKeepsNothingOfIt_data();
    void cancelMidRunKeepsNothingOfIt();
    void dropDuringARunAsksToCancelIt_data();
    void dropDuringARunAsksToCancelIt();
    void windowAnswersDuringARun();
    void runThatProcessesNothingEmptiesTheTable();
    void encodingBarOffersToReadAgain();
    void fileListClickShowsThatFilesReport();
    void sharedNamesShowTheirFolder();
    void openDialogSurveysTheChosenFiles();
    void filePatternsChooseTheFilesOfAFolder_data();
    void filePatternsChooseTheFilesOfAFolder();
    void cancelledOpenChangesNothing();
    void nameFiltersFromEntries_data();
    void nameFiltersFromEntries();
    void openDialogShowsTheFilterNamesAsWritten();
    void progressLogIsAppendedPerRun();
    void progressLogOffWritesNothing();
    void logWriteFailureShowsTheGeneralErrorBox();
    void logFileThatIsAFifoIsRefusedAtOnce();
    void dropIsAnsweredAsACopy_data();
    void dropIsAnsweredAsACopy();
    void fontSizeChosenDuringARunHoldsForItsReport();
    void inputEncodingOfEachFile_data();
    void inputEncodingOfEachFile();
    // Last: it starts the program in a process of its own. Under ThreadSanitizer, a process that
    // has started another (QProcess shares its memory with the child until the exec) may start no
    // thread afterwards, and every other test here runs surveys on threads.
    void commandLineFilesAreSurveyedAtStart();
};

void SurveyTest::dropReplacesThePathsAndRunsOneSurvey()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString b = h.writeFile(QStringLiteral("b.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);

    h.dropFiles({c});
    h.dropFiles({a, b, c});

    QCOMPARE(h.window().completedRuns(), 2);
    QCOMPARE(h.window().inputPaths(), Bytes({a, b, c}));
    QCOMPARE(h.window().windowTitle(), Text("ことば勘定帳　かぞえみ"));
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    QCOMPARE(h.child<QLabel>("L_FilesTitle")->text(), Text("入力ファイル一覧  3 file"));

    const QString report = h.child<MemoView>("LogWindow")->toPlainText();
    QVERIFY(report.startsWith(QString(60, QLatin1Char('*')) + QLatin1Char('\n')));
    QVERIFY(report.contains(Text("入力ファイル数    ： 3\n")));
    QVERIFY(report.contains(Text("処理ファイル数    ： 3\n")));
    QVERIFY(report.contains(Text("エラーファイル数  ： 0\n")));
    // The report is shown from its first line.
    QVERIFY(h.child<MemoView>("LogWindow")->cursorPosition() == MemoPosition{});

    const QString progress = h.child<MemoView>("KeikaLog")->toPlainText();
    QCOMPARE(progress.split(QLatin1Char('\n')).first(), QStringLiteral("---  1 / 3 --- ") + a);
    QVERIFY(progress.contains(QStringLiteral("---  3 / 3 --- ") + c));
    QVERIFY(!progress.contains(QStringLiteral("1 / 1")));  // the first run's lines are gone

    QVERIFY(!h.child<QProgressBar>("PBar")->isVisible());
    QVERIFY(!h.child<QLabel>("Lb_Filecount")->isVisible());
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・調査終了"));
    // あ, い, 日, 本, 語, a, b, c, A, B, C, the tab, the space and the ideographic space.
    QCOMPARE(h.window().displayList().Count, 14);
    QCOMPARE(h.window().resultTable().rowCount(), 14);
    QVERIFY(h.boxes.shown.isEmpty());
}

void SurveyTest::dropOfAJapaneseName()
{
    WindowHarness h;
    const QString path = h.writeFile(Text("日本語の文章.txt"), kFileB);
    h.dropFiles({path});
    QCOMPARE(h.window().inputPaths(), Bytes({path}));
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), QStringList{Text("日本語の文章.txt")});
    QCOMPARE(h.child<MemoView>("KeikaLog")->toPlainText(),
             QStringLiteral("---  1 / 1 --- ") + path + Text("\n・・・終了"));
}

void SurveyTest::droppedArchiveStandsForItsMembers()
{
    WindowHarness h;
    // "あabc", CR LF, compressed with gzip.
    const QString gz = h.writeFile(
        QStringLiteral("note.txt.gz"),
        QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\x6B\x5A\x90\x98\x94\xCC\xCB\x05\x00\x14\xB6\x6E\xB1\x07"
                   "\x00\x00\x00",
                   27));
    h.dropFiles({gz});
    const QString member = gz + QStringLiteral("/note.txt");
    QCOMPARE(h.window().inputPaths(), Bytes({member}));
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), QStringList{QStringLiteral("note.txt")});
    QCOMPARE(h.child<MemoView>("KeikaLog")->toPlainText(),
             QStringLiteral("---  1 / 1 --- ") + member + Text("\n・・・終了"));
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("合計サイズ        ： 7\n")));
}

void SurveyTest::dropWithoutLocalFileShowsDropError()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    h.dropFiles({a});
    const QString report = h.child<MemoView>("LogWindow")->toPlainText();

    h.sendDrop({QUrl(QStringLiteral("https://example.com/remote.txt"))});
    QCoreApplication::processEvents();

    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].text, Text("ファイル名を受け取れませんでした"));
    QCOMPARE(h.boxes.shown[0].title, QStringLiteral("Drop Error"));
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(h.window().inputPaths(), Bytes({a}));
    QCOMPARE(h.child<MemoView>("LogWindow")->toPlainText(), report);
}

void SurveyTest::dropDuringARunIsRefused()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString b = h.writeFile(QStringLiteral("b.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);

    // The second drop is queued behind the start of the first run, so it arrives while the run
    // lets the event loop handle pending events.
    h.sendDrop(LocalUrls({a, b}));
    h.postDrop({c});
    // So do a click on 開く and one on 更新.
    h.dialogs.openAnswer = OpenChoice{{c}, 1};
    QMetaObject::invokeMethod(h.child<QToolButton>("Sp_OpenFile"), "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(h.child<QPushButton>("Bt_Kousin"), "click", Qt::QueuedConnection);
    QVERIFY(h.waitForRuns(1));
    QTest::qWait(50);

    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(h.window().inputPaths(), Bytes({a, b}));
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("入力ファイル数    ： 2\n")));
    QCOMPARE(h.dialogs.openCalls, 0);
    // Three beeps refused the drop, the open and the rebuild; one ended the table fill.
    QCOMPARE(h.beeper.beeps, 4);
}

// Enough files for the report to reach the memo in many pieces and for most repaints of the
// progress to be skipped: nothing of either may be lost, doubled or reordered.
void SurveyTest::manyFilesGiveTheWholeReportAndProgress()
{
    WindowHarness h;
    QStringList paths;
    for (int i = 0; i < 400; ++i) {
        paths << h.writeFile(QStringLiteral("%1.txt").arg(i, 3, 10, QLatin1Char('0')), i % 3 == 0 ? kFileB : kFileA);
    }
    paths << h.folder() + QStringLiteral("/missing.txt");
    // The same run through the engine alone, as the reference.
    CharCatalogue catalogue;
    kazoemi::testing::RecordingView engine;
    Survey survey(catalogue, engine);
    survey.state().paths = Bytes(paths);
    survey.state().now = kazoemi::testing::fixedTime;
    survey.RunSurvey();
    auto* report = h.child<MemoView>("LogWindow");
    auto* bar = h.child<QProgressBar>("PBar");
    int lastBarValue = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) { lastBarValue = value; });

    for (int run = 0; run < 2; ++run) {
        h.dropFiles(paths);

        const QStringList shown = report->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), static_cast<qsizetype>(engine.report.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (i != 2) {  // the heading's date and time
                QCOMPARE(shown[i], ToQString(engine.report[static_cast<std::size_t>(i)]));
            }
        }
        QStringList progress;
        for (const std::string& line : engine.progress) {
            progress << ToQString(line);
        }
        QCOMPARE(h.child<MemoView>("KeikaLog")->toPlainText().split(QLatin1Char('\n')), progress);
        QCOMPARE(lastBarValue, 401);
        QCOMPARE(bar->maximum(), 401);
    }
    // The memo holds the last run's report and nothing of the first.
    QCOMPARE(report->lineCount(), engine.report.size());
    QCOMPARE(report->lineHeight(), QFontMetrics(report->font()).height());
    QVERIFY(report->cursorPosition() == MemoPosition{});
    // The report follows a new font size like any text of the memo.
    auto* size = h.child<QComboBox>("Cb_FileFontSize");
    const int heightBefore = report->lineHeight();
    size->setCurrentIndex(size->currentIndex() + 3);
    QCOMPARE(report->lineHeight(), QFontMetrics(report->font()).height());
    QVERIFY(report->lineHeight() > heightBefore);
}

// After a run the report shows its start and the progress log its end, as the last lines are
// the ones worth reading there; Ctrl+End and Ctrl+Home take the report's caret to either end.
void SurveyTest::memosKeepTheirEndsAndKeys()
{
    WindowHarness h;
    QStringList paths;
    for (int i = 0; i < 60; ++i) {
        paths << h.writeFile(QStringLiteral("%1.txt").arg(i, 2, 10, QLatin1Char('0')), kFileA);
    }
    h.dropFiles(paths);
    auto* report = h.child<MemoView>("LogWindow");
    auto* progress = h.child<MemoView>("KeikaLog");
    QCOMPARE(progress->lineCount(), std::size_t{120});
    QVERIFY(progress->verticalScrollBar()->maximum() > 0);
    QCOMPARE(progress->verticalScrollBar()->value(), progress->verticalScrollBar()->maximum());
    QVERIFY(report->verticalScrollBar()->maximum() > 0);
    QCOMPARE(report->verticalScrollBar()->value(), 0);

    h.window().showPage(0);
    report->setFocus();
    QTest::keyClick(report, Qt::Key_End, Qt::ControlModifier);
    const std::size_t last = report->lineCount() - 1;
    QVERIFY(report->cursorPosition() == (MemoPosition{last, report->lineText(last).size()}));
    QCOMPARE(report->verticalScrollBar()->value(), report->verticalScrollBar()->maximum());
    QTest::keyClick(report, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(report->cursorPosition() == MemoPosition{});
    QCOMPARE(report->verticalScrollBar()->value(), 0);

    // A second run starts both memos afresh and leaves them the same way.
    h.dropFiles(paths.mid(0, 50));
    QCOMPARE(progress->lineCount(), std::size_t{100});
    QCOMPARE(progress->verticalScrollBar()->value(), progress->verticalScrollBar()->maximum());
    QCOMPARE(report->verticalScrollBar()->value(), 0);
}

// With フォルダー内のファイルも調べる ticked, a dropped folder stands for every file below it in
// byte order of the whole paths, whatever order the file system lists them in, and a file
// dropped with it keeps its place; cleared, the folder is a file that cannot be opened.
void SurveyTest::droppedFolder_data()
{
    QTest::addColumn<bool>("subDir");
    QTest::addColumn<QStringList>("expected");  // below the test folder
    QTest::addColumn<int>("errors");
    QTest::newRow("ticked") << true
                            << QStringList({QStringLiteral("tree/A.txt"), QStringLiteral("tree/a-1.txt"),
                                            QStringLiteral("tree/a/B.txt"), QStringLiteral("tree/a/z.txt"),
                                            QStringLiteral("tree/b.txt"), QStringLiteral("c.txt")})
                            << 0;
    QTest::newRow("cleared") << false << QStringList({QStringLiteral("tree"), QStringLiteral("c.txt")}) << 1;
}

void SurveyTest::droppedFolder()
{
    QFETCH(bool, subDir);
    QFETCH(QStringList, expected);
    QFETCH(int, errors);

    WindowHarness h;
    QDir folder(h.folder());
    QVERIFY(folder.mkpath(QStringLiteral("tree/a")));
    QVERIFY(folder.mkpath(QStringLiteral("tree/empty")));
    for (const char* name : {"tree/b.txt", "tree/a/z.txt", "tree/a-1.txt", "tree/A.txt", "tree/a/B.txt", "c.txt"}) {
        h.writeFile(QString::fromLatin1(name), kFileA);
    }
    h.child<QCheckBox>("Ck_SubDir")->setChecked(subDir);

    h.dropFiles({folder.filePath(QStringLiteral("tree")), folder.filePath(QStringLiteral("c.txt"))});

    QStringList paths;
    QStringList names;
    for (const QString& path : expected) {
        paths << folder.filePath(path);
        names << path.section(QLatin1Char('/'), -1);
    }
    QCOMPARE(h.window().inputPaths(), Bytes(paths));
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), names);
    const QString report = h.child<MemoView>("LogWindow")->toPlainText();
    QVERIFY(report.contains(Text("入力ファイル数    ： ") + QString::number(expected.size()) + QLatin1Char('\n')));
    QVERIFY(report.contains(Text("エラーファイル数  ： ") + QString::number(errors) + QLatin1Char('\n')));
    QVERIFY(h.boxes.shown.isEmpty());
}

void SurveyTest::closeDuringARunAsksToCancelIt_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("yes: the run is cancelled and the window closes") << true;
    QTest::newRow("no: the run goes on and the window stays") << false;
}

// A close request during a run asks first. Yes saves the settings, ends the run before its next
// file and closes without a log of the half run; No changes nothing.
void SurveyTest::closeDuringARunAsksToCancelIt()
{
    QFETCH(bool, cancel);
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString held = h.writeFile(QStringLiteral("held.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);
    QVERIFY(!QFile::exists(h.window().appPaths().settingsPath));
    RunHold hold(h, held);
    h.boxes.answer = cancel ? MsgAnswer::Yes : MsgAnswer::No;

    h.sendDrop(LocalUrls({a, held, c}));
    QVERIFY(hold.waitUntilReached());
    QVERIFY(h.window().surveyRunning());
    QVERIFY(!h.window().close());
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].text, Text("調査中です。調査を中止して終了しますか？"));
    QCOMPARE(h.boxes.shown[0].kind, mkYesNo);
    hold.release();
    QVERIFY(h.waitForRuns(1));
    const QString report = h.child<MemoView>("LogWindow")->toPlainText();
    if (cancel) {
        QTRY_VERIFY(!h.window().isVisible());
        QVERIFY(QFile::exists(h.window().appPaths().settingsPath));
        QVERIFY(report.contains(Text("調査を中止しました")));
        QVERIFY(!QFile::exists(h.window().appPaths().logPath));
    } else {
        QVERIFY(h.window().isVisible());
        QVERIFY(!QFile::exists(h.window().appPaths().settingsPath));
        QVERIFY(report.contains(Text("処理ファイル数    ： 3\n")));
        QVERIFY(QFile::exists(h.window().appPaths().logPath));
    }
    QCOMPARE(h.boxes.shown.size(), 1);
}

void SurveyTest::cancelMidRunKeepsNothingOfIt_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("the cancel button") << false;
    QTest::newRow("Esc") << true;
}

// 中止 (or Esc) ends the run before its next file: the report says so, and the table, the
// figures, the log file and a save get nothing of it, not even the last survey's table.
void SurveyTest::cancelMidRunKeepsNothingOfIt()
{
    QFETCH(bool, escape);
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString held = h.writeFile(QStringLiteral("held.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);
    h.dropFiles({c});
    QVERIFY(h.window().displayList().Count > 0);
    const QByteArray logBefore = ReadAll(h.window().appPaths().logPath);
    QVERIFY(!logBefore.isEmpty());
    auto* stop = h.child<QToolButton>("Sp_Cancel");
    QVERIFY(stop != nullptr && !stop->isEnabled());

    RunHold hold(h, held);
    h.sendDrop(LocalUrls({a, held, c}));
    QVERIFY(hold.waitUntilReached());
    QVERIFY(stop->isEnabled());
    if (escape) {
        QTest::keyClick(&h.window(), Qt::Key_Escape);
    } else {
        stop->click();
    }
    hold.release();
    QVERIFY(h.waitForRuns(2));

    QVERIFY(!stop->isEnabled());
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("調査を中止しました")));
    QCOMPARE(h.child<QLabel>("SBar")->text().left(9), Text("調査を中止しました"));
    QCOMPARE(h.window().displayList().Count, 0);
    QCOMPARE(h.window().resultTable().rowCount(), 1);
    QCOMPARE(h.window().resultTable().index(0, 2).data().toString(), QString());
    QVERIFY(h.child<QLabel>("Lb_Stats")->text().isEmpty());
    QCOMPARE(ReadAll(h.window().appPaths().logPath), logBefore);
    QVERIFY(!h.child<QToolButton>("Sp_SaveSurvey")->isEnabled());
    QVERIFY(h.boxes.shown.isEmpty());
    // 更新 has no counts of the half run to show either.
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(h.window().displayList().Count, 0);

    // The next run is a whole one.
    h.opener.beforeOpen = nullptr;
    h.dropFiles({a, held, c});
    QCOMPARE(h.window().completedRuns(), 3);
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("処理ファイル数    ： 3\n")));
    QVERIFY(h.window().displayList().Count > 0);
}

void SurveyTest::dropDuringARunAsksToCancelIt_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("yes: the new files are surveyed") << true;
    QTest::newRow("no: the run goes on") << false;
}

void SurveyTest::dropDuringARunAsksToCancelIt()
{
    QFETCH(bool, cancel);
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString held = h.writeFile(QStringLiteral("held.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);
    RunHold hold(h, held);
    h.boxes.answer = cancel ? MsgAnswer::Yes : MsgAnswer::No;

    h.sendDrop(LocalUrls({a, held, c}));
    QVERIFY(hold.waitUntilReached());
    h.window().FormDropFiles(LocalUrls({c}));
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].text, Text("調査中です。調査を中止して、新しいファイルを調べますか？"));
    hold.release();
    QVERIFY(h.waitForRuns(cancel ? 2 : 1));
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.window().completedRuns(), cancel ? 2 : 1);
    QCOMPARE(h.window().inputPaths(), cancel ? Bytes({c}) : Bytes({a, held, c}));
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(
        Text("処理ファイル数    ： ") + (cancel ? QStringLiteral("1") : QStringLiteral("3")) + QLatin1Char('\n')));
    QCOMPARE(h.boxes.shown.size(), 1);
}

// While a run waits on a file the window's event loop goes on: timers fire, and the window
// repaints.
void SurveyTest::windowAnswersDuringARun()
{
    WindowHarness h;
    const QString held = h.writeFile(QStringLiteral("held.txt"), kFileB);
    RunHold hold(h, held);
    h.sendDrop(LocalUrls({held}));
    QVERIFY(hold.waitUntilReached());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(h.window().surveyRunning());
    h.window().showPage(1);
    QCOMPARE(h.child<QTabWidget>("Pc_Page")->currentIndex(), 1);
    hold.release();
    QVERIFY(h.waitForRuns(1));
}

// A run that processed nothing (a folder dropped with 下位フォルダー off) leaves no table of the
// last survey behind to be exported as if it were this one's.
void SurveyTest::runThatProcessesNothingEmptiesTheTable()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    QVERIFY(h.window().displayList().Count > 0);
    QVERIFY(!h.child<QLabel>("Lb_Stats")->text().isEmpty());
    QDir(h.folder()).mkdir(QStringLiteral("sub"));
    h.child<QCheckBox>("Ck_SubDir")->setChecked(false);
    h.dropFiles({h.folder() + QStringLiteral("/sub")});
    QCOMPARE(h.window().completedRuns(), 2);
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("処理ファイル数    ： 0\n")));
    QCOMPARE(h.window().displayList().Count, 0);
    QCOMPARE(h.window().resultTable().rowCount(), 1);
    QCOMPARE(h.window().resultTable().index(0, 3).data().toString(), QString());
    QVERIFY(h.child<QLabel>("Lb_Stats")->text().isEmpty());
    // The export has nothing to write.
    const QString out = h.folder() + QStringLiteral("/out.txt");
    h.dialogs.saveAnswer = out;
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    QVERIFY(!QFile::exists(out));
}

// Files that look like another encoding in Shift_JIS mode: a bar above the report says so until it
// is dismissed, and 自動判別で読み直す surveys the same files again, each in its own encoding.
void SurveyTest::encodingBarOffersToReadAgain()
{
    WindowHarness h;
    auto* bar = h.child<QWidget>("Pn_EncodingBar");
    QVERIFY(bar != nullptr && bar->isHidden());
    const QString u = h.writeFile(QStringLiteral("u.txt"), QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"));  // 日本語
    const QString sjis = h.writeFile(QStringLiteral("s.txt"), kFileB);
    h.dropFiles({u, sjis});
    QVERIFY(!bar->isHidden());
    const QString notice = Text("UTF-8 と見られるファイルが 1 個あります（入力文字コードを自動判別にすると、その文字コードで読みます）");
    QCOMPARE(h.child<QLabel>("Lb_EncodingNotice")->text(), notice);
    // A hint on the status line does not take it away.
    h.child<QLabel>("SBar")->setText(QString());
    QVERIFY(!bar->isHidden());

    h.child<QPushButton>("Bt_Reread")->click();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.window().completedRuns(), 2);
    QCOMPARE(h.child<QComboBox>("Cb_InputCode")->currentText(), Text("自動判別"));
    QCOMPARE(h.window().inputPaths(), Bytes({u, sjis}));
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), QStringList({QStringLiteral("u.txt  (UTF-8)"), QStringLiteral("s.txt  (Shift_JIS)")}));
    QVERIFY(bar->isHidden());
    ResultTableModel& model = h.window().resultTable();
    QStringList characters;
    for (int row = 0; row < model.rowCount(); ++row) {
        characters << model.index(row, 2).data().toString();
    }
    QVERIFY(characters.contains(Text("日")));
    QVERIFY(!characters.contains(Text("縺")));

    // Shown again by a run in Shift_JIS mode, and dismissed by its close button.
    h.child<QComboBox>("Cb_InputCode")->setCurrentIndex(h.child<QComboBox>("Cb_InputCode")->findText(QStringLiteral("Shift_JIS")));
    h.dropFiles({u});
    QVERIFY(!bar->isHidden());
    h.child<QToolButton>("Bt_CloseBar")->click();
    QVERIFY(bar->isHidden());
    QVERIFY(h.boxes.shown.isEmpty());
}

// A name clicked in the input-file list brings that file's report to the top of the report; a path
// surveyed twice has two, found in order; a file that could not be read has none, and says so.
void SurveyTest::fileListClickShowsThatFilesReport()
{
    WindowHarness h;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << h.writeFile(QStringLiteral("f%1.txt").arg(i), kFileA);
    }
    paths << paths[3] << h.folder() + QStringLiteral("/missing.txt");
    h.dropFiles(paths);
    auto* list = h.child<QListView>("Lb_InFiles");
    auto* report = h.child<MemoView>("LogWindow");
    h.window().showPage(0);
    const auto clickRow = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    };
    const auto nameLineOf = [report](std::size_t top) { return report->lineText(top + 1); };
    for (const int row : {7, 3, 12, 0}) {
        list->scrollTo(list->model()->index(row, 0));
        clickRow(row);
        const std::size_t top = report->firstVisibleLine();
        QCOMPARE(report->lineText(top), QString(60, QLatin1Char('=')));
        QCOMPARE(nameLineOf(top), Text("ファイル名  ： ") + paths[row]);
        if (row == 12) {  // the second section of f3.txt, after the first one
            list->scrollTo(list->model()->index(3, 0));
            clickRow(3);
            QVERIFY(report->firstVisibleLine() < top);
        }
    }
    list->scrollTo(list->model()->index(13, 0));
    clickRow(13);
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("このファイルの調査結果はありません（読めなかったファイルです）"));
}

// Names that two files share are told apart by their folder; every row's tooltip has the path.
void SurveyTest::sharedNamesShowTheirFolder()
{
    WindowHarness h;
    QDir(h.folder()).mkdir(QStringLiteral("one"));
    QDir(h.folder()).mkdir(QStringLiteral("two"));
    const QString a = h.writeFile(QStringLiteral("one/ls.1.txt"), kFileA);
    const QString b = h.writeFile(QStringLiteral("two/ls.1.txt"), kFileB);
    const QString c = h.writeFile(QStringLiteral("one/other.txt"), kFileC);
    h.dropFiles({a, b, c});
    auto* list = h.child<QListView>("Lb_InFiles");
    QCOMPARE(Items(list), QStringList({QStringLiteral("ls.1.txt  [") + h.folder() + QStringLiteral("/one]"),
                                       QStringLiteral("ls.1.txt  [") + h.folder() + QStringLiteral("/two]"),
                                       QStringLiteral("other.txt")}));
    QCOMPARE(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(), b);
    QCOMPARE(list->model()->index(2, 0).data(Qt::ToolTipRole).toString(), c);
}

void SurveyTest::openDialogSurveysTheChosenFiles()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString c = h.writeFile(QStringLiteral("c.txt"), kFileC);
    h.dialogs.openAnswer = OpenChoice{{c, a}, 2};

    h.child<QToolButton>("Sp_OpenFile")->click();

    QVERIFY(h.waitUntilIdle());

    QCOMPARE(h.dialogs.openCalls, 1);
    QCOMPARE(h.dialogs.lastFilters, QStringList({Text("テキスト (*.txt) (*.txt)"), Text("すべてのファイル (*)")}));
    QCOMPARE(h.dialogs.lastFilterIndex, 1);
    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(h.window().inputPaths(), Bytes({c, a}));  // in the dialog's order
    QCOMPARE(h.window().LastFilterIndex(), 2);

    h.dialogs.openAnswer = OpenChoice{{a}, 2};
    h.child<QToolButton>("Sp_OpenFile")->click();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.dialogs.lastFilterIndex, 2);  // the filter chosen last time is preselected
    QCOMPARE(h.window().inputPaths(), Bytes({a}));
}

void SurveyTest::cancelledOpenChangesNothing()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    h.dropFiles({a});
    h.dialogs.openAnswer = std::nullopt;

    h.child<QToolButton>("Sp_OpenFile")->click();

    QVERIFY(h.waitUntilIdle());

    QCOMPARE(h.dialogs.openCalls, 1);
    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(h.window().inputPaths(), Bytes({a}));
    QCOMPARE(h.window().LastFilterIndex(), 1);
}

void SurveyTest::filePatternsChooseTheFilesOfAFolder_data()
{
    QTest::addColumn<bool>("drop");         // a drop of the folder (and a named file) instead of 開く's folder
    QTest::addColumn<int>("filterIndex");   // the file type chosen in 開く before, 0 for none yet
    QTest::addColumn<QStringList>("expected");
    const QStringList text{QStringLiteral("tree/A.TXT"), QStringLiteral("tree/a.txt"), QStringLiteral("tree/sub/c.txt")};
    QTest::newRow("開く: the first type until one is chosen") << false << 0 << text;
    QTest::newRow("開く: the type chosen") << false << 2 << QStringList{QStringLiteral("tree/b.c")};
    QTest::newRow("開く: every file")
        << false << 3
        << QStringList{QStringLiteral("tree/A.TXT"), QStringLiteral("tree/a.txt"), QStringLiteral("tree/b.c"),
                       QStringLiteral("tree/d.md"), QStringLiteral("tree/sub/c.txt")};
    QTest::newRow("a drop: a named file stays whatever its name")
        << true << 0 << (QStringList(text) << QStringLiteral("named.md"));
    QTest::newRow("a drop: the type chosen")
        << true << 2 << QStringList{QStringLiteral("tree/b.c"), QStringLiteral("named.md")};
}

// The file types of 設定 choose the files of a folder, one chosen with 開く's フォルダーを開く (with
// or without the sub-folder setting) or dropped with it ticked: those of the type last chosen in
// 開く, the first type until then. A file named itself is always surveyed.
void SurveyTest::filePatternsChooseTheFilesOfAFolder()
{
    QFETCH(bool, drop);
    QFETCH(int, filterIndex);
    QFETCH(QStringList, expected);
    WindowHarness h(QString(), false);
    h.writeSettings("[Filters]\r\n0=" + Sjis("テキスト (*.txt)|*.txt") + "\r\n1=C (*.c)|*.c\r\n");
    h.show();
    QDir folder(h.folder());
    for (const char* name : {"tree/a.txt", "tree/A.TXT", "tree/b.c", "tree/d.md", "tree/sub/c.txt", "named.md"}) {
        QVERIFY(folder.mkpath(QFileInfo(folder.filePath(QString::fromLatin1(name))).path()));
        h.writeFile(QString::fromLatin1(name), kFileA);
    }
    if (filterIndex > 0) {
        h.dialogs.openAnswer = OpenChoice{{folder.filePath(QStringLiteral("named.md"))}, filterIndex};
        h.child<QToolButton>("Sp_OpenFile")->click();
        QVERIFY(h.waitUntilIdle());
        QCOMPARE(h.window().LastFilterIndex(), filterIndex);
    }
    const int runs = h.window().completedRuns();
    if (drop) {
        h.child<QCheckBox>("Ck_SubDir")->setChecked(true);
        h.dropFiles({folder.filePath(QStringLiteral("tree")), folder.filePath(QStringLiteral("named.md"))});
    } else {
        h.child<QCheckBox>("Ck_SubDir")->setChecked(false);
        h.dialogs.openFolderAnswer = folder.filePath(QStringLiteral("tree"));
        auto* item = h.window().findChild<QAction*>(QStringLiteral("PM_OpenFolder"));
        QVERIFY(item != nullptr);
        QVERIFY(h.child<QToolButton>("Sp_OpenFile")->menu()->actions().contains(item));
        item->trigger();
        QCOMPARE(h.dialogs.openFolderCalls, 1);
    }
    QVERIFY(h.waitForRuns(runs + 1));
    QStringList paths;
    for (const QString& path : expected) {
        paths << folder.filePath(path);
    }
    QCOMPARE(h.window().inputPaths(), Bytes(paths));
}

void SurveyTest::nameFiltersFromEntries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("filters");
    // The dialog shows what stands before the last parentheses: the description as written.
    QTest::newRow("one entry") << QStringList{Text("テキスト (*.txt)|*.txt")}
                               << QStringList{Text("テキスト (*.txt) (*.txt)")};
    QTest::newRow("two entries joined by one bar")
        << QStringList{Text("テキスト (*.txt)|*.txt"), QStringLiteral("C (*.c)|*.c")}
        << QStringList{Text("テキスト (*.txt) (*.txt)"), QStringLiteral("C (*.c) (*.c)")};
    QTest::newRow("description without its pattern")
        << QStringList{QStringLiteral("Logs|*.log")} << QStringList{QStringLiteral("Logs (*.log)")};
    QTest::newRow("semicolon patterns")
        << QStringList{QStringLiteral("Text|*.txt;*.doc")} << QStringList{QStringLiteral("Text (*.txt *.doc)")};
    QTest::newRow("description naming semicolon patterns")
        << QStringList{QStringLiteral("Shift-JIS (*.sjis;*.txt)|*.sjis;*.txt")}
        << QStringList{QStringLiteral("Shift-JIS (*.sjis;*.txt) (*.sjis *.txt)")};
    QTest::newRow("star dot star is every file")
        << QStringList{Text("すべて (*.*)|*.*")} << QStringList{Text("すべて (*.*) (*)")};
    QTest::newRow("star dot star among others")
        << QStringList{QStringLiteral("Any|*.txt; *.*")} << QStringList{QStringLiteral("Any (*.txt *)")};
    QTest::newRow("entry without a bar shifts the pairs after it")
        << QStringList{QStringLiteral("All"), QStringLiteral("*.*|Text|*.txt")}
        << QStringList{QStringLiteral("All (*)"), QStringLiteral("Text (*.txt)")};
    QTest::newRow("a lone description at the end is dropped")
        << QStringList{QStringLiteral("Text|*.txt"), QStringLiteral("Lone")}
        << QStringList{QStringLiteral("Text (*.txt)")};
}

void SurveyTest::nameFiltersFromEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, filters);
    QCOMPARE(NameFiltersFromEntries(entries), filters);
}

void SurveyTest::openDialogShowsTheFilterNamesAsWritten()
{
    QTemporaryDir dir;
    for (const char* name : {"README", "a.sjis", "b.txt", "c.doc"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList filters = NameFiltersFromEntries(
        {QStringLiteral("Shift-JIS (*.sjis;*.txt)|*.sjis;*.txt"), Text("すべて (*.*)|*.*")});

    QStringList shownNames;
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        dialog->setDirectory(dir.path());
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; types != nullptr && i < types->count(); ++i) {
            shownNames << types->itemText(i);
        }
        // The second filter was preselected: every file, also those without a dot.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 4; }, 5000);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    QtFileDialogs dialogs;
    QVERIFY(!dialogs.openFiles(nullptr, filters, 2).has_value());

    QCOMPARE(shownNames, QStringList({QStringLiteral("Shift-JIS (*.sjis;*.txt)"), Text("すべて (*.*)")}));
    listed.sort();
    QCOMPARE(listed, QStringList({QStringLiteral("README"), QStringLiteral("a.sjis"), QStringLiteral("b.txt"),
                                  QStringLiteral("c.doc")}));
}

void SurveyTest::progressLogIsAppendedPerRun()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString missing = h.folder() + QStringLiteral("/missing.txt");
    const QString logPath = h.window().appPaths().logPath;

    h.dropFiles({a});
    const QByteArray first = ReadAll(logPath);
    QVERIFY(first.startsWith(Sjis("●")));
    QVERIFY(first.contains(QByteArray("\r\n---  1 / 1 --- ") + QFile::encodeName(a) + "\r\n"));
    QVERIFY(first.endsWith(Sjis("・・・終了") + "\r\n\r\n"));

    h.dropFiles({missing});
    const QByteArray both = ReadAll(logPath);
    QVERIFY(both.startsWith(first));  // the first block stays byte for byte
    const QByteArray second = both.mid(first.size());
    QVERIFY(second.startsWith(Sjis("●")));
    QVERIFY(second.contains(Sjis("エラー  ==> ")));
    // The error file turned the window to the progress log.
    QCOMPARE(h.child<QTabWidget>("Pc_Page")->currentIndex(), 2);
}

void SurveyTest::progressLogOffWritesNothing()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    h.child<QCheckBox>("Ck_OutLog")->setChecked(false);
    h.dropFiles({a});
    QVERIFY(!QFile::exists(h.window().appPaths().logPath));
}

void SurveyTest::logWriteFailureShowsTheGeneralErrorBox()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    // A folder where the log file should be: opening it for appending fails.
    QVERIFY(QDir().mkpath(h.window().appPaths().logPath));

    h.dropFiles({a});

    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].title, AppTitle());
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    QVERIFY(h.boxes.shown[0].text.endsWith(QLatin1Char('.')));
    // The run itself was complete before the log was written.
    QVERIFY(h.child<MemoView>("LogWindow")->toPlainText().contains(Text("処理ファイル数    ： 1\n")));
    QCOMPARE(h.window().displayList().Count, 5);
    QVERIFY(!h.window().surveyRunning());
}

void SurveyTest::logFileThatIsAFifoIsRefusedAtOnce()
{
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    // Opening a FIFO for writing waits for a reader: the window would hang at the end of the run.
    QVERIFY(::mkfifo(QFile::encodeName(h.window().appPaths().logPath).constData(), 0600) == 0);

    h.dropFiles({a});

    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].title, AppTitle());
    QVERIFY2(h.boxes.shown[0].text.contains(ToQString(NotRegularFileText())), qPrintable(h.boxes.shown[0].text));
    QVERIFY(!h.window().surveyRunning());
}

void SurveyTest::dropIsAnsweredAsACopy_data()
{
    QTest::addColumn<int>("possible");     // Qt::DropActions the source offers
    QTest::addColumn<int>("modifiers");    // the keys held, which make the proposed action
    QTest::addColumn<int>("answer");       // Qt::DropAction the window answers; Ignore: refused
    const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
    QTest::newRow("copy proposed") << (copy | move) << int(Qt::NoModifier) << copy;
    // A file manager that proposes a move deletes the file once the drop is answered as one.
    QTest::newRow("move proposed with Shift") << (copy | move) << int(Qt::ShiftModifier) << copy;
    QTest::newRow("link proposed with Alt") << (copy | move | link) << int(Qt::AltModifier) << copy;
    QTest::newRow("move or link offered") << (move | link) << int(Qt::ShiftModifier) << link;
    QTest::newRow("link only") << link << int(Qt::NoModifier) << link;
    QTest::newRow("move only: refused") << move << int(Qt::NoModifier) << int(Qt::IgnoreAction);
}

void SurveyTest::dropIsAnsweredAsACopy()
{
    QFETCH(int, possible);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    WindowHarness h;
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    QMimeData mime;
    mime.setUrls(LocalUrls({a}));
    const auto actions = Qt::DropActions(possible);
    const auto keys = Qt::KeyboardModifiers(modifiers);

    QDragEnterEvent enter(QPoint(100, 100), actions, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(&h.window(), &enter);
    QDragMoveEvent over(QPoint(120, 120), actions, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(&h.window(), &over);
    QDropEvent drop(QPointF(120, 120), actions, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(&h.window(), &drop);

    if (answer == Qt::IgnoreAction) {
        QVERIFY(!enter.isAccepted());
        QVERIFY(!drop.isAccepted());
        QTest::qWait(50);
        QCOMPARE(h.window().completedRuns(), 0);
        return;
    }
    QVERIFY(enter.isAccepted());
    QCOMPARE(int(enter.dropAction()), answer);
    QVERIFY(over.isAccepted());
    QCOMPARE(int(over.dropAction()), answer);
    QVERIFY(drop.isAccepted());
    QCOMPARE(int(drop.dropAction()), answer);
    QVERIFY(h.waitForRuns(1));
    QCOMPARE(h.window().inputPaths(), Bytes({a}));
}

void SurveyTest::fontSizeChosenDuringARunHoldsForItsReport()
{
    WindowHarness h;
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << h.writeFile(QStringLiteral("f%1.txt").arg(i), kFileA);
    }
    auto* sizes = h.child<QComboBox>("Cb_FileFontSize");
    bool changedDuringTheRun = false;
    // Queued behind the start of the run, so it comes while the run lets events through.
    h.sendDrop(LocalUrls(files));
    QTimer::singleShot(0, &h.window(), [&] {
        changedDuringTheRun = h.window().surveyRunning();
        sizes->setCurrentIndex(15);  // "20"
    });
    QVERIFY(h.waitForRuns(1));
    QVERIFY(changedDuringTheRun);

    // The finished report is shown in the size chosen, not the one the run started with: the
    // memo draws every line with its own font, and its lines follow that font's height.
    auto* report = h.child<MemoView>("LogWindow");
    QCOMPARE(report->font().pointSize(), 20);
    QCOMPARE(report->lineHeight(), QFontMetrics(report->font()).height());
    QVERIFY(report->toPlainText().contains(Text("処理ファイル数    ： 5\n")));
}

void SurveyTest::commandLineFilesAreSurveyedAtStart()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    for (const auto& [path, bytes] : {std::pair{a, kFileA}, std::pair{b, kFileB}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString shots = dir.filePath(QStringLiteral("shots"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KAZOEMI_CONFIG_DIR"), config);
    // The picture mode makes the program end on its own once the start-up survey is done.
    environment.insert(QStringLiteral("KAZOEMI_SCREENSHOT_DIR"), shots);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(KAZOEMI_GUI_PATH), {QStringLiteral("a.txt"), b});
    // A second or two as built normally; the whole program built with ThreadSanitizer (every
    // allocation of Qt's drawing goes through it) takes about a minute for its nine pictures.
    QVERIFY(program.waitForFinished(300000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // A relative name is surveyed under its full path, in command-line order.
    const QByteArray log = ReadAll(QDir(config).filePath(QStringLiteral("kazoemi.log")));
    QVERIFY(log.contains(QByteArray("---  1 / 2 --- ") + QFile::encodeName(a) + "\r\n"));
    QVERIFY(log.contains(QByteArray("---  2 / 2 --- ") + QFile::encodeName(b) + "\r\n"));
    QVERIFY(QFile::exists(QDir(config).filePath(QStringLiteral("kazoemi.ini"))));
    // Six pages of the window and the chart window's three.
    QCOMPARE(QDir(shots).entryList({QStringLiteral("*.png")}).size(), 9);
}

// The encoding chosen on the settings page (from the settings file or by the user) reads every
// file of the next run; outside Shift_JIS mode the list names each file's, and in Shift_JIS mode
// the status line tells of files that look like another encoding.
void SurveyTest::inputEncodingOfEachFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("chosen");  // the item picked after the start; empty: none
    QTest::addColumn<QString>("shown");   // the combo's item at the run
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reportLine");  // a line the report must hold; empty: none

    const QString lookalikes = Text("・・・調査終了　UTF-8 と見られるファイルが 1 個、UTF-16LE と見られるファイルが "
                                    "1 個あります（入力文字コードを自動判別にすると、その文字コードで読みます）");
    QTest::newRow("no key: Shift_JIS, names as always, the lookalikes told")
        << QByteArray() << QString() << QStringLiteral("Shift_JIS")
        << QStringList{QStringLiteral("u.txt"), QStringLiteral("w.txt"), QStringLiteral("s.txt"),
                       QStringLiteral("m.txt")}
        << lookalikes << QString();
    QTest::newRow("1: each file's own")
        << QByteArray("[Opt]\r\nInputCode=1\r\n") << QString() << Text("自動判別")
        << QStringList{QStringLiteral("u.txt  (UTF-8)"), QStringLiteral("w.txt  (UTF-16LE)"),
                       QStringLiteral("s.txt  (Shift_JIS)"), QStringLiteral("m.txt")}
        << Text("・・・調査終了") << Text("文字コード  ： UTF-16LE");
    QTest::newRow("UTF-8 picked: every file as UTF-8 but the one with a byte-order mark")
        << QByteArray() << QStringLiteral("UTF-8") << QStringLiteral("UTF-8")
        << QStringList{QStringLiteral("u.txt  (UTF-8)"), QStringLiteral("w.txt  (UTF-16LE)"),
                       QStringLiteral("s.txt  (UTF-8)"), QStringLiteral("m.txt")}
        << Text("・・・調査終了") << Text("文字コード  ： UTF-8");
    QTest::newRow("5: EUC-JP")
        << QByteArray("[Opt]\r\nInputCode=5\r\n") << QString() << QStringLiteral("EUC-JP")
        << QStringList{QStringLiteral("u.txt  (EUC-JP)"), QStringLiteral("w.txt  (UTF-16LE)"),
                       QStringLiteral("s.txt  (EUC-JP)"), QStringLiteral("m.txt")}
        << Text("・・・調査終了") << Text("文字コード  ： EUC-JP");
}

void SurveyTest::inputEncodingOfEachFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);
    QFETCH(QString, status);
    QFETCH(QString, reportLine);

    WindowHarness h(QString(), false);
    if (!ini.isEmpty()) {
        h.writeSettings(ini);
    }
    h.show();
    auto* combo = h.child<QComboBox>("Cb_InputCode");
    if (!chosen.isEmpty()) {
        combo->setCurrentIndex(combo->findText(chosen));
    }
    QCOMPARE(combo->currentText(), shown);

    // 日本語 in UTF-8, in UTF-16LE with its byte-order mark, in Shift_JIS; and a file that is not there.
    const QString u = h.writeFile(QStringLiteral("u.txt"), QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"));
    const QString w = h.writeFile(QStringLiteral("w.txt"), QByteArray("\xff\xfe\xe5\x65\x2c\x67\x9e\x8a\x0a\x00", 10));
    const QString sjis = h.writeFile(QStringLiteral("s.txt"), kFileB);
    const QString missing = h.folder() + QStringLiteral("/m.txt");
    h.dropFiles({u, w, sjis, missing});

    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), listed);
    // Why the missing file is an error file comes first after the end of the run.
    QString told = status;
    told.insert(Text("・・・調査終了").size(), QStringLiteral("　") + missing + Text(": ファイルまたはフォルダーがありません"));
    QCOMPARE(h.child<QLabel>("SBar")->text(), told);
    const QString report = h.child<MemoView>("LogWindow")->toPlainText();
    QCOMPARE(report.contains(Text("文字コード")), !reportLine.isEmpty());
    if (!reportLine.isEmpty()) {
        QVERIFY(report.contains(reportLine + QLatin1Char('\n')));
    }

    // A new run lists the names afresh: no encoding of the last run stays beside them.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Shift_JIS")));
    h.dropFiles({sjis});
    QCOMPARE(Items(h.child<QListView>("Lb_InFiles")), QStringList{QStringLiteral("s.txt")});
}

QTEST_MAIN(SurveyTest)
#include "tst_survey.moc"
