// SPDX-License-Identifier: MIT
#pragma once
// The result table and what works on it: the grid (SgList) with its columns and header menu, the
// display conditions (filters and sort) and 更新, the search, the export, the grid's copy and
// context menu, the figures under the grid and the chart window drawn from the table. The form's
// controls stay in the form; this page holds the behaviour behind them.
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/sortrank.h"
#include "wherewindows.h"

class QAction;
class QButtonGroup;
class QMenu;
class QWidget;

namespace Ui {
class FmMain;
}

namespace kazoemi {

class ChartWindow;
class FileDialogs;
class MessageBoxes;
class ResultTableModel;
class SurveyController;

class ResultTablePage : public QObject {
    Q_OBJECT
public:
    struct Services {
        MessageBoxes& boxes;
        FileDialogs& dialogs;
        std::function<void()> beep;
        // Brings page `page` of Pc_Page to the front, and `sidePage` of PageControl2 when >= 0.
        std::function<void(int page, int sidePage)> showPage;
        // The table shown has changed (rebuilt or emptied): for the views that follow it besides
        // the charts.
        std::function<void()> tableChanged;
    };

    // `window` is the main window: the form `ui` was set up on, parent of the page's menus and of
    // the dialogs it opens. `levels` (may be null) is KANJIDIC read from `kanjidicPath`.
    ResultTablePage(QWidget& window, Ui::FmMain& ui, SurveyController& survey, Services services,
                    const KanjiLevels* levels, QString kanjidicPath);
    ~ResultTablePage() override;

    ResultTableModel& model() { return *m_model; }
    WhereWindows& whereWindows() const { return *m_where; }
    ChartWindow* chartWindow() const { return m_chart.get(); }
    // The grid's context menu items (行をコピー, 検索) and the header's (the added columns), for the
    // window's action table.
    QAction* copyRowsAction() const { return m_copyRows; }
    QAction* findAction() const { return m_find; }
    QAction* addedColumnAction(int i) const { return m_addedColumnActions[static_cast<std::size_t>(i)]; }

    // BuildDisplayList, then SortDisplayList when rows qualify; the status text and the beep of
    // either outcome.
    void rebuild();
    // Table, figures and charts emptied (the counts behind them went with SurveyController).
    void clear();

    // The handlers of the page's controls.
    void Bt_KousinClick();
    void Bt_KensakuClick();
    void Bt_SyuturyokuClick();
    void Bt_GraphClick();
    void Ck_AsciiClick();
    void Ck_ZenkakuClick();
    void Rg_HouhouClick();
    void Cb_MojiFontSizeChange();
    // A click on the grid's header: sorted by that column's key (see the sort controls).
    void SgListHeaderClick(int column);
    // Ctrl+C in the grid: the selected rows, shown columns only, as tab-separated lines.
    void SgListCopyRows();
    // The grid's menu item 検索: the current row's character into the search.
    void SgListFindSelected();
    // A change of an added column's menu item: the column shown or hidden.
    void addedColumnToggled(int i);

    // The display conditions of the filter page.
    DisplayFilter currentFilter() const;

    // Column widths as the settings file sees them: a hidden column is 0 wide. A width of 0 or
    // less hides the column; one beyond the widest a column gets is taken as that.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // Every column's width when the settings do not restore the stored ones.
    void useUnrestoredWidths();

private:
    static constexpr int kAddedColumns = kGridColumns - kClassicGridColumns;

    void setUpGrid();
    void setUpMenus();
    void setDefaultColumnWidth(int width);
    void setRankColumnVisible(bool visible);
    // Shows added column `i` (0: 累積) when its menu item is checked, hides it otherwise.
    void showAddedColumn(int i);
    void rememberGridPosition();
    void restoreGridPosition();
    void showTableStats();
    // On the status line: a KANJIDIC column or kanji box is in use but the dictionary could not be
    // read.
    void tellOfMissingKanjidic();
    // The chart window, when it has been opened, redrawn from the table and the run's totals.
    void updateChartWindow();
    // One empty row; the rank column stays as the last table left it.
    void showNoRows();
    SortSettings currentSort() const;
    void setStatus(const std::string& sjisText);

    QWidget& m_window;
    Ui::FmMain& ui;
    SurveyController& m_survey;
    Services m_services;
    const KanjiLevels* m_kanji;
    QString m_kanjidicPath;

    ResultTableModel* m_model = nullptr;
    std::unique_ptr<ChartWindow> m_chart;
    std::unique_ptr<WhereWindows> m_where;
    QButtonGroup* m_sortKey = nullptr;
    QButtonGroup* m_sortJyun = nullptr;
    QButtonGroup* m_houhou = nullptr;
    // The grid header's menu, and its items that show the added columns in column order.
    QMenu* PopupMenu2 = nullptr;
    std::array<QAction*, kAddedColumns> m_addedColumnActions{};
    QAction* m_copyRows = nullptr;
    QAction* m_find = nullptr;

    int m_defaultColumnWidth = 56;  // the form's; 60 when the settings do not restore widths
    QString m_lastExportPath;
    int m_savedCurrentRow = 0;
    int m_savedTopValue = 0;
};

}  // namespace kazoemi
