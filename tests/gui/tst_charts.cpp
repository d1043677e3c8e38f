// SPDX-License-Identifier: MIT
// The chart window: opened from Bt_Graph with the table's rows, kept in step with each 更新, and
// its charts saved as PNG and SVG pictures.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>
#include <utility>

#include "chartwindow.h"
#include "resulttablemodel.h"
#include "startup.h"
#include "table/tablestats.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// あ five times, い three times, う twice and A once: counts that differ, so the order of the
// rows by count is fixed. 11 characters; 50% is reached at rank 2, 80% and 90% at 3, 95% and 99%
// at 4.
const QByteArray kCounted("\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa2\x82\xa2\x82\xa2\x82\xa4\x82\xa4" "A");

template <typename Series>
Series* FindSeries(QChartView* view)
{
    for (QAbstractSeries* series : view->chart()->series()) {
        // A scatter series is no line series, nor the other way round, so the cast picks one.
        if (auto* found = qobject_cast<Series*>(series)) {
            return found;
        }
    }
    return nullptr;
}

QBarCategoryAxis* CategoryAxis(QChartView* view)
{
    for (QAbstractAxis* axis : view->chart()->axes()) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) {
            return categories;
        }
    }
    return nullptr;
}

QList<double> Values(const QBarSet& set)
{
    QList<double> values;
    for (int i = 0; i < set.count(); ++i) {
        values << set.at(i);
    }
    return values;
}

// The table's rows as (character, count), the most frequent first: what the top chart draws.
QList<std::pair<QString, double>> TableByCount(ResultTableModel& model)
{
    QList<std::pair<QString, double>> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString character = model.index(row, 2).data().toString();
        if (!character.isEmpty()) {
            rows.append({character, model.index(row, 3).data().toString().remove(QLatin1Char(',')).toDouble()});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

// What the coverage and top charts must show for the window's current table: a curve point per
// row ending at 100%, the marks at the figures of the table, bars of the table's counts.
void CheckChartsFollowTable(WindowHarness& h, ChartWindow& chart)
{
    const DisplayList& list = h.window().displayList();
    const auto* curve = FindSeries<QLineSeries>(chart.chartView(ChartWindow::CoveragePage));
    QVERIFY(curve != nullptr);
    QCOMPARE(curve->count(), static_cast<int>(list.Count));
    if (list.Count > 0) {
        QCOMPARE(curve->points().first().x(), 1.0);
        QCOMPARE(curve->points().last().y(), 100.0);
        for (int i = 1; i < curve->count(); ++i) {
            QVERIFY(curve->at(i).y() >= curve->at(i - 1).y());
        }
    }
    const TableStats stats = ComputeTableStats(list);
    const auto* marks = FindSeries<QScatterSeries>(chart.chartView(ChartWindow::CoveragePage));
    QVERIFY(marks != nullptr);
    QList<QPointF> expectedMarks;
    for (std::size_t i = 0; list.Count > 0 && i < kCoverageShares.size(); ++i) {
        expectedMarks << QPointF(static_cast<double>(stats.coverage[i]), kCoverageShares[i]);
    }
    QCOMPARE(marks->points(), expectedMarks);

    auto* topView = chart.chartView(ChartWindow::TopPage);
    const auto* bars = FindSeries<QBarSeries>(topView);
    QVERIFY(bars != nullptr && bars->count() == 1);
    const auto table = TableByCount(h.window().resultTable());
    const int shown = std::min(static_cast<int>(table.size()), chart.findChild<QSpinBox*>(QStringLiteral("Sp_TopN"))->value());
    QStringList characters;
    QList<double> counts;
    for (int i = 0; i < shown; ++i) {
        characters << table[i].first;
        counts << table[i].second;
    }
    QCOMPARE(CategoryAxis(topView)->categories(), characters);
    QCOMPARE(Values(*bars->barSets().first()), counts);
}

// 221 different characters (ひらがな, カタカナ and the full-width letters), the k-th of them k + 1
// times: more than the top chart can show, each with a label of its own.
QByteArray ManyCharacters()
{
    QByteArray bytes;
    int k = 0;
    const auto add = [&](int first, int last, int skip) {
        for (int code = first; code <= last; ++code) {
            if (code == skip) {
                continue;
            }
            ++k;
            for (int i = 0; i < k; ++i) {
                bytes.append(static_cast<char>(code >> 8)).append(static_cast<char>(code & 0xFF));
            }
        }
    };
    add(0x829F, 0x82F1, 0);
    add(0x8340, 0x8396, 0x837F);
    add(0x8260, 0x8279, 0);
    add(0x8281, 0x829A, 0);
    return bytes;
}

// The labels of the category axis of `view` as they are drawn: the scene's text items that show
// one of its categories, with the rectangles they cover on the scene.
QList<QRectF> CategoryLabelRects(QChartView* view, const QStringList& categories, QStringList* texts)
{
    QList<QRectF> rects;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text == nullptr || !text->isVisible() || !categories.contains(text->toPlainText())) {
            continue;
        }
        // Bar counts are drawn by the series, not as text items; the value axis shows digits only.
        rects << text->sceneBoundingRect();
        *texts << text->toPlainText();
    }
    return rects;
}

}  // namespace

class ChartsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void graphWithoutRowsBeeps();
    void opensWithTheTable();
    void followsEachRebuild_data();
    void followsEachRebuild();
    void savesTheChartInFront_data();
    void savesTheChartInFront();
    void topChartLabelsDoNotOverlap_data();
    void topChartLabelsDoNotOverlap();
    void savesAtTheChosenSize_data();
    void savesAtTheChosenSize();
};

// No table yet: a beep, and no window.
void ChartsTest::graphWithoutRowsBeeps()
{
    WindowHarness h;
    const int beeps = h.beeper.beeps;
    h.child<QPushButton>("Bt_Graph")->click();
    QCOMPARE(h.beeper.beeps, beeps + 1);
    QVERIFY(h.window().chartWindow() == nullptr);
}

// Bt_Graph opens FmChart with the three charts of the table, in the window's fonts; the top chart
// follows the spin box, and a new run redraws the window.
void ChartsTest::opensWithTheTable()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("counted.txt"), kCounted)});
    QCOMPARE(h.child<QPushButton>("Bt_Graph")->text(), Text("グラフ(&G)"));
    h.child<QPushButton>("Bt_Graph")->click();
    ChartWindow* chart = h.window().chartWindow();
    QVERIFY(chart != nullptr);
    QCOMPARE(chart->objectName(), QStringLiteral("FmChart"));
    QVERIFY(chart->isVisible());
    QVERIFY(chart->isWindow());
    QCOMPARE(chart->windowTitle(), Text("グラフ - かぞえみ"));
    auto* tabs = chart->findChild<QTabWidget*>();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(QStringList({tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
             QStringList({Text("累積カバー率"), Text("上位の文字"), Text("文字種")}));
    for (const char* name : {"ChartCoverage", "ChartTop", "ChartCategories"}) {
        QVERIFY2(chart->findChild<QChartView*>(QString::fromLatin1(name)) != nullptr, name);
    }

    CheckChartsFollowTable(h, *chart);
    // The crafted counts, so the check above does not just agree with itself.
    QCOMPARE(FindSeries<QScatterSeries>(chart->chartView(ChartWindow::CoveragePage))->points(),
             QList<QPointF>({{2, 50}, {3, 80}, {3, 90}, {4, 95}, {4, 99}}));
    QCOMPARE(CategoryAxis(chart->chartView(ChartWindow::TopPage))->categories(),
             QStringList({Text("あ"), Text("い"), Text("う"), QStringLiteral("A")}));

    auto* topN = chart->findChild<QSpinBox*>(QStringLiteral("Sp_TopN"));
    QCOMPARE(topN->value(), 20);
    QCOMPARE(topN->minimum(), 1);
    QCOMPARE(topN->maximum(), 200);
    topN->setValue(2);
    CheckChartsFollowTable(h, *chart);
    QCOMPARE(CategoryAxis(chart->chartView(ChartWindow::TopPage))->categories().size(), 2);

    // The categories: the run's totals under the report's captions.
    // Each redraw makes a new chart, so the bar is looked up anew every time.
    auto* kinds = chart->chartView(ChartWindow::CategoriesPage);
    const auto valueOf = [kinds](const char* caption) {
        const auto* bars = FindSeries<QBarSeries>(kinds);
        const auto at = static_cast<int>(CategoryAxis(kinds)->categories().indexOf(Text(caption)));
        if (bars == nullptr || bars->count() != 1 || at < 0) {
            return -1.0;
        }
        return bars->barSets().first()->at(at);
    };
    QCOMPARE(valueOf("全角 ひらがな"), 10.0);
    QCOMPARE(valueOf("半角 英字大"), 1.0);
    QCOMPARE(valueOf("全角 第一水準"), 0.0);
    QCOMPARE(valueOf("半角 濁音・半濁音"), 0.0);

    // Japanese labels in the window's font (which the application maps to an installed one).
    const QString family = QFontInfo(h.window().font()).family();
    for (QAbstractAxis* axis : kinds->chart()->axes()) {
        QCOMPARE(axis->labelsFont().family(), family);
    }

    // A new run over other text: the charts follow its end.
    h.dropFiles({h.writeFile(QStringLiteral("other.txt"), QByteArray("xzzz"))});
    CheckChartsFollowTable(h, *chart);
    QCOMPARE(CategoryAxis(chart->chartView(ChartWindow::TopPage))->categories(),
             QStringList({QStringLiteral("z"), QStringLiteral("x")}));
    QCOMPARE(valueOf("全角 ひらがな"), 0.0);
}

void ChartsTest::followsEachRebuild_data()
{
    QTest::addColumn<QStringList>("unticked");
    QTest::addColumn<QStringList>("characters");
    QTest::newRow("every row") << QStringList() << QStringList({Text("あ"), Text("い"), Text("う"), QStringLiteral("A")});
    QTest::newRow("no Ascii") << QStringList({QStringLiteral("Ck_Ascii")})
                              << QStringList({Text("あ"), Text("い"), Text("う")});
    QTest::newRow("no other double-byte") << QStringList({QStringLiteral("Ck_Sonota")}) << QStringList({QStringLiteral("A")});
    QTest::newRow("nothing shown") << QStringList({QStringLiteral("Ck_Ascii"), QStringLiteral("Ck_Sonota")})
                                   << QStringList();
}

// Each 更新 redraws the open chart window from the rows it shows, an empty table included.
void ChartsTest::followsEachRebuild()
{
    QFETCH(QStringList, unticked);
    QFETCH(QStringList, characters);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("counted.txt"), kCounted)});
    h.child<QPushButton>("Bt_Graph")->click();
    ChartWindow* chart = h.window().chartWindow();
    QVERIFY(chart != nullptr);
    for (const QString& box : unticked) {
        h.window().findChild<QCheckBox*>(box)->setChecked(false);
    }
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(h.window().displayList().Count, characters.size());
    CheckChartsFollowTable(h, *chart);
    QCOMPARE(CategoryAxis(chart->chartView(ChartWindow::TopPage))->categories(), characters);
}

