// SPDX-License-Identifier: MIT
#include "chartwindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "filedialogs.h"
#include "japanesereason.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "table/exporttable.h"
#include "table/tablestats.h"
#include "util/outputfile.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// One bar of the categories chart: a counter of the report's ■半角 or ■全角 block, under the
// caption the report gives it. The report's sums (the blocks' totals and 英字) are left out, since
// their parts have bars of their own.
struct CategoryBar {
    const char* caption;  // UTF-8
    std::int64_t value;
};

// The character a row shows: the CP932 label, or the character itself when CP932 cannot hold it.
QString RowText(const CharEntry& entry)
{
    if (entry.codePoint != 0) {
        return QString::fromUcs4(&entry.codePoint, 1);
    }
    return ToQString(entry.label());
}

// What the top chart needs besides its bars and the value axis's labels: that axis's title and
// ticks on the left, the chart's margins on both sides, in pixels.
constexpr int kTopChartFrame = 130;

double Percent(std::int64_t part, std::int64_t whole)
{
    return static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

}  // namespace

ChartWindow::ChartWindow(FileDialogs& dialogs, MessageBoxes& boxes, const QFont& labelFont, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_boxes(boxes), m_font(labelFont)
{
    setWindowFlag(Qt::Window);
    // The chart window never keeps the program alive after its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("FmChart"));
    setWindowTitle(QStringLiteral("グラフ - かぞえみ"));
    setFont(labelFont);
    // The family the font resolved to (IPA's for the "ＭＳ" names): it is the name an SVG file
    // carries, and a viewer of the file knows the IPA fonts, not the names they stand in for.
    m_font.setFamily(QFontInfo(labelFont).family());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    const auto newView = [this](const char* name) {
        auto* view = new QChartView(new QChart);
        view->setObjectName(QString::fromLatin1(name));
        view->setRenderHint(QPainter::Antialiasing);
        return view;
    };
    m_coverage = newView("ChartCoverage");
    m_top = newView("ChartTop");
    m_categories = newView("ChartCategories");

    auto* topPage = new QWidget;
    auto* topLayout = new QVBoxLayout(topPage);
    topLayout->setContentsMargins(0, 4, 0, 0);
    auto* countRow = new QHBoxLayout;
    auto* countLabel = new QLabel(QStringLiteral("表示する字数(&N)"));
    m_topCount = new QSpinBox;
    m_topCount->setObjectName(QStringLiteral("Sp_TopN"));
    m_topCount->setRange(1, 200);
    m_topCount->setValue(20);
    countLabel->setBuddy(m_topCount);
    countRow->addWidget(countLabel);
    countRow->addWidget(m_topCount);
    countRow->addStretch();
    topLayout->addLayout(countRow);
    // Many characters scroll sideways rather than squeeze their labels together.
    m_topScroll = new QScrollArea;
    m_topScroll->setObjectName(QStringLiteral("TopScroll"));
    m_topScroll->setFrameShape(QFrame::NoFrame);
    m_topScroll->setWidgetResizable(true);
    m_topScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_topScroll->setWidget(m_top);
    m_topScroll->viewport()->installEventFilter(this);
    topLayout->addWidget(m_topScroll);

    m_tabs->addTab(m_coverage, QStringLiteral("累積カバー率"));
    m_tabs->addTab(topPage, QStringLiteral("上位の文字"));
    m_tabs->addTab(m_categories, QStringLiteral("文字種"));

    auto* savePng = new QPushButton(QStringLiteral("PNG で保存(&P)"));
    savePng->setObjectName(QStringLiteral("Bt_SavePng"));
    auto* saveSvg = new QPushButton(QStringLiteral("SVG で保存(&S)"));
    saveSvg->setObjectName(QStringLiteral("Bt_SaveSvg"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(savePng);
    buttons->addWidget(saveSvg);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(savePng, &QPushButton::clicked, this, [this] { saveCurrentChart(false); });
    connect(saveSvg, &QPushButton::clicked, this, [this] { saveCurrentChart(true); });
    connect(m_topCount, &QSpinBox::valueChanged, this, [this] { buildTopChart(); });

    resize(860, 640);
    showData(DisplayList(), HalfWidthTally(), FullWidthTally());
}

ChartWindow::~ChartWindow() = default;

bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_topScroll != nullptr && watched == m_topScroll->viewport() && event->type() == QEvent::Resize) {
        layOutTopChart();
    }
    return QWidget::eventFilter(watched, event);
}

QChartView* ChartWindow::chartView(Page page) const
{
    switch (page) {
    case CoveragePage:
        return m_coverage;
    case TopPage:
        return m_top;
    case CategoriesPage:
        break;
    }
    return m_categories;
}

void ChartWindow::showPage(Page page)
{
    m_tabs->setCurrentIndex(page);
}

void ChartWindow::showData(const DisplayList& list, const HalfWidthTally& half, const FullWidthTally& full)
{
    m_ranked.clear();
    m_ranked.reserve(list.CodeOrder.size());
    for (const CharEntry* entry : list.CodeOrder) {
        m_ranked.push_back({RowText(*entry), entry->count});
    }
    std::stable_sort(m_ranked.begin(), m_ranked.end(),
                     [](const RankedChar& a, const RankedChar& b) { return a.count > b.count; });
    buildCoverageChart(list);
    buildTopChart();
    buildCategoriesChart(half, full);
}

QChart* ChartWindow::newChart(QChartView* view, const QString& title)
{
    auto* chart = new QChart;
    QFont titleFont = m_font;
    titleFont.setPixelSize(m_font.pixelSize() > 0 ? m_font.pixelSize() + 3 : 15);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(title);
    chart->legend()->setFont(m_font);
    QChart* old = view->chart();
    view->setChart(chart);  // the view owns the new chart; the old one is ours to delete
    delete old;
    return chart;
}

void ChartWindow::addAxis(QChart* chart, QAbstractAxis* axis, Qt::Alignment alignment)
{
    // The fonts first: the chart sizes the axis by its labels as it is added.
    axis->setLabelsFont(m_font);
    axis->setTitleFont(m_font);
    chart->addAxis(axis, alignment);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(axis);
    }
}

