// SPDX-License-Identifier: MIT
#include "windowtestkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTest>
#include <QUrl>

#include "chartwindow.h"
#include "helpwindow.h"
#include "util/sjistext.h"

namespace kazoemi::testkit {

// Drives the real main window from tests with its dialogs, message boxes and beeper replaced by
// fakes. Each fake dialog or message box records what it was called with and returns an answer the
// test has set beforehand. The harness passes pointers to these fakes and to the hooked opener
// into the window, and keeps test files in a temporary folder. A test then drops files on the
// window, and the wait methods pump the event loop until the window's run count or idle state
// shows that the survey has ended.
bool FakeMessageBoxes::showWithChoice(const QString& text, const QString& title, MsgKind kind, const QString& choice)
{
    shown.append({text, title, kind, choice});
    return takeChoice;
}

MsgAnswer FakeMessageBoxes::show(const QString& text, const QString& title, MsgKind kind)
{
    shown.append({text, title, kind, QString()});
    return answer;
}

std::optional<OpenChoice> FakeFileDialogs::openFiles(QWidget*, const QStringList& nameFilters,
                                                     int filterIndex)
{
    ++openCalls;
    lastFilters = nameFilters;
    lastFilterIndex = filterIndex;
    // The answer is not cleared, so later calls get it again until the test changes it.
    return openAnswer;
}

std::optional<QString> FakeFileDialogs::saveFile(QWidget*, const QString& initialPath)
{
    ++saveCalls;
    lastSaveInitial = initialPath;
    return saveAnswer;
}

std::optional<QString> FakeFileDialogs::openSurvey(QWidget*, const QString& folder)
{
    ++openSurveyCalls;
    lastOpenSurveyFolder = folder;
    return openSurveyAnswer;
}

std::optional<QString> FakeFileDialogs::saveSurvey(QWidget*, const QString& initialPath)
{
    ++saveSurveyCalls;
    lastSaveSurveyInitial = initialPath;
    return saveSurveyAnswer;
}

std::optional<QString> FakeFileDialogs::openFolder(QWidget*, const QString&)
{
    ++openFolderCalls;
    return openFolderAnswer;
}

std::optional<QSize> FakeFileDialogs::pictureSize(QWidget*, const QSize& proposed)
{
    ++pictureSizeCalls;
    lastPictureSizeProposed = proposed;
    if (cancelPictureSize) {
        return std::nullopt;
    }
    // Cancelling wins over a set answer. Otherwise, with 640x480 proposed and no answer set,
    // 640x480 comes back.
    return pictureSizeAnswer.value_or(proposed);
}

QByteArray Sjis(const char* utf8)
{
    const std::string bytes = Utf8ToSjis(utf8);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QList<QUrl> LocalUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

OpenResult HookedOpener::open(const std::string& path)
{
    {
        // The lock covers the hook alone: hooks run one at a time, while the opens after them may
        // overlap. A hook must not call open on this same object, because the mutex is not
        // recursive.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (beforeOpen) {
            beforeOpen(path);
        }
    }
    return DefaultFileOpener().open(path);
}

WindowHarness::WindowHarness(const QString& configDir, bool showWindow, const QString& kanjidicPath)
    : m_configDir(configDir.isEmpty() ? m_dir.filePath(QStringLiteral("config")) : configDir)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
    WindowOptions options;
    options.configDir = m_configDir;
    options.helpPath = m_dir.filePath(QStringLiteral("kazoemi.html"));
    options.kanjidicPath = kanjidicPath;
    options.messageBoxes = &boxes;
    options.fileDialogs = &dialogs;
    options.beeper = &beeper;
    options.opener = &opener;
    m_window = std::make_unique<TFmMain>(options);
    if (showWindow) {
        show();
    }
}

WindowHarness::~WindowHarness()
{
    // The window goes first, while the fakes, drop data and temporary folder it was given still
    // exist.
    m_window.reset();
}

void WindowHarness::show()
{
    m_window->show();
    QCoreApplication::processEvents();
}

std::vector<QWidget*> WindowHarness::openSecondaryWindows()
{
    dropFiles({writeFile(QStringLiteral("secondary.txt"), QByteArray("abcab\x82\xA0"))});
    // The page must exist before the help button is clicked; the constructor sets this path but
    // writes no file there.
    writeFile(QStringLiteral("kazoemi.html"), QByteArray("<html><body><p>help</p></body></html>"));
    std::vector<QWidget*> windows;
    m_window->findChild<QAbstractButton*>(QStringLiteral("Bt_Graph"))->click();
    windows.push_back(m_window->chartWindow());
    m_window->findChild<QAbstractButton*>(QStringLiteral("Sp_Help"))->click();
    QWidget* help = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpWindow*>(top) != nullptr && top->isVisible()) {
            help = top;
        }
    }
    windows.push_back(help);
    // lastWindow is asked only after ShowOccurrences succeeds; a failure still adds a null, so the
    // list keeps three entries.
    windows.push_back(m_window->whereWindows().ShowOccurrences(0) ? m_window->whereWindows().lastWindow() : nullptr);
    QCoreApplication::processEvents();
    return windows;
}

QString WindowHarness::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // WriteOnly truncates, so reusing a name replaces the old contents. A short write counts as
    // failure and aborts the test program.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write a test file");
    }
    return path;
}

void WindowHarness::writeSettings(const QByteArray& iniText)
{
    QFile file(m_window->appPaths().settingsPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(iniText) != iniText.size()) {
        qFatal("cannot write the settings file");
    }
}

void WindowHarness::sendDrop(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    // As from the desktop: the drag enters first, which makes the window the drop's target.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &drop);
    // The events hold only a raw pointer to the mime data, so it is kept after they are gone.
    m_mime.push_back(std::move(mime));
}

void WindowHarness::postDrop(const QStringList& paths)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(LocalUrls(paths));
    // postEvent takes ownership of the events, hence the heap allocation. Equal priority keeps the
    // enter ahead of the drop.
    QCoreApplication::postEvent(m_window.get(), new QDragEnterEvent(QPoint(100, 100), Qt::CopyAction,
                                                                    mime.get(), Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(m_window.get(), new QDropEvent(QPointF(100, 100), Qt::CopyAction,
                                                               mime.get(), Qt::LeftButton, Qt::NoModifier));
    m_mime.push_back(std::move(mime));
}

void WindowHarness::dropFiles(const QStringList& paths)
{
    // Counted before the drop so that a quick run is not missed: with 2 runs completed, the wait
    // is for 3.
    const int runs = m_window->completedRuns();
    sendDrop(LocalUrls(paths));
    if (!waitForRuns(runs + 1)) {
        qWarning("the drop did not start a survey run");
    }
}

bool WindowHarness::waitUntilIdle()
{
    // qWaitFor keeps processing events while it polls, and gives false if the run outlasts 60
    // seconds.
    return QTest::qWaitFor([this] { return !m_window->surveyRunning(); }, 60000);
}

bool WindowHarness::waitForRuns(int runs)
{
    // The number is a total since the window was made, not a count of further runs; exceeding it
    // also satisfies the wait.
    return QTest::qWaitFor([&] { return m_window->completedRuns() >= runs; }, 10000);
}

}  // namespace kazoemi::testkit
