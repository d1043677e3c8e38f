// SPDX-License-Identifier: MIT
// The 比較 page: a saved survey loaded as the reference, the keyness rows of the survey shown
// against it, the header sorts, the table's display filters, the chart of the characters used most
// over and under the reference, and the export.
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "comparepage.h"
#include "startup.h"
#include "table/comparetable.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// Twenty-eight characters each: あ 20, い 5, う 3 in the study; あ 5, い 20, え 3 in the reference.
QByteArray Repeated(const char* utf8, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i) {
        bytes += Sjis(utf8);
    }
    return bytes;
}

const QByteArray kStudy = Repeated("あ", 20) + Repeated("い", 5) + Repeated("う", 3);
const QByteArray kReference = Repeated("あ", 5) + Repeated("い", 20) + Repeated("え", 3);

// G² as the textbook has it, for counts a and b of corpora of c and d characters.
double G2(double a, double b, double c, double d)
{
    const double e1 = c * (a + b) / (c + d);
    const double e2 = d * (a + b) / (c + d);
    return 2 * ((a > 0 ? a * std::log(a / e1) : 0) + (b > 0 ? b * std::log(b / e2) : 0));
}

QString CharacterOf(const ComparePage& page, int row)
{
    return page.tableView()->model()->index(row, kcChar).data().toString();
}

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void comparesWithALoadedReference();
    void anUnreadableReferenceKeepsThePage();
};