void ChartWindow::buildCoverageChart(const DisplayList& list)
{
    const TableStats stats = ComputeTableStats(list);
    QChart* chart = newChart(m_coverage, QStringLiteral("累積カバー率（出現回数の多い順に何字で全体の何%か）"));

    auto* curve = new QLineSeries;
    curve->setName(QStringLiteral("累積カバー率"));
    std::int64_t running = 0;
    for (std::size_t k = 0; k < m_ranked.size(); ++k) {
        running += m_ranked[k].count;
        curve->append(static_cast<double>(k + 1), Percent(running, stats.tokens));
    }
    // Each mark sits where its share is first reached: at the rank the figures under the table
    // give, and at the share itself, which the label reads back ("90%: 154字").
    auto* marks = new QScatterSeries;
    marks->setName(QStringLiteral("50/80/90/95/99%"));
    marks->setMarkerSize(9);
    if (stats.tokens > 0) {
        for (std::size_t i = 0; i < kCoverageShares.size(); ++i) {
            marks->append(static_cast<double>(stats.coverage[i]), kCoverageShares[i]);
        }
    }
    marks->setPointLabelsFormat(QStringLiteral("@yPoint%: @xPoint字"));
    marks->setPointLabelsFont(m_font);
    marks->setPointLabelsVisible(true);
    marks->setPointLabelsClipping(false);
    chart->addSeries(curve);
    chart->addSeries(marks);

    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("字数（出現回数の多い順）"));
    x->setLabelFormat(QStringLiteral("%d"));
    x->setRange(0, std::max<double>(1, static_cast<double>(m_ranked.size())));
    x->applyNiceNumbers();
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("全体に占める割合 (%)"));
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, 100);
    y->setTickCount(11);
    addAxis(chart, x, Qt::AlignBottom);
    addAxis(chart, y, Qt::AlignLeft);
}

