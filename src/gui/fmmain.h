// SPDX-License-Identifier: MIT
#pragma once
// The main window FmMain (class TFmMain): the form, and the wiring of the objects that do the work
// behind it. SurveyController owns the survey and its runs, ResultTablePage the table and what works
// on it, SettingsBinder the settings file, ActionTable the commands of the buttons and menus, and
// windowplacement.h where windows go. The controls keep the names of the form (Sp_OpenFile, SgList,
// ...), so each handler can be traced to the control it belongs to.
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apppaths.h"
#include "resulttablepage.h"
#include "surveycontroller.h"
#include "util/msgkind.h"
#include "wherewindows.h"

class QAction;
class QMenu;
class QThread;
class QUrl;

namespace Ui {
class FmMain;
}

namespace kazoemi {

class Beeper;
class ChartWindow;
class ComparePage;
class FileDialogs;
class FileOpener;
class FileNameListModel;
class HelpWindow;
class HintTracker;
class LineStore;
class MessageBoxes;
class ResultTableModel;
class ActionTable;
class SettingsBinder;

// What the window is given from outside. Every pointer may stay null: the window then uses the
// real Qt dialogs, boxes and beep. A service passed in must outlive the window.
struct WindowOptions {
    // Folder of the settings and log files; empty: next to the program (see ComputeAppPaths).
    QString configDir;
    // The help page; empty: kazoemi.html next to the program.
    QString helpPath;
    // KANJIDIC, for the 区分 and 新聞順位 columns; empty: where Debian puts it.
    QString kanjidicPath;
    MessageBoxes* messageBoxes = nullptr;
    FileDialogs* fileDialogs = nullptr;
    Beeper* beeper = nullptr;
    // How the survey opens its files; null for the program's own. Called from the run's threads.
    FileOpener* opener = nullptr;
};

class TFmMain : public QWidget {
    Q_OBJECT
public:
    // FormCreate: builds the catalogue, fixes the settings and log paths, prepares the controls.
    explicit TFmMain(const WindowOptions& options = WindowOptions(), QWidget* parent = nullptr);
    // FormDestroy: ends a run under way, releases the survey state and the display list, closes
    // the help window.
    ~TFmMain() override;

    // Replaces the input paths (file-system bytes) and runs a survey, as a drop does; refused
    // with a beep while a run is under way. With Ck_SubDir ticked a folder among them stands for
    // every file below it.
    void SurveyPaths(const std::vector<std::string>& paths);
    // FormDropFiles: the local files among `urls`; none gives the error box.
    void FormDropFiles(const QList<QUrl>& urls);

    // Brings page `page` of Pc_Page to the front and, when `sidePage` >= 0, that page of
    // PageControl2 (the side pages of the table).
    void showPage(int page, int sidePage = -1);

