// SPDX-License-Identifier: MIT
// Where the table's characters stand, in the window: a double click on a row and the grid's
// context menu open the list of that row's occurrences, which fills as they are found; a click on
// one shows the file in the viewer at its line with the character marked; the check window
// checks the survey's files by the rules ticked and exports what it found.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "resulttablemodel.h"
#include "windowtestkit.h"
#include "wherewindows.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// あ three times over two files, on the lines and columns the list must show; ① and ｶﾞ for the
// check.
const QByteArray kFirst("a\x82\xa0" "b\r\n\x82\xa0\n\x87\x40\xb6\xde");
const QByteArray kSecond("xyz\n\n  \x82\xa0");

// The grid row of the table that shows `text`.
int RowOf(TFmMain& window, const QString& text)
{
    ResultTableModel& model = window.resultTable();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.data(model.index(row, column), Qt::DisplayRole).toString() == text) {
                return row;
            }
        }
    }
    return -1;
}

bool WaitFinished(OccurrenceWindow* window)
{
    QSignalSpy spy(window, &OccurrenceWindow::searchFinished);
    return !window->searching() || spy.wait(10000) || !window->searching();
}

QStringList RowCells(QTableWidget* list, int row)
{
    QStringList cells;
    for (int column = 0; column < list->columnCount(); ++column) {
        cells << list->item(row, column)->text();
    }
    return cells;
}

}  // namespace

class WhereTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickListsTheRowsOccurrences();
    void contextMenuAndTheViewersMarkedLine();
    void checkWindowByRulesAndItsExport();
    void anArchiveMemberIsReadFromItsArchive();
};

void WhereTest::doubleClickListsTheRowsOccurrences()
{
    WindowHarness h;
    const QString first = h.writeFile(QStringLiteral("a.txt"), kFirst);
    const QString second = h.writeFile(QStringLiteral("b.txt"), kSecond);
    h.dropFiles({first, second});
    auto* grid = h.child<QTableView>("SgList");
    const int row = RowOf(h.window(), Text("あ"));
    QVERIFY(row >= 0);
    emit grid->doubleClicked(h.window().resultTable().index(row, 2));
    OccurrenceWindow* window = h.window().whereWindows().lastWindow();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(WaitFinished(window));
    QTableWidget* list = window->list();
    QCOMPARE(list->rowCount(), 3);  // the table's count of あ
    QCOMPARE(RowCells(list, 0), QStringList({first, QStringLiteral("1"), QStringLiteral("2"), Text("a【あ】b↵あ↵①ｶﾞ")}));
    QCOMPARE(RowCells(list, 1).mid(1), QStringList({QStringLiteral("2"), QStringLiteral("1"), Text("aあb↵【あ】↵①ｶﾞ")}));
    QCOMPARE(RowCells(list, 2), QStringList({second, QStringLiteral("3"), QStringLiteral("3"), Text("xyz↵↵  【あ】")}));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("L_Status"))->text(), Text("3 件"));
}

void WhereTest::contextMenuAndTheViewersMarkedLine()
{
    WindowHarness h;
    const QString first = h.writeFile(QStringLiteral("a.txt"), kFirst);
    h.dropFiles({first});
    auto* grid = h.child<QTableView>("SgList");
    grid->setCurrentIndex(h.window().resultTable().index(RowOf(h.window(), Text("ｶﾞ")), 2));
    QAction* where = h.window().whereWindows().menu()->findChild<QAction*>(QStringLiteral("PM_Where"));
    QVERIFY(where != nullptr);
    QCOMPARE(where->text(), Text("出現箇所を表示 (&W)"));
    where->trigger();
    OccurrenceWindow* window = h.window().whereWindows().lastWindow();
    QVERIFY(WaitFinished(window));
    QCOMPARE(window->list()->rowCount(), 1);
    window->list()->setCurrentCell(0, 0);
    QCOMPARE(window->viewer()->markedText(), Text("ｶﾞ"));
    QCOMPARE(window->viewer()->markedLine(), 3);
    QVERIFY(window->viewer()->isReadOnly());
    QCOMPARE(window->viewer()->toPlainText(), Text("aあb\nあ\n①ｶﾞ"));
}

// A member of an archive dropped is found and shown as the survey read it, from its archive: the
// plain file opener cannot open a path below an archive at all.
void WhereTest::anArchiveMemberIsReadFromItsArchive()
{
    WindowHarness h;
    // "あabc", CR LF, compressed with gzip.
    const QString gz = h.writeFile(
        QStringLiteral("note.txt.gz"),
        QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\x6B\x5A\x90\x98\x94\xCC\xCB\x05\x00\x14\xB6\x6E\xB1\x07"
                   "\x00\x00\x00",
                   27));
    h.dropFiles({gz});
    const int row = RowOf(h.window(), Text("あ"));
    QVERIFY(row >= 0);
    emit h.child<QTableView>("SgList")->doubleClicked(h.window().resultTable().index(row, 2));
    OccurrenceWindow* window = h.window().whereWindows().lastWindow();
    QVERIFY(WaitFinished(window));
    QCOMPARE(window->list()->rowCount(), 1);
    QCOMPARE(RowCells(window->list(), 0).mid(0, 3),
             QStringList({gz + QStringLiteral("/note.txt"), QStringLiteral("1"), QStringLiteral("1")}));
    window->list()->setCurrentCell(0, 0);
    QCOMPARE(window->viewer()->markedText(), Text("あ"));
    QCOMPARE(window->viewer()->toPlainText(), Text("あabc\n"));
}

void WhereTest::checkWindowByRulesAndItsExport()
{
    WindowHarness h;
    const QString first = h.writeFile(QStringLiteral("a.txt"), kFirst);
    h.dropFiles({first});
    h.window().whereWindows().menu()->findChild<QAction*>(QStringLiteral("PM_Check"))->trigger();
    OccurrenceWindow* window = h.window().whereWindows().lastWindow();
    QVERIFY(window != nullptr);
    QCOMPARE(window->objectName(), QStringLiteral("FmCheck"));
    auto* halfKana = window->findChild<QCheckBox*>(QStringLiteral("Ck_Rule_halfkana"));
    QVERIFY(halfKana != nullptr);
    QCOMPARE(halfKana->text(), Text("半角カナ"));
    halfKana->setChecked(false);
    window->findChild<QPushButton*>(QStringLiteral("Bt_Check"))->click();
    QVERIFY(WaitFinished(window));
    QCOMPARE(window->list()->rowCount(), 1);
    QCOMPARE(RowCells(window->list(), 0).mid(1),
             QStringList({QStringLiteral("3"), QStringLiteral("1"), Text("①"), Text("NEC特殊文字"), QStringLiteral("1")}));
    halfKana->setChecked(true);
    window->findChild<QPushButton*>(QStringLiteral("Bt_Check"))->click();
    QVERIFY(WaitFinished(window));
    QCOMPARE(window->list()->rowCount(), 2);

    const QString exported = h.folder() + QStringLiteral("/findings.tsv");
    h.dialogs.saveAnswer = exported;
    window->findChild<QPushButton*>(QStringLiteral("Bt_Export"))->click();
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             Text("path\tline\tcolumn\tchar\trule\tlabel\tsuggestion\n") + first +
                 Text("\t3\t1\t①\tnec\tNEC特殊文字\t1\n") + first + Text("\t3\t2\tｶﾞ\thalfkana\t半角カナ\tガ\n"));
}

QTEST_MAIN(WhereTest)
#include "tst_where.moc"