void ChartWindow::buildTopChart()
{
    const auto shown = std::min(m_ranked.size(), static_cast<std::size_t>(m_topCount->value()));
    QChart* chart = newChart(m_top, QStringLiteral("上位 %1 字の出現回数").arg(shown));
    chart->legend()->hide();

    auto* counts = new QBarSet(QStringLiteral("回数"));
    QStringList characters;
    std::int64_t most = 0;
    for (std::size_t k = 0; k < shown; ++k) {
        counts->append(static_cast<double>(m_ranked[k].count));
        characters << m_ranked[k].text;
        most = std::max(most, m_ranked[k].count);
    }
    counts->setLabelFont(m_font);
    counts->setLabelColor(Qt::black);
    auto* series = new QBarSeries;
    series->append(counts);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(15);
    chart->addSeries(series);

    auto* x = new QBarCategoryAxis;
    x->append(characters);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, std::max<double>(1, static_cast<double>(most)));
    y->applyNiceNumbers();
    y->setTitleText(QStringLiteral("出現回数"));
    addAxis(chart, x, Qt::AlignBottom);
    addAxis(chart, y, Qt::AlignLeft);
    m_topLabelWidth = 0;
    const QFontMetrics metrics(m_font);
    for (const QString& character : characters) {
        // The ink as well as the advance: some glyphs of a proportional font reach past their advance.
        m_topLabelWidth = std::max({m_topLabelWidth, metrics.horizontalAdvance(character),
                                    metrics.boundingRect(character).width()});
    }
    m_topCountWidth = metrics.horizontalAdvance(QString::number(most));
    layOutTopChart();
}

void ChartWindow::layOutTopChart()
{
    QChart* chart = m_top->chart();
    auto* series = chart->series().isEmpty() ? nullptr : qobject_cast<QBarSeries*>(chart->series().first());
    QBarCategoryAxis* axis = nullptr;
    for (QAbstractAxis* candidate : chart->axes(Qt::Horizontal)) {
        axis = qobject_cast<QBarCategoryAxis*>(candidate);
    }
    if (series == nullptr || axis == nullptr) {
        return;
    }
    const int shown = static_cast<int>(axis->count());
    // Each character keeps a slot as wide as the widest label and a little room: a label is one or
    // two characters, upright, never cut to "..." nor turned. When the slots do not fit the page,
    // the chart grows wider than it and the page scrolls sideways.
    const int slot = m_topLabelWidth + 16;
    const int room = std::max(0, m_topScroll->viewport()->width() - kTopChartFrame);
    // The value axis's labels grow with the largest count, and take that from the bars' room.
    m_top->setMinimumWidth(kTopChartFrame + m_topCountWidth + shown * slot);
    // Counts over the bars while each has room to be read.
    series->setLabelsVisible(shown > 0 && std::max(room, shown * slot) / std::max(shown, 1) > m_topCountWidth + 6);
}

void ChartWindow::buildCategoriesChart(const HalfWidthTally& h, const FullWidthTally& f)
{
    // Line feed before carriage return, as the report has them.
    const CategoryBar halfBars[] = {
        {"コントロールコード", h.control}, {"タブ", h.tab},         {"改行(LF)", h.lf},
        {"復帰(CR)", h.cr},               {"記号", h.symbol},      {"スペース", h.space},
        {"数字", h.digit},                {"英字大", h.upper},     {"英字小", h.lower},
        {"カタカナ", h.kana},             {"濁音・半濁音", h.voiced},
    };
    const CategoryBar fullBars[] = {
        {"記号", f.symbol},         {"スペース", f.space},     {"数字", f.digit},
        {"英字大", f.upper},        {"英字小", f.lower},       {"ひらがな", f.hiragana},
        {"カタカナ", f.katakana},   {"ギリシャ文字", f.greek}, {"ロシア文字", f.cyrillic},
        {"特殊", f.special},        {"第一水準", f.kanji1},    {"第二水準", f.kanji2},
        {"外字", f.gaiji},
    };
    QChart* chart = newChart(m_categories, QStringLiteral("文字種別の字数"));

    // One set of bars; the ■全角 bars are "selected" only to be drawn in a colour of their own.
    // The bars stand upright with their captions turned on their side: lying bars would give each
    // caption less height than the axis needs for a line of text and the captions would be cut.
    auto* counts = new QBarSet(QStringLiteral("字数"));
    QStringList captions;
    QList<int> fullWidth;
    std::int64_t most = 0;
    const auto add = [&](const CategoryBar& bar, const QString& block) {
        captions << block + QLatin1Char(' ') + QString::fromUtf8(bar.caption);
        counts->append(static_cast<double>(bar.value));
        most = std::max(most, bar.value);
    };
    for (const CategoryBar& bar : halfBars) {
        add(bar, QStringLiteral("半角"));
    }
    for (const CategoryBar& bar : fullBars) {
        fullWidth << static_cast<int>(captions.size());
        add(bar, QStringLiteral("全角"));
    }
    counts->setColor(QColor(0x20, 0x9f, 0xdf));
    counts->setSelectedColor(QColor(0x99, 0xca, 0x53));
    counts->selectBars(fullWidth);
    counts->setLabelFont(m_font);
    counts->setLabelColor(Qt::black);
    auto* series = new QBarSeries;
    series->append(counts);
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(15);
    chart->legend()->hide();
    chart->addSeries(series);

    auto* categories = new QBarCategoryAxis;
    categories->append(captions);
    categories->setLabelsAngle(-90);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%d"));
    // Room above the highest bar for its count.
    values->setRange(0, std::max<double>(1, static_cast<double>(most) * 1.1));
    values->applyNiceNumbers();
    values->setTitleText(QStringLiteral("字数"));
    addAxis(chart, categories, Qt::AlignBottom);
    addAxis(chart, values, Qt::AlignLeft);
}

