// SPDX-License-Identifier: MIT
#include "resulttablepage.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <utility>

#include "chartwindow.h"
#include "filedialogs.h"
#include "formcontrols.h"
#include "gridcelldelegate.h"
#include "japanesereason.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "surveycontroller.h"
#include "table/charsearch.h"
#include "table/exporttable.h"
#include "table/tablestats.h"
#include "ui_fmmain.h"
#include "util/sjistext.h"
#include "util/systemerror.h"
#include "util/thousandstext.h"
#include "windowplacement.h"

namespace kazoemi {
namespace {

// Every column's width when the settings do not restore the stored ones.
constexpr int kUnrestoredColumnWidth = 60;
// The widest a grid column gets, by dragging or from the settings file. The window is 662 pixels
// wide, so a wider column only pushes the others out of sight; a stored width beyond it (typed by
// hand, or a number that was never a width) is taken as this. Qt would ignore it instead.
constexpr int kMaxColumnWidth = 4096;

std::string ExportTitleSjis()
{
    return Utf8ToSjis("出力");
}

}  // namespace

ResultTablePage::ResultTablePage(QWidget& window, Ui::FmMain& form, SurveyController& survey,
                                 Services services, const KanjiLevels* levels, QString kanjidicPath)
    : QObject(&window),
      m_window(window),
      ui(form),
      m_survey(survey),
      m_services(std::move(services)),
      m_kanji(levels),
      m_kanjidicPath(std::move(kanjidicPath))
{
    m_sortKey = new QButtonGroup(&m_window);
    m_sortKey->addButton(ui.Rg_SortKey0, 0);
    m_sortKey->addButton(ui.Rg_SortKey1, 1);
    m_sortJyun = new QButtonGroup(&m_window);
    m_sortJyun->addButton(ui.Rg_SortJyun0, 0);
    m_sortJyun->addButton(ui.Rg_SortJyun1, 1);
    m_houhou = new QButtonGroup(&m_window);
    m_houhou->addButton(ui.Rg_Houhou0, 0);
    m_houhou->addButton(ui.Rg_Houhou1, 1);
    m_houhou->addButton(ui.Rg_Houhou2, 2);
    connect(m_houhou, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            Rg_HouhouClick();
        }
    });
    setUpGrid();
    setUpMenus();
}

ResultTablePage::~ResultTablePage() = default;

void ResultTablePage::setUpGrid()
{
    m_model = new ResultTableModel(&m_window);
    QTableView* grid = ui.SgList;
    grid->setModel(m_model);
    grid->setItemDelegate(new GridCellDelegate(grid));
    grid->setCornerButtonEnabled(false);

    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(0);
    header->setMaximumSectionSize(kMaxColumnWidth);
    header->setStretchLastSection(false);
    // A click on 使用回数 or on a code's caption sorts as the sort controls do (which follow it).
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setTextElideMode(Qt::ElideNone);
    header->setFixedHeight(GridCellDelegate::kMinRowHeight);
    header->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(GridCellDelegate::kMinRowHeight);
    rows->setDefaultSectionSize(GridCellDelegate::kMinRowHeight);

    connect(m_model, &ResultTableModel::rankColumnVisibilityRequested, this, &ResultTablePage::setRankColumnVisible);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ResultTablePage::rememberGridPosition);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultTablePage::restoreGridPosition);
}