    const AppPaths& appPaths() const { return m_paths; }
    const std::vector<std::string>& inputPaths() const { return m_survey->paths(); }
    const DisplayList& displayList() const { return m_survey->session().list(); }
    const Survey& survey() const { return m_survey->survey(); }
    ResultTableModel& resultTable() { return m_table->model(); }
    bool surveyRunning() const { return m_survey->running(); }
    // Number of survey runs that have ended since the window was created.
    int completedRuns() const { return m_survey->completedRuns(); }
    // The progress log as the memo holds it, CP932.
    const LineStore& progressLines() const;
    int LastFilterIndex() const { return m_lastFilterIndex; }
    // The chart window; null until Bt_Graph first opens it.
    ChartWindow* chartWindow() const { return m_table->chartWindow(); }
    // The 比較 page: the survey shown against a reference survey.
    ComparePage& comparePage() const { return *m_compare; }
    // The occurrence lists and the check, from the grid's context menu and double click.
    WhereWindows& whereWindows() const { return m_table->whereWindows(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static Qt::DropAction DropAnswer(const QDropEvent& event);
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void setUpControls();
    // The layouts that let the window grow: the pages take the room, the report and the grid
    // within them; the pages of fixed controls scroll when the window is smaller than the form.
    void setUpLayout();
    void setUpSurvey();
    // The counts of the table shown, with its display filter, handed to the 比較 page.
    void showStudyOnComparePage();
    // Every command of the buttons and menus in one table, and the other signals of the form.
    void connectHandlers();
    void WriteProgressLog(const LineStore& lines);

    void ApplicationHint(const QString& hint);
    void Sp_OpenFileClick();
    // 開く's menu item フォルダーを開く: every file below the folder chosen that the file type last
    // chosen in 開く takes (the first of 設定's entries until one is chosen).
    void Sp_OpenFolderClick();
    // The patterns of the file type last chosen in 開く, as file-system bytes; none for every file.
    std::vector<std::string> chosenPatterns() const;
    // The open dialog's file types: 設定's entries, then every file.
    QStringList openFilters() const;
    // As SurveyPaths, with `expand` saying whether folders stand for the files below them.
    void surveyPaths(const std::vector<std::string>& paths, bool expand);
    // 保存 and 読込: the survey shown, to a file and back (shell/surveyfile.h).
    void Sp_SaveSurveyClick();
    void Sp_LoadSurveyClick();
    // 保存 is enabled when the survey shown can be saved: a finished run or a loaded survey,
    // and no run under way.
    void updateSurveyButtons();
    // What the save dialog proposes: the file the survey shown came from or went to, else the
    // first input file's name with the suffix of a survey, in the last survey folder or the
    // file's own.
    QString proposedSurveyPath() const;
    void Sp_ExitClick();
    void Sp_HelpClick();
    // F1: the help page at the section of the area that has the keyboard focus (`focus`, in this
    // window or one of its chart and occurrence windows), the page in front when none has.
    void showHelpFor(const QWidget* focus);
    // The id of the help page's section about the area `focus` is in; "contents" for none.
    QString helpAnchorFor(const QWidget* focus) const;
    // The help page at `anchor` (empty: the top); a missing page gives the error box.
    void showHelp(const QString& anchor);
    void Sp_TuikaClick();
    void Cb_FileFontSizeChange();
    void LogWindowContextMenu(const QPoint& pos);

    // Starts a run over inputPaths(), or plays back the survey saved at `replayFile`; endRun
    // follows.
    void runSurvey(const QString* replayFile = nullptr);
    // On the window's thread, when the run has ended: the outcome shown, a cancelled run's or an
    // empty run's table emptied, then a close or the survey of a drop that came meanwhile.
    void endRun(const SurveyController::RunEnd& end);
    // 自動判別で読み直す on the encoding bar: the input encoding set to automatic and the last
    // run's files surveyed again.
    void Bt_RereadClick();
    // A name clicked in the input-file list: that file's report at the top of the report.
    void Lb_InFilesClick(int row);
    // 中止 and Esc: the run under way ends before its next file.
    void cancelRun();
    // The encoding Cb_InputCode names; Shift_JIS when no item is selected.
    InputEncoding chosenInputEncoding() const;
    // After a run: outside Shift_JIS mode the encoding each file was read in, in the input-file
    // list; in Shift_JIS mode the files that look like another encoding, on the status line.
    void showFileOutcomes();

    bool MsgBox(const std::string& text, const std::string& title, MsgKind kind);
    void beep();
    // The general error box: a failure that no handler deals with, captioned with the
    // application's title.
    void showUnhandledError(const std::string& sjisText);
    // Runs one user action; a failure that escapes it is shown in the general error box.
    template <typename Action>
    void guarded(Action&& action);

    std::unique_ptr<Ui::FmMain> ui;
    std::unique_ptr<MessageBoxes> m_ownBoxes;
    std::unique_ptr<FileDialogs> m_ownDialogs;
    std::unique_ptr<Beeper> m_ownBeeper;
    MessageBoxes* m_boxes = nullptr;
    FileDialogs* m_dialogs = nullptr;
    Beeper* m_beeper = nullptr;
    FileOpener* m_opener = nullptr;

    AppPaths m_paths;
    QString m_helpPath;
    QString m_kanjidicPath;
    std::optional<KanjiLevels> m_kanji;  // read once at start; none when it cannot be read
    std::unique_ptr<HelpWindow> m_help;
    ComparePage* m_compare = nullptr;  // a page of Pc_Page, which owns it

    FileNameListModel* m_fileNames = nullptr;  // the input-file list's names, owned by the list
    HintTracker* m_hints = nullptr;
    // The survey and its runs; the table page and the settings use it, so it comes first.
    std::unique_ptr<SurveyController> m_survey;
    std::unique_ptr<ResultTablePage> m_table;
    std::unique_ptr<SettingsBinder> m_settings;
    std::unique_ptr<ActionTable> m_actions;

    QMenu* PopupMenu1 = nullptr;
    QAction* PM_AllCopy = nullptr;
    QAction* PM_SelectAll = nullptr;
    QAction* PM_Copy = nullptr;

    int m_lastFilterIndex = 1;
    QString m_lastSurveyFolder;  // of the last survey saved or loaded
    // Files dropped during a run, whose user chose to end that run for them.
    std::optional<std::vector<std::string>> m_nextPaths;

    bool m_shown = false;
    bool m_closeAfterRun = false;  // a close request came during a run; settings already saved
    bool m_closeSaved = false;     // the deferred close goes ahead without saving again
};

}  // namespace kazoemi