void ChartWindow::renderAtSize(QChartView& view, QPainter& painter, const QSize& size)
{
    // The chart is laid out afresh at the picture's size, so that its labels and axes are placed
    // for that size rather than the picture being a stretched copy of the screen; then it goes
    // back to the size the view gives it.
    QChart* chart = view.chart();
    const QSizeF shown = chart->size();
    const auto layOut = [chart](const QSizeF& to) {
        chart->resize(to);
        if (QGraphicsLayout* layout = chart->layout()) {
            layout->activate();
        }
    };
    layOut(QSizeF(size));
    const QRectF drawn(chart->pos(), chart->size());
    view.scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), drawn, Qt::IgnoreAspectRatio);
    layOut(shown);
}

bool ChartWindow::saveCurrentChart(bool svg)
{
    const auto page = static_cast<Page>(m_tabs->currentIndex());
    static constexpr std::array<const char*, 3> kFileNames{"coverage", "top", "categories"};
    const QString suffix = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString name = QString::fromLatin1(kFileNames[static_cast<std::size_t>(page)]) + QLatin1Char('.') + suffix;
    const QString initial = m_lastSaveFolder.isEmpty() ? name : QDir(m_lastSaveFolder).filePath(name);
    const std::optional<QString> chosen = m_dialogs.saveFile(this, initial);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + suffix;
    }
    m_lastSaveFolder = QFileInfo(path).absolutePath();

    QChartView* view = chartView(page);
    // The picture's size: the chart as it is shown, unless the user wants another.
    const std::optional<QSize> size = m_dialogs.pictureSize(this, view->size());
    if (!size || size->isEmpty()) {
        return false;
    }
    // Drawn in memory, then handed to the program's one writer: a failed save leaves an older
    // picture of the same name as it was, and a FIFO or a device chosen in the dialog is refused.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QString error;
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&picture);
        generator.setSize(*size);
        generator.setViewBox(QRect(QPoint(0, 0), *size));
        generator.setTitle(view->chart()->title());
        QPainter painter;
        if (!painter.begin(&generator)) {
            error = picture.errorString();
        } else {
            renderAtSize(*view, painter, *size);
            painter.end();
        }
    } else {
        QImage image(*size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderAtSize(*view, painter, *size);
        }
        QImageWriter writer(&picture, "png");
        if (!writer.write(image)) {
            error = writer.errorString();
        }
    }
    if (error.isEmpty()) {
        try {
            const QByteArray& bytes = picture.data();
            ReplaceFile(PathBytes(path),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        } catch (const SystemError& e) {
            error = ToQString(e.what());
        }
    }
    if (!error.isEmpty()) {
        // The file's name as well as the system's text, as an export failure is shown.
        m_boxes.show(path + QLatin1Char('\n') + ToQString(JapaneseReason(ToSjis(error))), ToQString(ExportErrorTitle()), mkError);
        return false;
    }
    return true;
}

}  // namespace kazoemi
