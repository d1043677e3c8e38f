// SPDX-License-Identifier: MIT
#pragma once
// Where the table's characters stand, in the window: a list of the occurrences of a row's
// character that fills as they are found, a read-only viewer of a file at an occurrence's line
// with the character marked, and the check of the survey's files (チェック) with its rules as
// check boxes and an export of the findings. WhereWindows owns them and hangs them on the grid's
// context menu and double click; the main window only makes it.
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/inputencoding.h"
#include "table/concordance.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTableWidget;

namespace kazoemi {

// The files a survey counted, and how it read them.
struct WhereSource {
    std::vector<std::string> paths;
    InputEncoding mode = InputEncoding::Sjis;
    // What the survey opened them with, so that an archive's members are read again from their
    // archive; the plain file opener when none is given. It must outlive the windows.
    FileOpener* opener = nullptr;
};

// A file's text, read as the survey reads it, shown at one place with the character there marked.
class TextViewer : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextViewer(QWidget* parent = nullptr);
    // Shows `path` read in `mode` with the character at `line` and `column` marked and in view.
    void ShowPlace(const std::string& path, InputEncoding mode, std::int64_t line,
                   std::int64_t column, FileOpener& opener = DefaultFileOpener());
    // The marked character and the line it is on (from 1), for the tests; empty and 0 for none.
    QString markedText() const;
    int markedLine() const;
};

// The occurrences of one character (Ck_Rule_* unchecked, no rules shown) or the findings of the
// check (with its rules), read on threads of their own and added to the list as they come.
class OccurrenceWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Occurrences, Check };
    // `matcher` is looked for at once for Occurrences; the check starts with Bt_Check.
    // `askExportPath` asks where the check's findings go (nothing: cancelled).
    OccurrenceWindow(Kind kind, const QString& title, WhereSource source,
                     std::optional<CharMatcher> matcher,
                     std::function<std::optional<QString>()> askExportPath = {},
                     QWidget* parent = nullptr);
    ~OccurrenceWindow() override;

    QTableWidget* list() const { return m_list; }
    TextViewer* viewer() const { return m_viewer; }
    bool searching() const { return m_thread.joinable() && !m_done; }
    // The findings as TSV (UTF-8): what the export writes.
    QByteArray FindingsText() const;

signals:
    void searchFinished(int found);

private:
    void start(CharMatcher matcher);
    void stop();
    void addRows(std::vector<Occurrence> batch);
    void finished(const QString& problems);
    void Bt_CheckClick();
    void Bt_ExportClick();
    void showRow(int row);

    Kind m_kind;
    WhereSource m_source;
    std::function<std::optional<QString>()> m_askExportPath;
    std::vector<Occurrence> m_found;
    QLabel* m_status = nullptr;
    QTableWidget* m_list = nullptr;
    TextViewer* m_viewer = nullptr;
    std::vector<QCheckBox*> m_rules;
    QPushButton* m_check = nullptr;
    QPushButton* m_export = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_done = false;
    int m_generation = 0;  // of the run the list shows (GUI thread only)
};

class WhereWindows : public QObject {
    Q_OBJECT
public:
    // The entry shown by a grid row (nullptr for none), and the survey's files (nothing while a
    // run is under way).
    using EntryOfRow = std::function<const CharEntry*(int row)>;
    using Files = std::function<std::optional<WhereSource>()>;
    WhereWindows(QTableView& grid, EntryOfRow entryOfRow, Files files,
                 std::function<std::optional<QString>()> askExportPath, QObject* parent = nullptr);
    ~WhereWindows() override;

    // The occurrences of the character of grid row `row`; false (and no window) when there is no
    // such row or the files cannot be had now.
    bool ShowOccurrences(int row);
    // The check window over the survey's files.
    bool ShowCheck();
    // The window opened last, for the tests.
    OccurrenceWindow* lastWindow() const
    {
        return m_windows.empty() ? nullptr : m_windows.back().data();
    }
    QMenu* menu() const { return m_menu; }

private:
    OccurrenceWindow* keep(OccurrenceWindow* window);

    QTableView& m_grid;
    EntryOfRow m_entryOfRow;
    Files m_files;
    std::function<std::optional<QString>()> m_askExportPath;
    QMenu* m_menu = nullptr;
    std::vector<QPointer<OccurrenceWindow>> m_windows;
};

}  // namespace kazoemi