void ChartsTest::savesTheChartInFront_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("answer");   // what the save dialog answers, inside the test's folder
    QTest::addColumn<QString>("written");  // the file expected; empty: the error box instead
    QTest::addColumn<QString>("svgText");  // a label the SVG holds as text
    QTest::newRow("coverage as PNG") << 0 << false << QStringLiteral("c.png") << QStringLiteral("c.png") << QString();
    QTest::newRow("top as SVG") << 1 << true << QStringLiteral("t.svg") << QStringLiteral("t.svg") << Text("出現回数");
    QTest::newRow("categories as PNG") << 2 << false << QStringLiteral("k.png") << QStringLiteral("k.png") << QString();
    QTest::newRow("categories as SVG") << 2 << true << QStringLiteral("k.svg") << QStringLiteral("k.svg") << Text("ひらがな");
    QTest::newRow("a name without extension gets one") << 0 << true << QStringLiteral("plain")
                                                       << QStringLiteral("plain.svg") << Text("累積カバー率");
    QTest::newRow("PNG into a missing folder") << 0 << false << QStringLiteral("missing/c.png") << QString() << QString();
    QTest::newRow("SVG into a missing folder") << 2 << true << QStringLiteral("missing/k.svg") << QString() << QString();
}

// Bt_SavePng and Bt_SaveSvg save the page in front under the name the dialog gives; a file that
// cannot be written gives the error box with its name and the system's reason.
void ChartsTest::savesTheChartInFront()
{
    QFETCH(int, page);
    QFETCH(bool, svg);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, svgText);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("counted.txt"), kCounted)});
    h.child<QPushButton>("Bt_Graph")->click();
    ChartWindow* chart = h.window().chartWindow();
    QVERIFY(chart != nullptr);
    chart->showPage(static_cast<ChartWindow::Page>(page));
    h.dialogs.saveAnswer = h.folder() + QLatin1Char('/') + answer;
    const int calls = h.dialogs.saveCalls;
    chart->findChild<QPushButton*>(svg ? QStringLiteral("Bt_SaveSvg") : QStringLiteral("Bt_SavePng"))->click();
    QCOMPARE(h.dialogs.saveCalls, calls + 1);

    if (written.isEmpty()) {
        QCOMPARE(h.boxes.shown.size(), 1);
        const QStringList lines = h.boxes.shown[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], *h.dialogs.saveAnswer);
        QVERIFY(!lines[1].isEmpty());
        QCOMPARE(h.boxes.shown[0].title, Text("出力エラー"));
        QCOMPARE(h.boxes.shown[0].kind, mkError);
        QVERIFY(!QFileInfo::exists(*h.dialogs.saveAnswer));
        return;
    }
    QVERIFY(h.boxes.shown.isEmpty());
    const QString path = h.folder() + QLatin1Char('/') + written;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());
    if (svg) {
        QVERIFY(bytes.startsWith("<?xml") || bytes.contains("<svg"));
        QVERIFY2(QString::fromUtf8(bytes).contains(svgText), qPrintable(svgText));
    } else {
        const QImage image(path, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 0 && image.height() > 0);
    }
}