void ResultTablePage::setUpMenus()
{
    // The grid header's menu: the columns a user may add to the table.
    PopupMenu2 = new QMenu(&m_window);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const std::pair<const char*, QString> addedColumns[] = {
        {"PM_Ruiseki", QStringLiteral("累積(%) を表示 (&R)")},
        {"PM_Bunsyo", QStringLiteral("文書数を表示 (&D)")},
        {"PM_Unicode", QStringLiteral("Unicode を表示 (&U)")},
        {"PM_Kuten", QStringLiteral("区点を表示 (&K)")},
        {"PM_Kubun", QStringLiteral("区分 (KANJIDIC) を表示 (&L)")},
        {"PM_Sinbun", QStringLiteral("新聞順位 (KANJIDIC) を表示 (&N)")},
        {"PM_MenKuten", QStringLiteral("面区点 (JIS X 0213) を表示 (&J)")},
    };
    for (int i = 0; i < kAddedColumns; ++i) {
        QAction* action = PopupMenu2->addAction(addedColumns[i].second);
        action->setObjectName(QString::fromLatin1(addedColumns[i].first));
        action->setCheckable(true);
        m_addedColumnActions[static_cast<std::size_t>(i)] = action;
    }
    setDefaultColumnWidth(m_defaultColumnWidth);
    ui.SgList->setCurrentIndex(m_model->index(0, 0));
    connect(ui.SgList->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu2->popup(ui.SgList->horizontalHeader()->mapToGlobal(pos));
    });

    // Ctrl+C in the grid: the selected rows as tab-separated text.
    m_copyRows = new QAction(QStringLiteral("行をコピー (&C)"), ui.SgList);
    m_copyRows->setObjectName(QStringLiteral("PM_CopyRows"));
    m_copyRows->setShortcut(QKeySequence::Copy);
    m_copyRows->setShortcutContext(Qt::WidgetShortcut);
    ui.SgList->addAction(m_copyRows);
    m_find = new QAction(QStringLiteral("検索 (&F)"), ui.SgList);
    m_find->setObjectName(QStringLiteral("PM_Find"));

    m_where = std::make_unique<WhereWindows>(
        *ui.SgList,
        [this](int row) -> const CharEntry* {
            const DisplayList& list = m_survey.session().list();
            return row < list.Count && !m_survey.running() ? list.SortedOrder[static_cast<std::size_t>(row)] : nullptr;
        },
        [this]() -> std::optional<WhereSource> {
            if (m_survey.running()) {
                return std::nullopt;
            }
            const Survey& survey = m_survey.survey();
            const std::vector<std::string>& paths = m_survey.paths();
            WhereSource source{{}, survey.runEncoding(), &m_survey.opener()};
            for (std::size_t i = 0; i < survey.fileResults().size() && i < paths.size(); ++i) {
                if (survey.fileResults()[i].outcome == FileOutcome::Processed) {
                    source.paths.push_back(paths[i]);
                }
            }
            return source;
        },
        [this] { return m_services.dialogs.saveFile(&m_window, QString()); });
    // The grid's one context menu is the occurrences' one: copy and search come first in it.
    QMenu* gridMenu = m_where->menu();
    QAction* first = gridMenu->actions().isEmpty() ? nullptr : gridMenu->actions().first();
    gridMenu->insertAction(first, m_copyRows);
    gridMenu->insertAction(first, m_find);
    gridMenu->insertSeparator(first);
}

void ResultTablePage::setStatus(const std::string& sjisText)
{
    m_survey.view().SetStatusText(sjisText);
}

// ---- display conditions and the table -------------------------------------------------------

DisplayFilter ResultTablePage::currentFilter() const
{
    DisplayFilter filter;
    filter.Tab = ui.Ck_Tab->isChecked();
    filter.Space = ui.Ck_Space->isChecked();
    filter.Ascii = ui.Ck_Ascii->isChecked();
    filter.Kana = ui.Ck_Kana->isChecked();
    filter.ZSpace = ui.Ck_ZSpace->isChecked();
    filter.Dai1 = ui.Ck_Dai1->isChecked();
    filter.Dai2 = ui.Ck_Dai2->isChecked();
    filter.Sonota = ui.Ck_Sonota->isChecked();
    filter.Kyouiku = ui.Ck_Kyouiku->isChecked();
    filter.Jouyou = ui.Ck_Jouyou->isChecked();
    filter.Jinmei = ui.Ck_Jinmei->isChecked();
    filter.Hyougai = ui.Ck_Hyougai->isChecked();
    return filter;
}

SortSettings ResultTablePage::currentSort() const
{
    SortSettings sort;
    sort.SortKey = RadioIndex(m_sortKey);
    sort.SortJyun = RadioIndex(m_sortJyun);
    sort.Doujyun = ui.Cb_Doujyun->currentIndex();
    return sort;
}

void ResultTablePage::showNoRows()
{
    ResultTable none;
    none.rankColumnShown = !ui.SgList->isColumnHidden(1);
    m_model->setTable(std::move(none));
    ui.Lb_Stats->clear();
    updateChartWindow();
}

void ResultTablePage::rebuild()
{
    const SurveyState& state = m_survey.survey().state();
    SurveySession& session = m_survey.session();
    session.setSummary({static_cast<std::int64_t>(state.paths.size()), m_survey.survey().processedFiles(),
                        state.used.totalCount});
    if (!session.rebuild(currentFilter(), currentSort(), state.used.totalCount)) {
        showNoRows();
        setStatus(NoDisplayDataText());
        m_services.beep();
        return;
    }
    m_model->setTable(session.table());
    showTableStats();
    updateChartWindow();
    tellOfMissingKanjidic();
    m_services.beep();
}

void ResultTablePage::clear()
{
    // Nothing of a cancelled or empty run is shown, exported or charted, and 更新 finds nothing
    // to show.
    showNoRows();
}