void CompareTest::comparesWithALoadedReference()
{
    WindowHarness h;
    // The reference: surveyed and saved, then the study surveyed in the same window.
    h.dropFiles({h.writeFile(QStringLiteral("reference.txt"), kReference)});
    const QString saved = h.folder() + QStringLiteral("/reference.kzs");
    h.dialogs.saveSurveyAnswer = saved;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    h.dropFiles({h.writeFile(QStringLiteral("study.txt"), kStudy)});

    ComparePage& page = h.window().comparePage();
    QVERIFY(page.table().rows.empty());  // no reference yet
    h.window().showPage(4);
    h.dialogs.openSurveyAnswer = saved;
    h.child<QPushButton>("Bt_Sansyou")->click();
    QVERIFY(h.boxes.shown.isEmpty());
    QVERIFY(h.child<QLabel>("Lb_Sansyou")->text().contains(QStringLiteral("reference.kzs")));

    // Every character either used, by G² (あ and い tie, in code order), with the textbook's G².
    const KeynessTable& table = page.table();
    QCOMPARE(table.studyTotal, 28);
    QCOMPARE(table.referenceTotal, 28);
    QCOMPARE(page.tableView()->model()->rowCount(), 4);
    QCOMPARE(CharacterOf(page, 0), QStringLiteral("あ"));
    QCOMPARE(table.rows[0].study, 20);
    QCOMPARE(table.rows[0].reference, 5);
    QVERIFY(std::abs(table.rows[0].g2 - G2(20, 5, 28, 28)) < 1e-9);
    QCOMPARE(page.tableView()->model()->index(0, kcG2).data().toString(),
             QString::number(G2(20, 5, 28, 28), 'f', 4));
    QCOMPARE(page.tableView()->model()->index(0, kcMarks).data().toString(), QStringLiteral("**"));
    QCOMPARE(page.tableView()->model()->headerData(kcLogRatio, Qt::Horizontal).toString(), QStringLiteral("対数比"));

    // The header of 対数比 orders by Log Ratio (う, whose reference count is taken as 0.5, leads;
    // え ends), that of G2 back by G².
    QHeaderView* header = page.tableView()->horizontalHeader();
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    clickHeader(kcLogRatio);
    QCOMPARE(CharacterOf(page, 0), QStringLiteral("う"));
    QCOMPARE(CharacterOf(page, 3), QStringLiteral("え"));
    QCOMPARE(header->sortIndicatorSection(), static_cast<int>(kcLogRatio));
    clickHeader(kcStudy);  // no order of its own: the rows stay
    QCOMPARE(CharacterOf(page, 0), QStringLiteral("う"));
    clickHeader(kcG2);
    QCOMPARE(CharacterOf(page, 0), QStringLiteral("あ"));

    // The chart: bottom to top the under-used (え, い) then the over-used (あ, う) by Log Ratio.
    QChart* chart = page.chartView()->chart();
    const auto categories = chart->axes(Qt::Vertical);
    QCOMPARE(categories.size(), 1);
    QCOMPARE(qobject_cast<QBarCategoryAxis*>(categories[0])->categories(),
             (QStringList{QStringLiteral("え"), QStringLiteral("い"), QStringLiteral("あ"), QStringLiteral("う")}));
    auto* series = qobject_cast<QHorizontalStackedBarSeries*>(chart->series().value(0));
    QVERIFY(series != nullptr);
    const QList<QBarSet*> sets = series->barSets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0]->label(), QStringLiteral("少なく使用"));
    QVERIFY(std::abs(sets[0]->at(0) - std::log2(0.5 / 3)) < 1e-9);
    QCOMPARE(sets[0]->at(2), 0.0);
    QVERIFY(std::abs(sets[1]->at(2) - 2.0) < 1e-9);  // あ: 20/5, two doublings
    QVERIFY(std::abs(sets[1]->at(3) - std::log2(3 / 0.5)) < 1e-9);

    // A least significance of p < 0.01 keeps あ and い; the table's filters apply on 更新.
    h.child<QComboBox>("Cb_Yuui")->setCurrentIndex(2);
    QCOMPARE(page.tableView()->model()->rowCount(), 2);
    h.child<QComboBox>("Cb_Yuui")->setCurrentIndex(0);
    // Hiragana is among the other full-width characters (その他).
    h.child<QCheckBox>("Ck_Sonota")->setChecked(false);
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(page.tableView()->model()->rowCount(), 0);
    h.child<QCheckBox>("Ck_Sonota")->setChecked(true);
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(page.tableView()->model()->rowCount(), 4);

    // The export: the layout chosen, in CP932 with CR LF.
    const QString exported = h.folder() + QStringLiteral("/compare.csv");
    h.dialogs.saveAnswer = exported;
    h.child<QComboBox>("Cb_HikakuKeisiki")->setCurrentIndex(4);  // CSV
    h.child<QPushButton>("Bt_HikakuSyuturyoku")->click();
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(Sjis("No,文字,対象回数,参照回数,")));
    QVERIFY(bytes.contains(Sjis("\r\n1,あ,20,5,")));
    QCOMPARE(h.child<QLabel>("Lb_HikakuStatus")->text(), Text("・・・出力しました"));

    // The study follows the survey shown: the reference itself loaded by 読込 gives equal shares
    // everywhere, and a run that processed nothing leaves nothing to compare.
    h.dialogs.openSurveyAnswer = saved;
    h.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(page.tableView()->model()->rowCount(), 3);
    for (const KeynessRow& row : page.table().rows) {
        QCOMPARE(row.direction, 0);
        QCOMPARE(row.g2, 0.0);
    }
    h.dropFiles({h.folder() + QStringLiteral("/none.txt")});
    QVERIFY(page.table().rows.empty());
    QVERIFY(page.chartView()->chart()->axes(Qt::Vertical).value(0) != nullptr);
    QVERIFY(qobject_cast<QBarCategoryAxis*>(page.chartView()->chart()->axes(Qt::Vertical)[0])->categories().isEmpty());
}

void CompareTest::anUnreadableReferenceKeepsThePage()
{
    WindowHarness h;
    const QString notASurvey = h.writeFile(QStringLiteral("plain.kzs"), QByteArray("not a survey"));
    h.dialogs.openSurveyAnswer = notASurvey;
    h.child<QPushButton>("Bt_Sansyou")->click();
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].title, QStringLiteral("読込エラー"));
    QVERIFY(h.boxes.shown[0].text.startsWith(notASurvey));
    QCOMPARE(h.child<QLabel>("Lb_Sansyou")->text(), QStringLiteral("参照する調査がありません"));
    QVERIFY(h.window().comparePage().table().rows.empty());
}

QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