void ChartsTest::topChartLabelsDoNotOverlap_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("window");
    QTest::newRow("10 characters") << 10 << QSize(860, 640);
    QTest::newRow("40 characters") << 40 << QSize(860, 640);
    QTest::newRow("the most the spin box allows") << -1 << QSize(860, 640);
    QTest::newRow("40 characters in a narrow window") << 40 << QSize(420, 400);
}

// At any number of characters the top chart shows every one's label whole, and no two labels
// cover each other (upright, turned on their side, or spread over a chart that scrolls).
void ChartsTest::topChartLabelsDoNotOverlap()
{
    QFETCH(int, count);
    QFETCH(QSize, window);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("many.txt"), ManyCharacters())});
    h.child<QPushButton>("Bt_Graph")->click();
    ChartWindow* chart = h.window().chartWindow();
    QVERIFY(chart != nullptr);
    chart->showPage(ChartWindow::TopPage);
    chart->resize(window);
    auto* topN = chart->findChild<QSpinBox*>(QStringLiteral("Sp_TopN"));
    topN->setValue(count < 0 ? topN->maximum() : count);
    const int shown = topN->value();
    QVERIFY(shown <= 221);
    QChartView* view = chart->chartView(ChartWindow::TopPage);
    QTest::qWait(50);
    QCoreApplication::processEvents();
    const QStringList categories = CategoryAxis(view)->categories();
    QCOMPARE(categories.size(), shown);

    QStringList texts;
    const QList<QRectF> rects = CategoryLabelRects(view, categories, &texts);
    texts.sort();
    QStringList expected = categories;
    expected.sort();
    QCOMPARE(texts, expected);
    const QRectF scene = view->sceneRect();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        QVERIFY2(scene.contains(rects[i]), qPrintable(texts[i]));
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            // Text items carry a little margin round their glyphs; the glyphs may not meet.
            const QRectF a = rects[i].adjusted(2, 2, -2, -2);
            const QRectF b = rects[j].adjusted(2, 2, -2, -2);
            QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("label %1 over label %2 at %3 characters")
                                                      .arg(i).arg(j).arg(shown)));
        }
    }
}

void ChartsTest::savesAtTheChosenSize_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QSize>("size");
    QTest::newRow("PNG larger than shown") << false << QSize(1600, 900);
    QTest::newRow("PNG smaller than shown") << false << QSize(400, 300);
    QTest::newRow("SVG") << true << QSize(1200, 500);
}

// The size dialog proposes the chart as shown; the picture is written at the size chosen there,
// and a cancelled size dialog writes nothing.
void ChartsTest::savesAtTheChosenSize()
{
    QFETCH(bool, svg);
    QFETCH(QSize, size);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("counted.txt"), kCounted)});
    h.child<QPushButton>("Bt_Graph")->click();
    ChartWindow* chart = h.window().chartWindow();
    QVERIFY(chart != nullptr);
    chart->showPage(ChartWindow::CategoriesPage);
    QPushButton* save = chart->findChild<QPushButton*>(svg ? QStringLiteral("Bt_SaveSvg") : QStringLiteral("Bt_SavePng"));

    const QString cancelled = h.folder() + QStringLiteral("/cancelled.png");
    h.dialogs.saveAnswer = cancelled;
    h.dialogs.cancelPictureSize = true;
    save->click();
    QCOMPARE(h.dialogs.pictureSizeCalls, 1);
    QCOMPARE(h.dialogs.lastPictureSizeProposed, chart->chartView(ChartWindow::CategoriesPage)->size());
    QVERIFY(!QFileInfo::exists(cancelled));

    const QString path = h.folder() + (svg ? QStringLiteral("/sized.svg") : QStringLiteral("/sized.png"));
    h.dialogs.saveAnswer = path;
    h.dialogs.cancelPictureSize = false;
    h.dialogs.pictureSizeAnswer = size;
    save->click();
    QVERIFY(h.boxes.shown.isEmpty());
    if (svg) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height())),
                 qPrintable(text.left(600)));
    } else {
        const QImage image(path, "PNG");
        QCOMPARE(image.size(), size);
        // Drawn, not blank: the bars' colour is in it.
        bool bars = false;
        for (int y = 0; y < image.height() && !bars; y += 2) {
            for (int x = 0; x < image.width() && !bars; x += 2) {
                bars = image.pixelColor(x, y) == QColor(0x20, 0x9f, 0xdf);
            }
        }
        QVERIFY(bars);
    }
}

QTEST_MAIN(ChartsTest)
#include "tst_charts.moc"