void ResultTablePage::tellOfMissingKanjidic()
{
    std::array<bool, kGridColumns> shown{};
    shown[kGridLevel] = m_addedColumnActions[kGridLevel - kClassicGridColumns]->isChecked();
    shown[kGridNewsRank] = m_addedColumnActions[kGridNewsRank - kClassicGridColumns]->isChecked();
    if (SurveySession::KanjidicWanted(shown, currentFilter()) && m_kanji == nullptr) {
        setStatus(NoKanjidicText(PathBytes(m_kanjidicPath)));
    }
}

void ResultTablePage::showTableStats()
{
    const TableStats stats = m_survey.session().stats();
    const auto number = [](std::int64_t value) { return ToQString(ThousandsText(value)); };
    QString first = QStringLiteral("延べ字数 %1　異なり字数 %2").arg(number(stats.tokens), number(stats.distinct));
    // Which encodings the files were read in, when there was more than one.
    const std::map<InputEncoding, int> read = EncodingsRead(m_survey.survey().fileResults());
    if (read.size() > 1) {
        QStringList parts;
        for (const auto& [encoding, files] : read) {
            parts << ToQString(std::string(EncodingName(encoding))) + QLatin1Char(' ') + number(files);
        }
        first += QStringLiteral("　文字コード ") + parts.join(QStringLiteral(", "));
    }
    // Half-width separators, so that the line holds four-digit figures beside the グラフ button.
    QString text = first + QStringLiteral("\n上位の字数 ");
    for (std::size_t i = 0; i < kCoverageShares.size(); ++i) {
        text += QStringLiteral(" %1%:%2").arg(kCoverageShares[i]).arg(number(stats.coverage[i]));
    }
    // The kanji lists' shares, when KANJIDIC told the kanji apart.
    if (const std::string shares = KanjiSharesText(stats); !shares.empty()) {
        text += QStringLiteral("\n漢字の区分  ") + ToQString(shares);
    }
    ui.Lb_Stats->setText(text);
}

void ResultTablePage::Ck_AsciiClick()
{
    const bool on = ui.Ck_Ascii->isChecked();
    ui.Ck_Tab->setEnabled(on);
    ui.Ck_Space->setEnabled(on);
}

void ResultTablePage::Ck_ZenkakuClick()
{
    const bool on = ui.Ck_Zenkaku->isChecked();
    for (QWidget* box : {static_cast<QWidget*>(ui.Ck_Dai1), static_cast<QWidget*>(ui.Ck_Dai2),
                         static_cast<QWidget*>(ui.Ck_ZSpace), static_cast<QWidget*>(ui.Ck_Sonota),
                         static_cast<QWidget*>(ui.Ck_Kyouiku), static_cast<QWidget*>(ui.Ck_Jouyou),
                         static_cast<QWidget*>(ui.Ck_Jinmei), static_cast<QWidget*>(ui.Ck_Hyougai)}) {
        box->setEnabled(on);
    }
}

void ResultTablePage::Bt_KousinClick()
{
    if (m_survey.running()) {
        // The counts are still being added to; the table is rebuilt at the end of the run.
        m_services.beep();
        return;
    }
    WindowSurveyView& view = m_survey.view();
    view.SetBusyCursor(true);
    struct Idle {
        WindowSurveyView& view;
        ~Idle() { view.SetBusyCursor(false); }
    } idle{view};
    rebuild();
}

void ResultTablePage::Rg_HouhouClick()
{
    ui.Lb_Mess->setText(ToQString(SearchPrompt(RadioIndex(m_houhou))));
}

void ResultTablePage::Cb_MojiFontSizeChange()
{
    SetPointSize(ui.SgList, ui.Cb_MojiFontSize->currentIndex() + kFirstFontSize);
    // The rows follow the font, or large sizes would cut the text at the top and bottom.
    const int height = GridCellDelegate::RowHeight(ui.SgList->font());
    ui.SgList->verticalHeader()->setDefaultSectionSize(height);
    ui.SgList->horizontalHeader()->setFixedHeight(height);
}

// ---- search, export, charts -----------------------------------------------------------------

