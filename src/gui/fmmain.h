// SPDX-License-Identifier: MIT
#pragma once
// The main window FmMain (class TFmMain): the form and its handlers. A survey reports through the
// window's WindowSurveyView, which the window owns. The controls keep the names of the form
// (Sp_OpenFile, SgList, ...), so each handler can be traced to the control it belongs to.
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apppaths.h"
#include "engine/archivesource.h"
#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "table/displaylist.h"
#include "table/sortrank.h"
#include "table/surveysession.h"
#include "util/msgkind.h"
#include "wherewindows.h"

class QAction;
class QButtonGroup;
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
struct SettingKey;
class WindowSurveyView;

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
    // FormDestroy: releases the survey state and the display list, closes the help window.
    ~TFmMain() override;

    // Replaces the input paths (file-system bytes) and runs a survey, as a drop does; refused
    // with a beep while a run is under way. With Ck_SubDir ticked a folder among them stands for
    // every file below it.
    void SurveyPaths(const std::vector<std::string>& paths);
    // FormDropFiles: the local files among `urls`; none gives the "Drop Error" box.
    void FormDropFiles(const QList<QUrl>& urls);

    // Brings page `page` of Pc_Page to the front and, when `sidePage` >= 0, that page of
    // PageControl2 (the side pages of the table).
    void showPage(int page, int sidePage = -1);

    const AppPaths& appPaths() const { return m_paths; }
    const std::vector<std::string>& inputPaths() const;
    const DisplayList& displayList() const { return m_session->list(); }
    const Survey& survey() const { return *m_survey; }
    ResultTableModel& resultTable() { return *m_model; }
    bool surveyRunning() const { return m_running; }
    // Number of survey runs that have ended since the window was created.
    int completedRuns() const { return m_completedRuns; }
    // The progress log as the memo holds it, CP932.
    const LineStore& progressLines() const;
    int LastFilterIndex() const { return m_lastFilterIndex; }
    // The chart window; null until Bt_Graph first opens it.
    ChartWindow* chartWindow() const { return m_chart.get(); }
    // The 比較 page: the survey shown against a reference survey.
    ComparePage& comparePage() const { return *m_compare; }
    // The occurrence lists and the check, from the grid's context menu and double click.
    WhereWindows& whereWindows() const { return *m_where; }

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
    // Where a window whose frame would be `frame` is put so that it is on a screen that exists:
    // unchanged when some screen's free area holds it whole; otherwise moved into the screen that
    // holds the most of it (the primary screen when none holds any).
    static QPoint OnScreenCorner(const QRect& frame);
    // After LoadSettings: the restored corner brought onto a screen and given to the window
    // system as the frame's corner.
    void placeRestoredWindow();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void setUpControls();
    // The layouts that let the window grow: the pages take the room, the report and the grid
    // within them; the pages of fixed controls scroll when the window is smaller than the form.
    void setUpLayout();
    void setUpGrid();
    void connectHandlers();

    // The settings file onto the controls and back, key by key as kSettingKeys lists them.
    void LoadSettings();
    void SaveSettings();
    void applySetting(const SettingKey& key, std::int32_t value);
    std::int32_t settingOfControl(const SettingKey& key) const;
    // The control a key names, with `suffix` added to the name; the program stops when the
    // form has none, since the table and the form are both part of the program.
    template <typename Control>
    Control* settingControl(const SettingKey& key, QStringView suffix = {}) const;
    QButtonGroup* settingRadioGroup(const SettingKey& key) const;
    void WriteProgressLog(const LineStore& lines);
    // Throws SystemError (OutputIsInputText()) when `path` is one of the files surveyed: an export
    // or a save there would destroy it.
    void refuseInputAsOutput(const std::string& path) const;

    void ApplicationHint(const QString& hint);
    void Sp_OpenFileClick();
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
    void Sp_TuikaClick();
    void Cb_FileFontSizeChange();
    void Cb_MojiFontSizeChange();
    void PM_AllCopyClick();
    void PM_SelectAllClick();
    void PM_CopyClick();
    void LogWindowContextMenu(const QPoint& pos);
    void Ck_AsciiClick();
    void Ck_ZenkakuClick();
    void Bt_KousinClick();
    void Rg_HouhouClick();
    void Bt_KensakuClick();
    void Bt_SyuturyokuClick();
    void Bt_GraphClick();
    // The chart window, when it has been opened, redrawn from the table and the run's totals.
    void updateChartWindow();

    // BuildDisplayList, then SortDisplayList when rows qualify; the status text and the beep of
    // either outcome.
    void buildResultTable();
    // The figures of the table shown (Lb_Stats under the grid).
    void showTableStats();
    // On the status line: a KANJIDIC column or kanji box is in use but the dictionary could not be
    // read.
    void tellOfMissingKanjidic();
    DisplayFilter currentFilter() const;
    SortSettings currentSort() const;
    // Starts a run over inputPaths(), or, given a record, that survey played back as if it had
    // just run, on a thread of its own with the command line's default jobs; endRun follows.
    void runSurvey(const SurveyRecord* replay = nullptr);
    // On the window's thread, when the run has ended (`failure`: how, when it did not go
    // through): the outcome shown, a cancelled run's or an empty run's table emptied, then a
    // close or the survey of a drop that came meanwhile.
    void endRun(std::exception_ptr failure);
    // 自動判別で読み直す on the encoding bar: the input encoding set to automatic and the last
    // run's files surveyed again.
    void Bt_RereadClick();
    // A click on the grid's header: sorted by that column's key (see the sort controls).
    void SgListHeaderClick(int column);
    // Ctrl+C in the grid: the selected rows, shown columns only, as tab-separated lines.
    void SgListCopyRows();
    // The grid's menu item 検索: the current row's character into the search.
    void SgListFindSelected();
    // A name clicked in the input-file list: that file's report at the top of the report.
    void Lb_InFilesClick(int row);
    // 中止 and Esc: the run under way ends before its next file.
    void cancelRun();
    // Table, figures and charts emptied, with the counts behind them.
    void clearResultViews();
    // The encoding Cb_InputCode names; Shift_JIS when no item is selected.
    InputEncoding chosenInputEncoding() const;
    // After a run: outside Shift_JIS mode the encoding each file was read in, in the input-file
    // list; in Shift_JIS mode the files that look like another encoding, on the status line.
    void showFileOutcomes();

    // Column widths as the settings file sees them: a hidden column is 0 wide. A width of 0 or
    // less hides the column; one beyond the widest a column gets is taken as that.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    void setDefaultColumnWidth(int width);
    void setRankColumnVisible(bool visible);
    // Shows added column `i` (0: 累積) when its menu item is checked, hides it otherwise.
    void showAddedColumn(int i);
    void rememberGridPosition();
    void restoreGridPosition();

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
    std::unique_ptr<ArchiveOpener> m_archives;  // over m_opener: an archive dropped stands for its members

    AppPaths m_paths;
    QString m_helpPath;
    QString m_kanjidicPath;
    std::optional<KanjiLevels> m_kanji;  // read once at start; none when it cannot be read
    std::unique_ptr<HelpWindow> m_help;
    std::unique_ptr<ChartWindow> m_chart;  // uses m_dialogs and m_boxes, declared before it
    std::unique_ptr<WhereWindows> m_where;
    ComparePage* m_compare = nullptr;  // a page of Pc_Page, which owns it

    std::unique_ptr<CharCatalogue> m_catalogue;
    // What a run shows goes through the view; the survey holds on to it, so it is declared first
    // and goes last.
    FileNameListModel* m_fileNames = nullptr;  // the input-file list's names, owned by the list
    std::unique_ptr<WindowSurveyView> m_view;
    std::unique_ptr<Survey> m_survey;
    std::unique_ptr<SurveySession> m_session;  // the table of m_catalogue, its search and export
    ResultTableModel* m_model = nullptr;
    HintTracker* m_hints = nullptr;

    QButtonGroup* m_sortKey = nullptr;
    QButtonGroup* m_sortJyun = nullptr;
    QButtonGroup* m_houhou = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // The grid header's menu, and its items that show the added columns (累積, 文書数, Unicode,
    // 区点) in column order.
    static constexpr int kAddedColumns = kGridColumns - kClassicGridColumns;
    QMenu* PopupMenu2 = nullptr;
    std::array<QAction*, kAddedColumns> m_addedColumnActions{};
    QAction* PM_AllCopy = nullptr;
    QAction* PM_SelectAll = nullptr;
    QAction* PM_Copy = nullptr;

    int m_lastFilterIndex = 1;
    int m_defaultColumnWidth = 56;  // the form's; 60 when the settings do not restore widths
    QString m_lastExportPath;
    QString m_lastSurveyFolder;  // of the last survey saved or loaded
    // The file the survey shown was loaded from or saved to; empty after a run.
    QString m_surveyPath;

    std::unique_ptr<QThread> m_runThread;  // the run under way; declared after what it uses
    std::optional<SurveyRecord> m_replay;  // the survey being played back
    QString m_replaySource;                // the file it was loaded from
    // Files dropped during a run, whose user chose to end that run for them.
    std::optional<std::vector<std::string>> m_nextPaths;

    bool m_shown = false;
    bool m_running = false;
    bool m_closeAfterRun = false;  // a close request came during a run; settings already saved
    bool m_closeSaved = false;     // the deferred close goes ahead without saving again
    int m_completedRuns = 0;

    int m_savedCurrentRow = 0;
    int m_savedTopValue = 0;
};

}  // namespace kazoemi
