// SPDX-License-Identifier: MIT
#include "comparepage.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "comparetablemodel.h"
#include "engine/surveyrecord.h"
#include "filedialogs.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "shell/surveyfile.h"
#include "table/comparetable.h"
#include "table/exporttable.h"
#include "util/outputfile.h"
#include "util/systemerror.h"
#include "util/thousandstext.h"

namespace kazoemi {
namespace {

// The least significance the page keeps: its choices and the G² each stands for.
struct LeastChoice {
    // UTF-8 text, turned into a QString when the constructor fills m_least.
    const char* caption;
    // Handed to the comparison as KeynessOptions::minG2. The values above 0 are chi-square limits
    // for one degree of freedom, so a G² of 3.84 stands at p = 0.05.
    double g2;
};
// m_least is filled in this order and refresh() uses its current index as the index here, so the
// captions and the limits must stay paired. The first entry is the choice at the start, since a
// combo box selects the first item it is given.
constexpr std::array<LeastChoice, 5> kLeastChoices{{
    {"すべて", 0},
    {"p < 0.05 (*)", 3.84},
    {"p < 0.01 (**)", 6.63},
    {"p < 0.001 (***)", 10.83},
    {"p < 0.0001 (****)", 15.13},
}};

// The export layouts, in the order of the table's 形式 and then CSV and JSON.
struct FormatChoice {
    const char* caption;
    ExportFormat format;
};
// The index of m_format picks the layout here in the same way: the box standing at its fifth item,
// index 4, exports efCsv.
constexpr std::array<FormatChoice, 6> kFormatChoices{{
    {"桁揃え", efAligned},
    {"カンマ区切り", efComma},
    {"TAB区切り", efTab},
    {"ｽﾍﾟｰｽ区切り", efSpace},
    {"CSV", efCsv},
    {"JSON", efJson},
}};

// The number of characters counted in a catalogue, the fixed entries and the outside ones
// together. refresh() also uses it to tell whether there is a study at all.
std::int64_t wholeCount(const CharCatalogue& catalogue)
{
    std::int64_t total = 0;
    for (const CharEntry& e : catalogue.entries()) {
        total += e.count;
    }
    // Without these a text made up only of outside characters would total 0, and refresh() would
    // take it for no study.
    for (const CharEntry* e : catalogue.OutsideEntries()) {
        total += e->count;
    }
    return total;
}

// Carries over only the counts: fixed entries are matched by position, outside entries by code
// point.
void copyCounts(const CharCatalogue& from, CharCatalogue& to)
{
    // The first loop overwrites each fixed entry, but an outside entry of an earlier study that is
    // absent from this one would be touched by neither loop, so the reset has to come first.
    to.ResetCatalogue();
    for (std::size_t i = 0; i < kCatalogueSize; ++i) {
        to.entries()[i].count = from.entries()[i].count;
    }
    for (const CharEntry* e : from.OutsideEntries()) {
        if (e->count > 0) {
            to.OutsideEntry(e->codePoint).count = e->count;
        }
    }
}

QString number(std::int64_t value)
{
    return ToQString(ThousandsText(value));
}

}  // namespace

// The widgets are made without a parent and get one when the layouts and the splitter take them
// in, so they go with the page.
ComparePage::ComparePage(FileDialogs& dialogs, MessageBoxes& boxes, const QFont& labelFont, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_boxes(boxes), m_font(labelFont),
      m_study(std::make_unique<CharCatalogue>()), m_reference(std::make_unique<CharCatalogue>()),
      m_either(std::make_unique<CharCatalogue>())
{
    setObjectName(QStringLiteral("TabSheetHikaku"));
    m_load = new QPushButton(QStringLiteral("参照の読込(&R)..."));
    m_load->setObjectName(QStringLiteral("Bt_Sansyou"));
    m_load->setToolTip(QStringLiteral("保存した調査を読み込み、表示中の調査と比べます"));
    m_referenceLabel = new QLabel(QStringLiteral("参照する調査がありません"));
    m_referenceLabel->setObjectName(QStringLiteral("Lb_Sansyou"));

    m_least = new QComboBox;
    m_least->setObjectName(QStringLiteral("Cb_Yuui"));
    for (const LeastChoice& choice : kLeastChoices) {
        m_least->addItem(QString::fromUtf8(choice.caption));
    }
    auto* leastLabel = new QLabel(QStringLiteral("有意水準(&P)"));
    leastLabel->setBuddy(m_least);

    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("Cb_HikakuKeisiki"));
    for (const FormatChoice& choice : kFormatChoices) {
        m_format->addItem(QString::fromUtf8(choice.caption));
    }
    auto* formatLabel = new QLabel(QStringLiteral("形式(&T)"));
    formatLabel->setBuddy(m_format);
    auto* exportButton = new QPushButton(QStringLiteral("出　力(&S)"));
    exportButton->setObjectName(QStringLiteral("Bt_HikakuSyuturyoku"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_load);
    top->addWidget(m_referenceLabel, 1);
    top->addWidget(leastLabel);
    top->addWidget(m_least);
    top->addSpacing(12);
    top->addWidget(formatLabel);
    top->addWidget(m_format);
    top->addWidget(exportButton);

    // A view does not own its model, so the page is made the parent here.
    m_model = new CompareTableModel(this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("Sg_Hikaku"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    // The view's own sorting stays off: a click only reports its column, and the rows come back in
    // order from CompareCatalogues().
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    // Must agree with the initial value of m_sort, which the first refresh() sorts by.
    m_view->horizontalHeader()->setSortIndicator(kcG2, Qt::DescendingOrder);
    m_view->setToolTip(QStringLiteral("G2 と対数比の見出しをクリックすると、その大きい順に並べ替えます"));

    // The empty chart gives the first buildChart() something to replace, as at each later call.
    m_chartView = new QChartView(new QChart);
    m_chartView->setObjectName(QStringLiteral("ChartHikaku"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumWidth(260);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_view);
    split->addWidget(m_chartView);
    // The table takes the most room: eleven columns against a chart that reads at a third.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setSizes({600, 300});

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("Lb_HikakuStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);

    connect(m_load, &QPushButton::clicked, this, [this] { Bt_SansyouClick(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { Bt_HikakuSyuturyokuClick(); });
    // Connected only after m_least is filled: the first addItem() moves the index from -1 to 0,
    // which would run refresh() before the model, the chart view and the status label exist.
    connect(m_least, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The header moves its indicator to the clicked column by itself and flips it on a second
    // click. Each branch therefore ends in setting it back to descending, the one direction the
    // rows are sorted in.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == kcG2) {
            sortBy(KeynessSort::G2);
        } else if (column == kcLogRatio) {
            sortBy(KeynessSort::Ratio);
        } else {
            // Only G² and Log Ratio order the rows; the indicator stays on the one that does.
            m_view->horizontalHeader()->setSortIndicator(m_sort == KeynessSort::G2 ? kcG2 : kcLogRatio,
                                                         Qt::DescendingOrder);
        }
    });
    // With no study and no reference yet, this puts up the hint in the status line and an empty
    // chart.
    refresh();
}

ComparePage::~ComparePage() = default;

const KeynessTable& ComparePage::table() const
{
    return m_model->table();
}

// All four inputs are stored before the single refresh(), so the table is never made from new
// counts under an old filter.
void ComparePage::setStudy(const CharCatalogue& study, std::int64_t files, const DisplayFilter& filter,
                           const KanjiLevels* levels)
{
    copyCounts(study, *m_study);
    m_studyFiles = files;
    m_filter = filter;
    m_levels = levels;
    refresh();
}

bool ComparePage::loadReference(const QString& path)
{
    SurveyRecord record;
    try {
        record = LoadSurvey(PathBytes(path));
        LoadCounts(record, *m_reference);
    } catch (const SystemError& error) {
        m_boxes.show(path + QLatin1Char('\n') + ToQString(error.what()), QStringLiteral("読込エラー"), mkError);
        return false;
    }
    // Reached only when both calls above succeeded, so after a failure the file count, the folder
    // and the label still describe the earlier reference.
    m_hasReference = true;
    m_referenceFiles = static_cast<std::int64_t>(record.files.size());
    m_lastFolder = QFileInfo(path).absolutePath();
    // The form of arg() with several texts fills all places in one pass, so a file name that
    // contains "%2" is shown as it is.
    m_referenceLabel->setText(QStringLiteral("参照: %1（%2 ファイル、%3 字）")
                                  .arg(QFileInfo(path).fileName(), number(m_referenceFiles),
                                       number(wholeCount(*m_reference))));
    m_referenceLabel->setToolTip(path);
    refresh();
    return true;
}

// Compares again in the new order instead of moving the rows of the model. Setting the indicator
// does not emit sectionClicked, so this does not call itself through the header.
void ComparePage::sortBy(KeynessSort sort)
{
    m_sort = sort;
    m_view->horizontalHeader()->setSortIndicator(sort == KeynessSort::G2 ? kcG2 : kcLogRatio, Qt::DescendingOrder);
    refresh();
}

void ComparePage::Bt_SansyouClick()
{
    const std::optional<QString> file = m_dialogs.openSurvey(this, m_lastFolder);
    // The result of loadReference() can be dropped, as it has already shown its box on failure.
    if (file && !file->isEmpty()) {
        loadReference(*file);
    }
}

// Writes the rows as the page shows them, with the same filter, least significance and order,
// because it takes the model's own table.
void ComparePage::Bt_HikakuSyuturyokuClick()
{
    if (table().rows.empty()) {
        m_status->setText(ToQString(NoExportDataText()));
        return;
    }
    const std::optional<QString> file = m_dialogs.saveFile(this, m_lastExport);
    if (!file || file->isEmpty()) {
        return;
    }
    // Kept before the write, so that after a failure the next dialog proposes the same name.
    m_lastExport = *file;
    CompareExportOptions options;
    // currentIndex() is -1 when nothing is selected; unbounded, the cast would turn that into a
    // huge index.
    options.format = kFormatChoices[static_cast<std::size_t>(std::max(0, m_format->currentIndex()))].format;
    // The window's exports are the program's own CP932 with CR LF, as the table's are.
    options.encoding = ExportEncoding::Sjis;
    if (options.format == efJson) {
        options.items = KeynessJsonItems();
    }
    options.studyFiles = m_studyFiles;
    options.referenceFiles = m_referenceFiles;
    try {
        // The whole text is made before ReplaceFile() is entered, so an error while making it
        // leaves the file untouched.
        ReplaceFile(PathBytes(*file), CompareExportText(options, table()));
    } catch (const SystemError& error) {
        m_boxes.show(ToQString(error.what()), ToQString(ExportErrorTitle()), mkError);
        return;
    }
    m_status->setText(ToQString(ExportedText()));
}

// Each change of study, reference, order or least significance ends here. The model is set first,
// because the status line and buildChart() both read the table back from it.
void ComparePage::refresh()
{
    KeynessTable table;
    const std::int64_t studyTotal = wholeCount(*m_study);
    // Otherwise the default-made table goes to the model and clears the rows shown before.
    if (m_hasReference && studyTotal > 0) {
        KeynessOptions options;
        options.filter = m_filter;
        options.sort = m_sort;
        options.minG2 = kLeastChoices[static_cast<std::size_t>(std::max(0, m_least->currentIndex()))].g2;
        // The rows point into m_either, and so do the previous ones the model still holds. Nothing
        // may let the view paint between this call and setTable().
        table = CompareCatalogues(*m_study, *m_reference, *m_either, options, m_levels);
    }
    // The local table is moved from here on; read m_model->table() instead.
    m_model->setTable(std::move(table));
    m_view->resizeColumnsToContents();
    if (!m_hasReference) {
        m_status->setText(QStringLiteral("参照の読込で保存した調査を読み込むと、表示中の調査と比べます"));
    } else if (studyTotal <= 0) {
        m_status->setText(QStringLiteral("比べる調査がありません（ファイルを調査するか、調査を読み込んでください）"));
    } else {
        std::array<int, 3> sides{};  // under, same, over
        for (const KeynessRow& row : m_model->table().rows) {
            // Maps direction -1, 0, 1 to index 0, 1, 2. With directions 1, 1, 0, -1 the status
            // line gives 4 characters, 2 over and 1 under; the even one appears only in the total.
            ++sides[static_cast<std::size_t>(row.direction + 1)];
        }
        m_status->setText(QStringLiteral("%1 字（多く使用 %2、少なく使用 %3）　調査 %4 字 / 参照 %5 字")
                              .arg(number(static_cast<std::int64_t>(m_model->table().rows.size())),
                                   number(sides[2]), number(sides[0]), number(m_model->table().studyTotal),
                                   number(m_model->table().referenceTotal)));
    }
    buildChart();
}

void ComparePage::buildChart()
{
    auto* chart = new QChart;
    QFont titleFont = m_font;
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(QStringLiteral("多く使う文字・少なく使う文字（G2 上位 %1 字ずつ、対数比）").arg(kChartSide));
    chart->legend()->setFont(m_font);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // The largest G² of each side, whatever order the table is in.
    std::vector<const KeynessRow*> over;
    std::vector<const KeynessRow*> under;
    for (const KeynessRow& row : m_model->table().rows) {
        // Rows used equally on both sides have no bar to draw and belong to neither list.
        if (row.direction != 0) {
            (row.direction > 0 ? over : under).push_back(&row);
        }
    }
    const auto byG2 = [](const KeynessRow* a, const KeynessRow* b) { return a->g2 > b->g2; };
    for (auto* side : {&over, &under}) {
        // Stable, so rows of equal G² keep the table's order and the choice at the cut is
        // repeatable.
        std::stable_sort(side->begin(), side->end(), byG2);
        // The minimum keeps resize() from growing a short side with null pointers: 14 over and 4
        // under leave 10 and 4.
        side->resize(std::min<std::size_t>(side->size(), kChartSide));
        // Bars by Log Ratio within each side, the farthest from the reference outermost.
        std::stable_sort(side->begin(), side->end(),
                         [](const KeynessRow* a, const KeynessRow* b) { return a->logRatio < b->logRatio; });
    }

    // Bottom to top: the most under-used, ..., the least over-used, ..., the most over-used.
    auto* overSet = new QBarSet(QStringLiteral("多く使用"));
    auto* underSet = new QBarSet(QStringLiteral("少なく使用"));
    overSet->setColor(QColor(0xC0, 0x39, 0x2B));
    underSet->setColor(QColor(0x29, 0x80, 0xB9));
    QStringList characters;
    // Starting at 1 gives the axis a width even with no rows or only tiny ratios.
    double farthest = 1;
    for (const auto* side : {&under, &over}) {
        for (const KeynessRow* row : *side) {
            // Subtracting the start of the row vector gives the row number, which holds only while
            // these pointers lead into the model's current table. Asking the model makes the label
            // match the table's cell.
            characters << m_model->data(m_model->index(static_cast<int>(row - m_model->table().rows.data()), kcChar),
                                        Qt::DisplayRole)
                              .toString();
            // Both sets get a value for each character, so position n means the same character in
            // both; the 0 leaves the other side's bar empty.
            overSet->append(row->direction > 0 ? row->logRatio : 0.0);
            underSet->append(row->direction < 0 ? row->logRatio : 0.0);
            farthest = std::max(farthest, std::abs(row->logRatio));
        }
    }
    auto* series = new QHorizontalStackedBarSeries;
    series->append(underSet);
    series->append(overSet);
    chart->addSeries(series);

    auto* axisY = new QBarCategoryAxis;
    axisY->setObjectName(QStringLiteral("Characters"));
    axisY->append(characters);
    auto* axisX = new QValueAxis;
    // Equal reach on both sides keeps 0 in the middle: a farthest ratio of 2.3 gives -3 to 3.
    axisX->setRange(-std::ceil(farthest), std::ceil(farthest));
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    axisX->setTitleText(QStringLiteral("対数比（1 で 2 倍）"));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisY), static_cast<QAbstractAxis*>(axisX)}) {
        axis->setLabelsFont(m_font);
        axis->setTitleFont(m_font);
    }
    chart->addAxis(axisY, Qt::AlignLeft);
    chart->addAxis(axisX, Qt::AlignBottom);
    // A series can be attached only to an axis its chart already has, hence after addAxis().
    series->attachAxis(axisY);
    series->attachAxis(axisX);

    // Fetched before setChart(), after which the view no longer knows it.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);  // the view owns the new chart; the old one is ours to delete
    delete old;
}

}  // namespace kazoemi