void ResultTablePage::Bt_KensakuClick()
{
    ui.SBar->clear();
    SurveySession& session = m_survey.session();
    if (session.empty()) {
        return;
    }
    const QByteArray utf8 = ui.Ed_Goku->text().toUtf8();
    const SearchAnswer answer = session.find(
        RadioIndex(m_houhou), std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (answer.outcome == SearchAnswer::Outcome::Invalid) {
        MsgBox(m_services.boxes, SearchErrorText(), SearchErrorTitle(), mkError);
        return;
    }
    const std::int64_t row = answer.row;
    if (row == 0) {
        setStatus(NotFoundText());
        m_services.beep();
        return;
    }
    QTableView* grid = ui.SgList;
    const int modelRow = static_cast<int>(row - 1);
    const int column = std::max(0, grid->columnAt(0));
    const QModelIndex found = m_model->index(modelRow, column);
    if (grid->currentIndex().row() != modelRow) {
        grid->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    grid->scrollTo(found, QAbstractItemView::PositionAtTop);
    setStatus(FoundText(row));
}

void ResultTablePage::Bt_SyuturyokuClick()
{
    struct BeepAtEnd {
        std::function<void()>& beep;
        ~BeepAtEnd() { beep(); }
    } beepAtEnd{m_services.beep};

    SurveySession& session = m_survey.session();
    if (session.empty()) {
        setStatus(NoExportDataText());
        return;
    }
    const std::optional<QString> file = m_services.dialogs.saveFile(&m_window, m_lastExportPath);
    if (!file || file->isEmpty()) {
        return;
    }
    m_lastExportPath = *file;

    ExportOptions options;
    options.format = ui.Cb_Keisiki->currentIndex();
    // No item chosen (a value the settings file had that the list lacks) writes Shift_JIS.
    options.encoding = static_cast<ExportEncoding>(std::max(ui.Cb_ExportCode->currentIndex(), 0));
    options.allRows = ui.Cb_Hani->currentIndex() == 0;
    if (!options.allRows) {
        // The rows of the selection from its top to its bottom; at least the current row.
        QTableView* grid = ui.SgList;
        int first = std::max(grid->currentIndex().row(), 0);
        int last = first;
        for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
            first = std::min(first, range.top());
            last = std::max(last, range.bottom());
        }
        options.firstRow = first + 1;
        options.lastRow = last + 1;
    }
    options.header = ui.Ck_Koumoku->isChecked();
    options.items = {ui.Ck_Bangou->isChecked(),  ui.Ck_Jyuni->isChecked(),   ui.Ck_Moji->isChecked(),
                     ui.Ck_Kaisuu->isChecked(),  ui.Ck_Hindo->isChecked(),   ui.Ck_SJCode->isChecked(),
                     ui.Ck_JCode->isChecked(),   ui.Ck_Ruiseki->isChecked(), ui.Ck_Bunsyo->isChecked(),
                     ui.Ck_Unicode->isChecked(), ui.Ck_Kuten->isChecked(),   ui.Ck_Kubun->isChecked(),
                     ui.Ck_Sinbun->isChecked()};
    try {
        // Only a regular file or a new name: a FIFO or a device chosen in the dialog is refused,
        // and so is one of the files surveyed.
        m_survey.refuseInputAsOutput(PathBytes(*file));
        // The dialog does not ask (its own question would come before the refusals above).
        if (QFileInfo(*file).isFile() &&
            !MsgBox(m_services.boxes, ToSjis(*file) + Utf8ToSjis(" は既にあります。置き換えますか？"), ExportTitleSjis(),
                    mkYesNo)) {
            return;
        }
        session.exportTo(PathBytes(*file), options);
    } catch (const SystemError& error) {
        // The file's name as well as the reason: the reason alone ("フォルダーです") does not say
        // which name it is about. The name stays a QString, so no character of it is lost to
        // CP932. The file that was there is left as it was: the export replaces it in one step.
        m_services.boxes.show(*file + QLatin1Char('\n') + ToQString(JapaneseReason(error.what())),
                              ToQString(ExportErrorTitle()), mkError);
        return;
    }
    setStatus(ExportedText());
}

void ResultTablePage::Bt_GraphClick()
{
    // Nothing to draw, or counts still being added to (the charts follow at the end of the run).
    if (m_survey.session().empty() || m_survey.running()) {
        m_services.beep();
        return;
    }
    if (!m_chart) {
        m_chart = std::make_unique<ChartWindow>(m_services.dialogs, m_services.boxes, m_window.font());
    }
    updateChartWindow();
    PlaceOnOwnersScreen(*m_chart, &m_window);
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

void ResultTablePage::updateChartWindow()
{
    if (m_services.tableChanged) {
        m_services.tableChanged();
    }
    if (m_chart) {
        const SurveyState& state = m_survey.survey().state();
        m_chart->showData(m_survey.session().list(), state.totalHalf, state.totalFull);
    }
}

// ---- the grid's own actions -----------------------------------------------------------------

void ResultTablePage::SgListHeaderClick(int column)
{
    // 使用回数 (and 頻度, 順位, 累積, which follow it) sorts by count; the character and its codes
    // by code. The key shown again turns the order round.
    const bool byCount = column == 1 || column == 3 || column == 4 || column == 7;
    const bool byCode = column == 2 || column == 5 || column == 6 || column == 9 || column == 10;
    if (!byCount && !byCode) {
        return;
    }
    const int key = byCount ? 0 : 1;
    if (RadioIndex(m_sortKey) == key) {
        SetRadioIndex(m_sortJyun, RadioIndex(m_sortJyun) == 0 ? 1 : 0);
    } else {
        SetRadioIndex(m_sortKey, key);
        SetRadioIndex(m_sortJyun, byCount ? 0 : 1);  // most used first; codes from the lowest
    }
    Bt_KousinClick();
}

void ResultTablePage::SgListCopyRows()
{
    const QModelIndexList rows = ui.SgList->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const QModelIndex& index : rows) {
        numbers.push_back(index.row());
    }
    if (numbers.empty() && ui.SgList->currentIndex().isValid()) {
        numbers.push_back(ui.SgList->currentIndex().row());
    }
    std::sort(numbers.begin(), numbers.end());
    QString text;
    for (const int row : numbers) {
        QStringList cells;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            if (!ui.SgList->isColumnHidden(column)) {
                cells << m_model->index(row, column).data().toString();
            }
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

void ResultTablePage::SgListFindSelected()
{
    // The character of the current row into the search field, the search page in front.
    const QModelIndex current = ui.SgList->currentIndex();
    if (!current.isValid() || m_survey.session().empty()) {
        m_services.beep();
        return;
    }
    SetRadioIndex(m_houhou, 0);
    ui.Ed_Goku->setText(m_model->index(current.row(), 2).data().toString());
    m_services.showPage(1, 1);
    ui.Ed_Goku->setFocus();
}

void ResultTablePage::addedColumnToggled(int i)
{
    showAddedColumn(i);
    tellOfMissingKanjidic();
}

// ---- grid columns ---------------------------------------------------------------------------

int ResultTablePage::columnWidth(int column) const
{
    return ui.SgList->isColumnHidden(column) ? 0 : ui.SgList->columnWidth(column);
}

void ResultTablePage::setColumnWidth(int column, int width)
{
    // A column of no width is hidden, so it takes no room and cannot be dragged open by mistake.
    if (width <= 0) {
        ui.SgList->setColumnHidden(column, true);
        return;
    }
    ui.SgList->setColumnHidden(column, false);
    ui.SgList->setColumnWidth(column, std::min(width, kMaxColumnWidth));
}

void ResultTablePage::useUnrestoredWidths()
{
    setDefaultColumnWidth(kUnrestoredColumnWidth);
}

void ResultTablePage::setDefaultColumnWidth(int width)
{
    m_defaultColumnWidth = width;
    ui.SgList->horizontalHeader()->setDefaultSectionSize(width);
    for (int column = 0; column < kClassicGridColumns; ++column) {
        setColumnWidth(column, width);
    }
    for (int i = 0; i < kAddedColumns; ++i) {
        showAddedColumn(i);
    }
}

void ResultTablePage::showAddedColumn(int i)
{
    // The Unicode of a voiced pair ("U+FF76 U+FF9E") needs about twice the room of the others.
    const int column = kGridCumulative + i;
    const int width = column == kGridUnicode ? 2 * m_defaultColumnWidth : m_defaultColumnWidth;
    const QAction* action = m_addedColumnActions[static_cast<std::size_t>(i)];
    setColumnWidth(column, action != nullptr && action->isChecked() ? width : 0);
}

void ResultTablePage::setRankColumnVisible(bool visible)
{
    setColumnWidth(1, visible ? m_defaultColumnWidth : 0);
}

void ResultTablePage::rememberGridPosition()
{
    m_savedCurrentRow = std::max(ui.SgList->currentIndex().row(), 0);
    m_savedTopValue = ui.SgList->verticalScrollBar()->value();
}

void ResultTablePage::restoreGridPosition()
{
    // A refilled table keeps its current row and scroll position where they still exist, as a
    // grid whose rows are rewritten in place would.
    const int rows = m_model->rowCount();
    if (rows <= 0) {
        return;
    }
    const int row = std::min(m_savedCurrentRow, rows - 1);
    ui.SgList->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui.SgList->verticalScrollBar()->setValue(m_savedTopValue);
}

}  // namespace kazoemi
