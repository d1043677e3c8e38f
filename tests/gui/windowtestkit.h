// SPDX-License-Identifier: MIT
#pragma once
// What every window test needs: stand-ins for the message box, the file dialogs and the beep,
// and a window built around them in a temporary folder that holds its settings, its log file
// and the test's input files.
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "beeper.h"
#include "engine/fileopener.h"
#include "filedialogs.h"
#include "fmmain.h"
#include "messageboxes.h"
#include "startup.h"

namespace kazoemi::testkit {

class FakeMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString title;
        MsgKind kind;
        QString choice;  // the extra button of showWithChoice; empty for show
    };
    MsgAnswer show(const QString& text, const QString& title, MsgKind kind) override;
    bool showWithChoice(const QString& text, const QString& title, MsgKind kind, const QString& choice) override;

    QList<Shown> shown;
    MsgAnswer answer = MsgAnswer::Ok;
    bool takeChoice = false;  // what showWithChoice answers
};

class FakeFileDialogs : public FileDialogs {
public:
    std::optional<OpenChoice> openFiles(QWidget* parent, const QStringList& nameFilters,
                                        int filterIndex) override;
    std::optional<QString> openFolder(QWidget* parent, const QString& folder) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& initialPath) override;
    std::optional<QString> openSurvey(QWidget* parent, const QString& folder) override;
    std::optional<QString> saveSurvey(QWidget* parent, const QString& initialPath) override;
    std::optional<QSize> pictureSize(QWidget* parent, const QSize& proposed) override;

    // What the next dialog answers; nothing means the user cancels.
    std::optional<OpenChoice> openAnswer;
    std::optional<QString> openFolderAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> openSurveyAnswer;
    std::optional<QString> saveSurveyAnswer;
    // What the dialogs were shown with.
    int openCalls = 0;
    QStringList lastFilters;
    int lastFilterIndex = 0;
    int openFolderCalls = 0;
    int saveCalls = 0;
    QString lastSaveInitial;
    int openSurveyCalls = 0;
    QString lastOpenSurveyFolder;
    int saveSurveyCalls = 0;
    QString lastSaveSurveyInitial;
    // The picture size: the one proposed unless a size is given here; cancelled when told.
    std::optional<QSize> pictureSizeAnswer;
    bool cancelPictureSize = false;
    int pictureSizeCalls = 0;
    QSize lastPictureSizeProposed;
};

class CountingBeeper : public Beeper {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

// The program's opener, with a test's hook called before each open, one open at a time (the run
// opens from several threads).
class HookedOpener : public FileOpener {
public:
    OpenResult open(const std::string& path) override;
    // Set while no run is going; called on the run's threads.
    std::function<void(const std::string& path)> beforeOpen;

private:
    std::mutex m_mutex;
};

// CP932 bytes of a UTF-8 literal.
QByteArray Sjis(const char* utf8);
// A window text as UTF-8, for comparing with literals.
QString Text(const char* utf8);

class WindowHarness {
public:
    // `configDir`: empty for a fresh folder inside the harness's temporary folder. `kanjidicPath`:
    // empty for the installed dictionary.
    explicit WindowHarness(const QString& configDir = QString(), bool show = true,
                           const QString& kanjidicPath = QString());
    ~WindowHarness();

    TFmMain& window() { return *m_window; }
    template <typename T>
    T* child(const char* name)
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }

    QString folder() const { return m_dir.path(); }
    QString configDir() const { return m_configDir; }
    // Writes `bytes` to the file `name` in the temporary folder; returns its full path.
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Writes the settings file the window reads when it is first shown.
    void writeSettings(const QByteArray& iniText);

    // Drops `paths` on the window as the desktop does and waits for the run to end.
    void dropFiles(const QStringList& paths);
    // Sends a drop of `urls` and returns at once; the run starts at the next event loop pass.
    void sendDrop(const QList<QUrl>& urls);
    // Queues a drop of `paths` to arrive when the event loop next runs.
    void postDrop(const QStringList& paths);
    // Waits until `runs` survey runs have ended in total.
    bool waitForRuns(int runs);
    // Waits until no run is under way (one started by a click goes on its own thread).
    bool waitUntilIdle();

    void show();
    // Surveys a small file and opens the secondary windows over it: the chart window (グラフ), the
    // help window (ヘルプ, from a small page written for it) and the occurrences of the table's
    // first row. Gives them in that order; null for one that did not open.
    std::vector<QWidget*> openSecondaryWindows();

    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    CountingBeeper beeper;
    HookedOpener opener;

private:
    QTemporaryDir m_dir;
    QString m_configDir;
    std::vector<std::unique_ptr<QMimeData>> m_mime;  // drop data lives until the harness ends
    std::unique_ptr<TFmMain> m_window;
};

QList<QUrl> LocalUrls(const QStringList& paths);

}  // namespace kazoemi::testkit
