// SPDX-License-Identifier: MIT
// The result grid: its look, the rebuild with the display conditions, the search and the export.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

#include "gridcelldelegate.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "startup.h"
#include "table/charsearch.h"
#include "util/outputfile.h"
#include "util/systemerror.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// の twice, 日 once: two rows with known cells.
const QByteArray kTwoKanji("\x82\xcc\x82\xcc\x93\xfa");

// One of each kind the display conditions tell apart: tab, A, space, ｱ, the voiced pair ｶﾞ,
// the ideographic space, 亜 (level 1), 弌 (level 2) and ○ (other double-byte).
const QByteArray kEveryKind("\tA \xb1\xb6\xde\x81\x40\x88\x9f\x98\x9f\x81\x9b\r\n");

// Ck_Ascii and Ck_Zenkaku are parent boxes: rebuildWithDisplayConditions checks that Ck_Tab and
// Ck_Dai1 are enabled just while their parent is ticked. Clearing all nine leaves no row to show,
// which rebuildWithNothingToShow relies on. A new box that can admit characters by itself belongs
// in this list too, or "all but one" and "nothing to show" stop meaning what they say.
const QStringList kClassBoxes{
    QStringLiteral("Ck_Ascii"), QStringLiteral("Ck_Tab"),  QStringLiteral("Ck_Space"),
    QStringLiteral("Ck_Kana"),  QStringLiteral("Ck_Zenkaku"), QStringLiteral("Ck_Dai1"),
    QStringLiteral("Ck_Dai2"),  QStringLiteral("Ck_ZSpace"), QStringLiteral("Ck_Sonota")};

// Tab, space, "?", A, ｶﾞ, the ideographic space and 282 kanji (every code of the lead bytes
// 0x88 and 0x89): a table long enough to scroll.
QByteArray ManyCharacters()
{
    // Six rows come from these bytes, because the half-width pair 0xB6 0xDE is counted as one
    // voiced character and 0x81 0x40 is one double-byte code. With the kanji below that makes the
    // 288 rows that search() expects.
    QByteArray bytes("\t ?A\xb6\xde\x81\x40");
    for (int lead = 0x88; lead <= 0x89; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            // 0x7F is not a valid second byte in Shift_JIS, and under lead byte 0x88 the kanji
            // begin at 0x9F (亜). That gives 0x9F to 0xFC, 94 codes, for 0x88, and 0x40 to 0xFC
            // without 0x7F, 188 codes, for 0x89: 282 together.
            if (trail == 0x7F || (lead == 0x88 && trail < 0x9F)) {
                continue;
            }
            bytes.append(static_cast<char>(lead));
            bytes.append(static_cast<char>(trail));
        }
    }
    return bytes;
}

// Reads the cells through index().data(), the way a view asks for its display text, so hidden
// columns can be read as well. A table with nothing in it still has one blank row, so the result
// is then a list of one empty string, not an empty list.
QStringList Column(ResultTableModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

// The grid row (1-based) whose `column` reads `text`; 0 when none does.
int RowOf(ResultTableModel& model, int column, const QString& text)
{
    // indexOf gives -1 for a missing text, so adding 1 turns "not found" into 0 and a found row
    // into the number shown in the No column. Callers subtract 1 again before they use it as a
    // model row. With equal texts the topmost row is the one returned.
    return static_cast<int>(Column(model, column).indexOf(text)) + 1;
}

// A file that cannot be opened reads as empty, the same as an empty file. Comparing with content
// that is not empty therefore also proves that the file exists, whereas an expected empty result
// would prove nothing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Draws one cell through the delegate's own painting routine, without a window. The image has the
// size of a default cell, 60 by 24, and starts out magenta, a colour the palettes here do not use,
// so a pixel the routine leaves unpainted shows up in the colour checks.
QImage DrawCell(int column, bool selected, const QString& text, const QPalette& palette)
{
    QImage image(60, 24, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(13);
    GridCellDelegate::SgListDrawCell(&painter, image.rect(), column, selected, text, palette, font);
    return image;
}

// Checks the full height of the columns from fromX up to but not including toX. Negated, it says
// that at least one pixel in the strip has another colour, which is how the tests ask whether text
// was drawn there. An empty strip counts as uniform.
bool ColumnsAreAll(const QImage& image, int fromX, int toX, QRgb colour)
{
    for (int x = fromX; x < toX; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot ending in _data
// supplies the rows for the slot of the same name without the ending. Tests that need a window
// build their own WindowHarness, so counts, sort order and ticked boxes do not carry over from one
// test or data row to the next.
class ResultTableTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test, so the substitutions are installed
    // before a window is built or a cell is drawn with the font named in DrawCell.
    void initTestCase() { InstallFontSubstitutions(); }

    void gridBeforeAnySurvey();
    void cellsAfterASurvey();
    void addedColumnsFromTheHeaderMenu();
    void figuresUnderTheGridFollowTheTable();
    void kanjiLevelsFromKanjidic();
    void addedColumnsAreDrawnWithTheirValues();
    void unassignedCodesShowTheirBytes();
    void drawCellFill_data();
    void drawCellFill();
    void drawCellText();
    void countWiderThanItsColumnIsElidedWithATooltip();
    void frequencyPointSitsOnTheDigitsFoot();
    void rankColumnHiddenWhenSortedByCode();
    void rebuildWithDisplayConditions_data();
    void rebuildWithDisplayConditions();
    void rebuildWithNothingToShow();
    void search_data();
    void search();
    void searchWordsTable_data();
    void searchWordsTable();
    void searchFindsEveryCodeOfACharacter_data();
    void searchFindsEveryCodeOfACharacter();
    void searchMethodChangesOnlyThePrompt();
    void searchOnAnEmptyTable();
    void enterInTheSearchFieldSearches();
    void exportLayouts_data();
    void exportLayouts();
    void exportSelectedRows();
    void exportCancelled();
    void exportWithoutRows();
    void exportFailureShowsTheErrorBox_data();
    void exportFailureShowsTheErrorBox();
    void exportAsksBeforeReplacingAFile_data();
    void exportAsksBeforeReplacingAFile();
    void failingExportLeavesTheOldFile();
    void headerClickSortsAsTheControls();
    void ctrlCCopiesTheSelectedRows();
};

// Fixes the starting state the other tests build on. The row count is 1 and not 0 before a survey,
// since the model keeps a blank row for the grid to show; code that wants to know whether there is
// data must ask displayList().Count instead.
void ResultTableTest::gridBeforeAnySurvey()
{
    WindowHarness h;
    auto* grid = h.child<QTableView>("SgList");
    ResultTableModel& model = h.window().resultTable();
    QCOMPARE(grid->model(), &model);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 14);
    QCOMPARE(Column(model, 0), QStringList{QString()});
    QStringList captions;
    for (int column = 0; column < 14; ++column) {
        captions << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QCOMPARE(captions, QStringList({QStringLiteral("No"), Text("順位"), Text("文字"), Text("使用回数"),
                                    Text("頻度(%)"), QStringLiteral("S-JIS"), QStringLiteral("JIS"), Text("累積(%)"),
                                    Text("文書数"), QStringLiteral("Unicode"), Text("区点"), Text("区分"),
                                    Text("新聞順位"), Text("面区点")}));
    // The added columns are there to be chosen, not shown: the grid looks as it always did.
    for (int column = 7; column < 14; ++column) {
        QVERIFY(grid->isColumnHidden(column));
    }
    QVERIFY(!grid->verticalHeader()->isVisible());
    QCOMPARE(grid->rowHeight(0), 24);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // A contiguous selection is one unbroken block of rows, so the export of the selected rows and
    // the copy with Ctrl+C have a top row and a bottom row with no gaps between them.
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    // The view itself must not shorten texts. Which cells end in an ellipsis is decided in
    // GridCellDelegate::ShownText, which treats numbers and the character column differently.
    QCOMPARE(grid->textElideMode(), Qt::ElideNone);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // No settings file: the saved widths (60 each) are restored.
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(grid->columnWidth(column), 60);
    }
}

// The header's menu shows and hides the added columns; the choice outlives the window, and the
// export's boxes of those columns write them.
void ResultTableTest::addedColumnsFromTheHeaderMenu()
{
    QTemporaryDir config;  // outlives the first window's folder
    {
        // The braces end this window's life before the second one is built on the same settings
        // folder, so the second can know the choices made here only from what was stored there.
        WindowHarness h(config.path());
        // The left(2) is the first double-byte character alone, so the second file holds one の.
        // Over both files の counts 3 and 日 counts 1 of 4 characters: the running share is 3/4 =
        // 75.000 and then 100.000, and the document counts are 2 and 1.
        h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kTwoKanji), h.writeFile(QStringLiteral("b.txt"), kTwoKanji.left(2))});
        auto* grid = h.child<QTableView>("SgList");
        auto* menu = h.child<QMenu>("PopupMenu2");
        QVERIFY(menu != nullptr);
        QStringList items;
        for (QAction* action : menu->actions()) {
            items << action->text();
        }
        QCOMPARE(items, QStringList({Text("累積(%) を表示 (&R)"), Text("文書数を表示 (&D)"),
                                     QStringLiteral("Unicode を表示 (&U)"), Text("区点を表示 (&K)"),
                                     Text("区分 (KANJIDIC) を表示 (&L)"), Text("新聞順位 (KANJIDIC) を表示 (&N)"),
                                     Text("面区点 (JIS X 0213) を表示 (&J)")}));
        h.child<QAction>("PM_Bunsyo")->trigger();
        h.child<QAction>("PM_Unicode")->trigger();
        QVERIFY(!grid->isColumnHidden(8));
        QVERIFY(!grid->isColumnHidden(9));
        QVERIFY(grid->isColumnHidden(7));
        // The Unicode column opens at twice the width of its neighbour; its texts, such as U+306E,
        // are at least six characters long.
        QCOMPARE(grid->columnWidth(9), 2 * grid->columnWidth(8));
        ResultTableModel& model = h.window().resultTable();
        // の in both files (three times), 日 in the first only.
        QCOMPARE(Column(model, 2), QStringList({Text("の"), Text("日")}));
        QCOMPARE(Column(model, 7), QStringList({QStringLiteral("75.000"), QStringLiteral("100.000")}));
        QCOMPARE(Column(model, 8), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(Column(model, 9), QStringList({QStringLiteral("U+306E"), QStringLiteral("U+65E5")}));
        // Row and cell are the two JIS bytes less 0x20 each: 244E gives 04 and 46, 467C gives 38
        // and 92. This column is still hidden at this point, as is column 7 above, so the model
        // fills its cells whether or not the grid shows them.
        QCOMPARE(Column(model, 10), QStringList({QStringLiteral("04-46"), QStringLiteral("38-92")}));

        const QString out = h.folder() + QStringLiteral("/added.csv");
        h.dialogs.saveAnswer = out;
        h.child<QComboBox>("Cb_Keisiki")->setCurrentIndex(1);
        // The export follows these boxes and not the columns visible in the grid. Unicode is shown
        // but its box is not ticked, so it is absent from the file; 区点 is hidden but ticked
        // further down, so it is written.
        for (const char* box : {"Ck_Bangou", "Ck_Jyuni", "Ck_Hindo", "Ck_SJCode", "Ck_JCode"}) {
            h.child<QCheckBox>(box)->setChecked(false);
        }
        h.child<QCheckBox>("Ck_Bunsyo")->setChecked(true);
        h.child<QCheckBox>("Ck_Kuten")->setChecked(true);
        h.child<QPushButton>("Bt_Syuturyoku")->click();
        QCOMPARE(ReadAll(out), Sjis("文字,使用回数,文書数,区点\r\nの,3,2,04-46\r\n日,1,1,38-92\r\n"));
        // The window has to accept being closed before it is destroyed; the checks after the
        // braces look for the columns, the menu tick and the export box in a new window.
        QVERIFY(h.window().close());
    }
    WindowHarness again(config.path());
    auto* grid = again.child<QTableView>("SgList");
    QVERIFY(grid->isColumnHidden(7));
    QVERIFY(!grid->isColumnHidden(8));
    QVERIFY(!grid->isColumnHidden(9));
    QVERIFY(grid->isColumnHidden(10));
    // The tick in the menu has to come back together with the column. If the two disagreed, the
    // next click on the item would seem to do the wrong thing.
    QVERIFY(again.child<QAction>("PM_Unicode")->isChecked());
    QVERIFY(again.child<QCheckBox>("Ck_Kuten")->isChecked());
}

// The figures under the grid are those of the rows shown, and follow each 更新.
void ResultTableTest::figuresUnderTheGridFollowTheTable()
{
    WindowHarness h(QString(), true, QStringLiteral(KAZOEMI_TEST_DATA_DIR "/kanjidic-sample"));
    // The line end is not counted, so the text has 5 characters of 4 kinds with the counts 2, 1,
    // 1, 1. Two kinds cover 3 of 5 (60%), enough for the 50% mark; three cover exactly 80%, which
    // counts as reached; the marks above that need all four.
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji + QByteArray("ab\r\n"))});
    auto* stats = h.child<QLabel>("Lb_Stats");
    // の の 日 a b: 日 is the one kanji, of the school grades.
    QCOMPARE(stats->text(), Text("延べ字数 5　異なり字数 4\n上位の字数  50%:2 80%:3 90%:4 95%:4 99%:4\n"
                                 "漢字の区分  教育 100.0%, 常用 0.0%, 人名用 0.0%, 表外 0.0%"));

    // Without the ASCII letters and the level-1 kanji just の is left, counted twice. No kanji is
    // among the rows then, so the line with the kanji levels is dropped altogether instead of
    // showing four zeros.
    h.child<QCheckBox>("Ck_Ascii")->setChecked(false);
    h.child<QCheckBox>("Ck_Dai1")->setChecked(false);
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(stats->text(), Text("延べ字数 2　異なり字数 1\n上位の字数  50%:1 80%:1 90%:1 95%:1 99%:1"));

    // Nothing to show: no figures either.
    h.child<QCheckBox>("Ck_Sonota")->setChecked(false);
    // の belongs to the box cleared just above, the last of the remaining rows, so this rebuild
    // ends with an empty list. The label must be emptied as well, or it would go on showing the
    // figures of the table before.
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(h.window().displayList().Count, 0);
    QCOMPARE(stats->text(), QString());
}

// 区分 and 新聞順位 come from the dictionary named; without it they stay empty and the status line
// says why, once such a column is shown.
void ResultTableTest::kanjiLevelsFromKanjidic()
{
    const QByteArray text("\x93\xfa\x88\x9f\x82\xa0\r\n");  // 日亜あ
    {
        WindowHarness h(QString(), true, QStringLiteral(KAZOEMI_TEST_DATA_DIR "/kanjidic-sample"));
        h.dropFiles({h.writeFile(QStringLiteral("k.txt"), text)});
        h.child<QAction>("PM_Kubun")->trigger();
        h.child<QAction>("PM_Sinbun")->trigger();
        ResultTableModel& model = h.window().resultTable();
        // The three characters occur once each, so their places are looked up and not assumed. The
        // check that follows is needed before the lookups with "- 1", because a missing character
        // would give row -1.
        const int hi = RowOf(model, 2, Text("日"));
        const int a = RowOf(model, 2, Text("亜"));
        const int kana = RowOf(model, 2, Text("あ"));
        QVERIFY(hi > 0 && a > 0 && kana > 0);
        QCOMPARE(model.index(hi - 1, 11).data().toString(), Text("教育1"));
        QCOMPARE(model.index(hi - 1, 12).data().toString(), QStringLiteral("1"));
        QCOMPARE(model.index(a - 1, 11).data().toString(), Text("常用"));
        QCOMPARE(model.index(a - 1, 12).data().toString(), QStringLiteral("1509"));
        QCOMPARE(model.index(kana - 1, 11).data().toString(), QString());
        // With a readable dictionary the status line must not mention it, although two columns
        // that depend on it are now shown. The second half of the test is the counterpart.
        QVERIFY(!h.child<QLabel>("SBar")->text().contains(QStringLiteral("KANJIDIC")));

        // The kanji boxes: without 教育, 日 goes; あ, no kanji, stays.
        h.child<QCheckBox>("Ck_Kyouiku")->setChecked(false);
        h.child<QPushButton>("Bt_Kousin")->click();
        // RowOf gives 0 for a row that is gone. The same model reference is used before and after
        // the rebuild, so the window refills its model and does not replace it.
        QCOMPARE(RowOf(model, 2, Text("日")), 0);
        QVERIFY(RowOf(model, 2, Text("亜")) > 0);
        QVERIFY(RowOf(model, 2, Text("あ")) > 0);
    }
    // A second window, this time with a dictionary path that does not exist. The survey itself
    // must run as usual; the missing dictionary matters once a column or a kanji box asks for it.
    WindowHarness h(QString(), true, QStringLiteral("/nonexistent/kanjidic"));
    h.dropFiles({h.writeFile(QStringLiteral("k.txt"), text)});
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・調査終了"));  // nothing said while no column needs it
    h.child<QAction>("PM_Sinbun")->trigger();
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("KANJIDIC (/nonexistent/kanjidic) が読めないため、区分と新聞順位は空欄になり、漢字の区分では絞り込めません"));
    // Three characters were counted, so there are three rows, and each has an empty cell here. The
    // missing dictionary costs the values but no rows.
    QCOMPARE(Column(h.window().resultTable(), 12), QStringList({QString(), QString(), QString()}));
    // A cleared kanji box cannot filter without the dictionary: every row stays, and the status
    // line says why.
    h.child<QAction>("PM_Sinbun")->trigger();
    // The column was switched off again on the line before, so the cleared box is now the one
    // thing left that needs the dictionary.
    h.child<QCheckBox>("Ck_Hyougai")->setChecked(false);
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(h.window().displayList().Count, 3);
    QVERIFY(h.child<QLabel>("SBar")->text().startsWith(QStringLiteral("KANJIDIC (/nonexistent/kanjidic)")));
}

// Every added column shows its value in the grid as the model holds it, not only in an export:
// the cell of 日 is inked in each, and shows nothing once its value is taken away.
void ResultTableTest::addedColumnsAreDrawnWithTheirValues()
{
    WindowHarness h(QString(), true, QStringLiteral(KAZOEMI_TEST_DATA_DIR "/kanjidic-sample"));
    h.dropFiles({h.writeFile(QStringLiteral("k.txt"), QByteArray("\x93\xfa\x93\xfa\x88\x9f"))});  // 日日亜
    // These six items show the columns 7 to 12 in this order. The column after them, 面区点, is not
    // switched on, which is why the loop below stops before 13; a column added to one place has to
    // be added to the other.
    for (const char* item : {"PM_Ruiseki", "PM_Bunsyo", "PM_Unicode", "PM_Kuten", "PM_Kubun", "PM_Sinbun"}) {
        h.child<QAction>(item)->trigger();
    }
    h.child<QComboBox>("Cb_MojiFontSize")->setCurrentIndex(0);  // 5 points: every value fits
    auto* grid = h.child<QTableView>("SgList");
    ResultTableModel& model = h.window().resultTable();
    const int row = RowOf(model, 2, Text("日")) - 1;
    QVERIFY(row >= 0);
    // The background of an ordinary cell. A pixel of any other colour inside the text area counts
    // as ink, so the test needs no knowledge of the shapes of the characters or of how their edges
    // are smoothed.
    const QRgb base = grid->palette().color(QPalette::Base).rgb();
    for (int column = 7; column < 13; ++column) {
        QVERIFY(!grid->isColumnHidden(column));
        QVERIFY2(!model.index(row, column).data().toString().isEmpty(), qPrintable(QString::number(column)));
        // The added columns can lie outside the visible part of the grid. visualRect gives
        // viewport coordinates and the picture is taken of the viewport, so the cell must be
        // scrolled into view and the pending events handled before the grab.
        grid->scrollTo(model.index(row, column));
        QApplication::processEvents();
        const QImage image = grid->viewport()->grab().toImage();
        // The inset at the sides and one pixel above and below are cut off, so that grid lines and
        // neighbouring cells cannot be taken for text. The check on the next line keeps the pixel
        // loop inside the picture.
        const QRect cell = grid->visualRect(model.index(row, column)).adjusted(GridCellDelegate::kInset, 1, -GridCellDelegate::kInset, -1);
        QVERIFY(image.rect().contains(cell));
        bool inked = false;
        for (int y = cell.top(); y <= cell.bottom() && !inked; ++y) {
            for (int x = cell.left(); x <= cell.right() && !inked; ++x) {
                inked = image.pixel(x, y) != base;
            }
        }
        QVERIFY2(inked, qPrintable(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    }
}

void ResultTableTest::cellsAfterASurvey()
{
    WindowHarness h;
    // Three characters are counted, の twice and 日 once, so the shares are 2/3 = 66.667 and 1/3 =
    // 33.333, rounded to three decimals. The two code columns hold the same character in two
    // encodings, 82CC and 244E for の.
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    ResultTableModel& model = h.window().resultTable();
    QCOMPARE(model.rowCount(), 2);
    QStringList row1, row2;
    for (int column = 0; column < 7; ++column) {
        row1 << model.index(0, column).data().toString();
        row2 << model.index(1, column).data().toString();
    }
    QCOMPARE(row1, QStringList({QStringLiteral("1"), QStringLiteral("1"), Text("の"), QStringLiteral("2"),
                                QStringLiteral("66.667"), QStringLiteral("82CC"), QStringLiteral("244E")}));
    QCOMPARE(row2, QStringList({QStringLiteral("2"), QStringLiteral("2"), Text("日"), QStringLiteral("1"),
                                QStringLiteral("33.333"), QStringLiteral("93FA"), QStringLiteral("467C")}));
    for (int column = 0; column < 7; ++column) {
        const auto alignment = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        // The alignment value can also hold vertical flags, so just the horizontal part is
        // compared. The character in column 2 is centred; the other original columns are flush
        // right.
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, column == 2 ? Qt::AlignHCenter : Qt::AlignRight);
    }
    // The fill ended with one beep.
    QCOMPARE(h.beeper.beeps, 1);
}

void ResultTableTest::unassignedCodesShowTheirBytes()
{
    // 0x8240 and 0x81AD are double-byte codes CP932 gives no character; decoded naively 0x8240
    // shows as "\uFFFD@", a character that is not in the file.
    const QByteArray bytes("\x82\x40\x82\x40\x82\x40\x81\xAD\x81\xAD\x88\x9F");
    WindowHarness h;
    // The counts 3, 2 and 1 give the three codes different ranks, so the order of the rows is
    // known. A code without a character keeps its own row, labelled with its hexadecimal code in
    // angle brackets, while the code columns are filled as usual.
    h.dropFiles({h.writeFile(QStringLiteral("unassigned.txt"), bytes)});
    ResultTableModel& model = h.window().resultTable();
    QCOMPARE(Column(model, 2), QStringList({QStringLiteral("<8240>"), QStringLiteral("<81AD>"), Text("亜")}));
    QCOMPARE(Column(model, 5), QStringList({QStringLiteral("8240"), QStringLiteral("81AD"), QStringLiteral("889F")}));

    // The export keeps the label's bytes: its files stay what they always were.
    const QString out = h.folder() + QStringLiteral("/out.txt");
    h.dialogs.saveAnswer = out;
    h.child<QComboBox>("Cb_Keisiki")->setCurrentIndex(1);
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    const QByteArray written = ReadAll(out);
    // The grid's <8240> is a display text; the file gets the two raw bytes. The line end in front
    // and the comma behind pin the match to a whole row start and to the complete field, so a
    // label in brackets would not match.
    QVERIFY(written.contains(QByteArray("\r\n1,1,\x82\x40,3,")));
    QVERIFY(written.contains(QByteArray("\r\n2,2,\x81\xAD,2,")));
}

void ResultTableTest::drawCellFill_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    // drawCellFill puts these same three colours into its palette, so the two places must be
    // changed together. The rows cover the first column, which ignores the selection, a number
    // column, and the character column.
    const QColor face(0xC0, 0xC0, 0xC0), highlight(0x00, 0x00, 0x80), base(Qt::white);
    QTest::newRow("fixed column keeps the button face") << 0 << false << face;
    QTest::newRow("selected fixed column keeps the button face") << 0 << true << face;
    QTest::newRow("selected cell in highlight") << 3 << true << highlight;
    QTest::newRow("ordinary cell in the window colour") << 3 << false << base;
    QTest::newRow("selected character cell in highlight") << 2 << true << highlight;
}

void ResultTableTest::drawCellFill()
{
    QFETCH(int, column);
    QFETCH(bool, selected);
    QFETCH(QColor, fill);
    // The colours under test are set by hand, so the outcome does not depend on the theme of the
    // desktop the test runs on.
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::Base, Qt::white);
    const QImage image = DrawCell(column, selected, QStringLiteral("1"), palette);
    // The whole rectangle is filled: corners and the inset margins included.
    QCOMPARE(QColor(image.pixel(0, 0)), fill);
    // The last pixel of the 60 by 24 image, opposite the corner checked before. A fill one pixel
    // short would leave the magenta of DrawCell here.
    QCOMPARE(QColor(image.pixel(59, 23)), fill);
    // The left inset is 8 pixels wide and must hold the fill alone, whether the text of the column
    // is centred or flush right.
    QVERIFY(ColumnsAreAll(image, 0, 8, fill.rgb()));
}

void ResultTableTest::drawCellText()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    const QRgb white = QColor(Qt::white).rgb();

    // "&" is a character, not the mark of an underlined accelerator.
    QVERIFY(!ColumnsAreAll(DrawCell(2, false, QStringLiteral("&"), palette), 0, 60, white));

    // A number wider than its space stays inside the inset, 8 pixels inside the border: nothing
    // is drawn in either margin.
    const QImage wide = DrawCell(3, false, QStringLiteral("12345678901234567890"), palette);
    // The image is 60 pixels wide and the inset is 8 on both sides, so 44 pixels, from 8 to 51,
    // are left for text. The twenty digits do not fit there; the third check makes sure that
    // something was drawn at all, since an empty cell would pass the first two.
    QVERIFY(ColumnsAreAll(wide, 0, 8, white));
    QVERIFY(ColumnsAreAll(wide, 52, 60, white));
    QVERIFY(!ColumnsAreAll(wide, 8, 52, white));

    // A short number sits flush right against the right inset.
    const QImage right = DrawCell(3, false, QStringLiteral("7"), palette);
    // One digit has to lie wholly in the 16 pixels before the right inset, 36 to 51. Centred text
    // would put ink to the left of 36 and fail here.
    QVERIFY(ColumnsAreAll(right, 0, 36, white));
    QVERIFY(!ColumnsAreAll(right, 36, 52, white));
}

// A count no column of the default width holds, 2^40, keeps its leading digits and ends in "…";
// the tooltip over its cell shows it whole. One that fits has neither.
void ResultTableTest::countWiderThanItsColumnIsElidedWithATooltip()
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(13);
    const QString whole = QStringLiteral("1099511627776");
    // ShownText takes the width left for the text, here the default 60 less both insets, which is
    // 44. ToolTipText further down takes the full column width instead, so the two are called with
    // different numbers for the same column.
    const QString shown = GridCellDelegate::ShownText(3, whole, 60 - 2 * GridCellDelegate::kInset, font);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.size() > 1);
    // Without its last character, the ellipsis, the shown text must be the beginning of the
    // number. The leading digits survive because they tell the size; a number cut at the front
    // would look like a smaller one.
    QVERIFY(whole.startsWith(shown.chopped(1)));
    QCOMPARE(GridCellDelegate::ShownText(3, whole, 400, font), whole);
    QCOMPARE(GridCellDelegate::ShownText(3, QStringLiteral("7"), 44, font), QStringLiteral("7"));
    // The character is centred and cut like a caption, never turned into "…".
    QCOMPARE(GridCellDelegate::ShownText(2, Text("日"), 2, font), Text("日"));

    // In the window: a cell whose text does not fit tells the whole of it in its tooltip.
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kTwoKanji)});
    auto* grid = h.child<QTableView>("SgList");
    ResultTableModel& model = h.window().resultTable();
    const QString two = model.index(0, 3).data().toString();
    // An empty string means no tooltip: the single digit fits in the column at its restored width.
    QCOMPARE(GridCellDelegate::ToolTipText(3, two, grid->columnWidth(3), grid->font()), QString());
    // Both insets plus 2 leaves just 2 pixels for the text, too little even for one digit, so the
    // same cell now has to offer its whole text as the tooltip.
    grid->setColumnWidth(3, 2 * GridCellDelegate::kInset + 2);
    QCOMPARE(GridCellDelegate::ToolTipText(3, two, grid->columnWidth(3), grid->font()), two);
    QCOMPARE(GridCellDelegate::ToolTipText(3, whole, 60, font), whole);
}

// The lowest row of `image` with a dark pixel, or -1.
int LowestDarkRow(const QImage& image)
{
    // Searching from the bottom up makes the first dark row found the lowest one. Pixels with a
    // grey value of 128 or more are passed over, so the faint smoothing below a glyph does not
    // count as its foot.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return y;
            }
        }
    }
    return -1;
}

// Compares the foot of the decimal point with the foot of the digits at font sizes from 5 to 30
// points. Rounding differs from size to size, so a point that sits right at one size can slip
// below the digits at another.
void ResultTableTest::frequencyPointSitsOnTheDigitsFoot()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    for (int points = 5; points <= 30; ++points) {
        QFont font(QStringLiteral("ＭＳ ゴシック"));
        font.setPointSize(points);
        // The image gets the row height the delegate itself asks for with this font, so the text
        // is placed as in a grid row of that size. Column 4 is the frequency column, whose texts
        // contain a point.
        const int height = GridCellDelegate::RowHeight(font);
        auto draw = [&](const QString& text) {
            QImage image(160, height, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            GridCellDelegate::SgListDrawCell(&painter, image.rect(), 4, false, text, palette, font);
            return image;
        };
        const QImage withPoint = draw(QStringLiteral("3.509"));
        // The space takes the place of the point. As long as both are equally wide in the font,
        // the digits fall on the same pixels in the two images and the difference below leaves the
        // point alone.
        const QImage digitsOnly = draw(QStringLiteral("3 509"));
        // The period alone: what differs between the two.
        QImage point(withPoint.size(), QImage::Format_RGB32);
        point.fill(Qt::white);
        for (int y = 0; y < point.height(); ++y) {
            for (int x = 0; x < point.width(); ++x) {
                if (withPoint.pixel(x, y) != digitsOnly.pixel(x, y)) {
                    point.setPixel(x, y, withPoint.pixel(x, y));
                }
            }
        }
        const QByteArray what = QByteArray::number(points) + " pt";
        // Must come before the comparison: LowestDarkRow gives -1 for an image without ink, and -1
        // is less than any row, so a point that was not drawn at all would pass the next check.
        QVERIFY2(LowestDarkRow(point) >= 0, what.constData());
        // Below the digits' foot, a dot reads as a comma: "3.509" as "3,509".
        QVERIFY2(LowestDarkRow(point) <= LowestDarkRow(digitsOnly), what.constData());
    }
}

void ResultTableTest::rankColumnHiddenWhenSortedByCode()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    auto* grid = h.child<QTableView>("SgList");
    QVERIFY(!grid->isColumnHidden(1));

    h.child<QRadioButton>("Rg_SortKey1")->click();
    // Choosing the key does not rebuild the table in this test; the button does. Sorted by code
    // the rank means nothing, so the column is hidden and its cells are emptied too, which keeps
    // old ranks from being read out of the model.
    h.child<QPushButton>("Bt_Kousin")->click();
    QVERIFY(grid->isColumnHidden(1));
    QCOMPARE(Column(h.window().resultTable(), 1), QStringList({QString(), QString()}));
    // Descending code order: the higher code first.
    QCOMPARE(Column(h.window().resultTable(), 2), QStringList({Text("日"), Text("の")}));

    h.child<QRadioButton>("Rg_SortKey0")->click();
    h.child<QPushButton>("Bt_Kousin")->click();
    QVERIFY(!grid->isColumnHidden(1));
    // The saved widths were restored at start, so the default width is still the form's 56.
    QCOMPARE(grid->columnWidth(1), 56);
}

// The column "cleared" names the boxes to untick and "labels" the characters that must remain, in
// any order. The nine labels match the nine kinds in kEveryKind; its line end has no row.
void ResultTableTest::rebuildWithDisplayConditions_data()
{
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QStringList>("labels");
    const QStringList everything{QStringLiteral("TAB"), QStringLiteral("A"), QStringLiteral("SPC"),
                                 Text("ｱ"), Text("ｶﾞ"), QStringLiteral("WSP"), Text("亜"), Text("弌"), Text("○")};
    // The parent boxes are cleared here as well, unless named. A row such as "only level-1 kanji"
    // therefore also shows that a ticked child box counts while its parent is unticked and the
    // child itself is disabled.
    auto allBut = [](QStringList boxes) {
        QStringList cleared = kClassBoxes;
        for (const QString& box : boxes) {
            cleared.removeAll(box);
        }
        return cleared;
    };
    QTest::newRow("every box") << QStringList{} << everything;
    QTest::newRow("no Ascii: tab and space still listed")
        << QStringList{QStringLiteral("Ck_Ascii")}
        << QStringList{QStringLiteral("TAB"), QStringLiteral("SPC"), Text("ｱ"), Text("ｶﾞ"),
                       QStringLiteral("WSP"), Text("亜"), Text("弌"), Text("○")};
    QTest::newRow("no Zenkaku: its four boxes still count") << QStringList{QStringLiteral("Ck_Zenkaku")} << everything;
    QTest::newRow("only level-1 kanji") << allBut({QStringLiteral("Ck_Dai1")}) << QStringList{Text("亜")};
    QTest::newRow("only the ideographic space") << allBut({QStringLiteral("Ck_ZSpace")})
                                                << QStringList{QStringLiteral("WSP")};
    QTest::newRow("only half-width kana, pairs included") << allBut({QStringLiteral("Ck_Kana")})
                                                          << QStringList{Text("ｱ"), Text("ｶﾞ")};
}

void ResultTableTest::rebuildWithDisplayConditions()
{
    QFETCH(QStringList, cleared);
    QFETCH(QStringList, labels);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("kinds.txt"), kEveryKind)});
    // Cleared directly: a box already disabled by its parent box takes no clicks.
    for (const QString& box : cleared) {
        h.window().findChild<QCheckBox*>(box)->setChecked(false);
    }
    QCOMPARE(h.child<QCheckBox>("Ck_Tab")->isEnabled(), h.child<QCheckBox>("Ck_Ascii")->isChecked());
    QCOMPARE(h.child<QCheckBox>("Ck_Dai1")->isEnabled(), h.child<QCheckBox>("Ck_Zenkaku")->isChecked());
    const int beeps = h.beeper.beeps;

    h.child<QPushButton>("Bt_Kousin")->click();

    // Both lists are sorted before they are compared, because this test asks which characters are
    // listed and not in what order.
    QStringList shown = Column(h.window().resultTable(), 2);
    std::sort(shown.begin(), shown.end());
    std::sort(labels.begin(), labels.end());
    QCOMPARE(shown, labels);
    // One rebuild gives one beep, counted from the value before the click because the survey has
    // beeped already. The null override cursor on the next line shows that a busy cursor does not
    // stay behind after the work.
    QCOMPARE(h.beeper.beeps, beeps + 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Goes through both ways to an empty table: nothing counted yet, and everything filtered out. The
// beeps add up over the test: 1 for the first rebuild, 2 with the survey's fill, 3 after the
// second rebuild.
void ResultTableTest::rebuildWithNothingToShow()
{
    WindowHarness h;
    // Before any survey nothing was counted.
    h.child<QPushButton>("Bt_Kousin")->click();
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("表示条件に該当するデータがありません"));
    QCOMPARE(h.beeper.beeps, 1);

    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    QCOMPARE(h.window().displayList().Count, 2);
    for (const QString& box : kClassBoxes) {
        h.window().findChild<QCheckBox*>(box)->setChecked(false);
    }
    // The message is the same one as at the start of the test, so the line is emptied first;
    // otherwise a text left from before could pass for the new one.
    h.child<QLabel>("SBar")->clear();
    h.child<QPushButton>("Bt_Kousin")->click();

    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("表示条件に該当するデータがありません"));
    QCOMPARE(h.beeper.beeps, 3);
    // The display list is empty while the model still reports one row, and that row is blank. The
    // grid and the data disagree on purpose here, so loops over rowCount() also meet this blank
    // row.
    QCOMPARE(h.window().displayList().Count, 0);
    QCOMPARE(h.window().resultTable().rowCount(), 1);
    QCOMPARE(Column(h.window().resultTable(), 2), QStringList{QString()});
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void ResultTableTest::search_data()
{
    // The methods are the numbers of the radio buttons: 0 takes the character itself or a word
    // such as tab, 1 an S-JIS code in hexadecimal, 2 a JIS code. The tests separate a word that is
    // refused, -2, from a valid word that is not in the table, -1.
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("word");
    // The cell that identifies the expected row (column, text); column -1: not found, -2: rejected.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    const QString in = QString::fromUtf8("院");  // 0x8940, JIS 3121, in the middle of the table
    QTest::newRow("word tab") << 0 << QStringLiteral("tab") << 2 << QStringLiteral("TAB");
    QTest::newRow("word Tab") << 0 << QStringLiteral("Tab") << 2 << QStringLiteral("TAB");
    QTest::newRow("one space") << 0 << QStringLiteral(" ") << 2 << QStringLiteral("SPC");
    QTest::newRow("word wsp") << 0 << QStringLiteral("wsp") << 2 << QStringLiteral("WSP");
    QTest::newRow("ideographic space") << 0 << Text("　") << 2 << QStringLiteral("WSP");
    QTest::newRow("voiced pair") << 0 << Text("ｶﾞ") << 2 << Text("ｶﾞ");
    QTest::newRow("kanji") << 0 << in << 5 << QStringLiteral("8940");
    QTest::newRow("a is not A") << 0 << QStringLiteral("a") << -1 << QString();
    QTest::newRow("two letters find nothing") << 0 << QStringLiteral("ab") << -1 << QString();
    QTest::newRow("question mark") << 0 << QStringLiteral("?") << 2 << QStringLiteral("?");
    // Not the question mark's row, which a lossy conversion of the word would find.
    QTest::newRow("character CP932 cannot hold") << 0 << Text("😀") << -1 << QString();
    QTest::newRow("four characters CP932 cannot hold") << 0 << Text("😀😀😀😀") << -2 << QString();
    // Two double-byte characters make four bytes, more than a search word may have. The two
    // letters above are short enough, so they are looked up and merely not found.
    QTest::newRow("four bytes rejected") << 0 << in + in << -2 << QString();
    QTest::newRow("empty word rejected") << 0 << QString() << -2 << QString();
    QTest::newRow("S-JIS lower case") << 1 << QStringLiteral("8940") << 5 << QStringLiteral("8940");
    QTest::newRow("S-JIS leading zero") << 1 << QStringLiteral("0889f") << 5 << QStringLiteral("889F");
    QTest::newRow("S-JIS 41 is A") << 1 << QStringLiteral("41") << 2 << QStringLiteral("A");
    QTest::newRow("JIS 41 is A") << 2 << QStringLiteral("41") << 2 << QStringLiteral("A");
    // The same kanji as in the S-JIS rows, reached by its other code: JIS 3121 and S-JIS 8940 must
    // lead to one row.
    QTest::newRow("JIS of a kanji") << 2 << QStringLiteral("3121") << 5 << QStringLiteral("8940");
    // Prefixes and blanks are refused and not stripped, so the hexadecimal methods accept digits
    // and nothing around them.
    QTest::newRow("S-JIS with dollar rejected") << 1 << QStringLiteral("$41") << -2 << QString();
    QTest::newRow("S-JIS with 0x rejected") << 1 << QStringLiteral("0x41") << -2 << QString();
    QTest::newRow("S-JIS with a trailing space rejected") << 1 << QStringLiteral("41 ") << -2 << QString();
    QTest::newRow("nine significant digits rejected") << 1 << QStringLiteral("123456789") << -2 << QString();
    // Eight digits are still a valid word and end in "not found"; the row above has one digit more
    // and is refused. Together they mark the limit of the length.
    QTest::newRow("eight F digits seek FFFF") << 1 << QStringLiteral("FFFFFFFF") << -1 << QString();
}

void ResultTableTest::search()
{
    QFETCH(int, method);
    QFETCH(QString, word);
    QFETCH(int, column);
    QFETCH(QString, cell);

    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("many.txt"), ManyCharacters())});
    // In code order the rows are known: tab, space, ?, A, ｶﾞ, the ideographic space, the kanji.
    h.child<QRadioButton>("Rg_SortKey1")->click();
    // Ascending order by code. In it 院 follows the 6 rows before the kanji and the 94 kanji of
    // lead byte 0x88, so it is row 100 of the model and No. 101 in the message.
    h.child<QRadioButton>("Rg_SortJyun1")->click();
    h.child<QPushButton>("Bt_Kousin")->click();
    ResultTableModel& model = h.window().resultTable();
    QCOMPARE(model.rowCount(), 288);
    auto* grid = h.child<QTableView>("SgList");
    // A row that no search here is meant to find. After a refused or fruitless search the current
    // row must still be 9, which shows that the position was left alone.
    grid->setCurrentIndex(model.index(9, 0));
    h.window().showPage(1, 1);
    h.window().findChild<QRadioButton*>(QStringLiteral("Rg_Houhou%1").arg(method))->click();
    h.child<QLineEdit>("Ed_Goku")->setText(word);
    // A marker text: a refused word has to clear the line, and without the marker an already empty
    // line would pass as cleared.
    h.child<QLabel>("SBar")->setText(QStringLiteral("before"));
    const int beeps = h.beeper.beeps;

    h.child<QPushButton>("Bt_Kensaku")->click();

    auto* status = h.child<QLabel>("SBar");
    // A refused word is reported by an error box, with the status line emptied and no beep from
    // the window.
    if (column == -2) {
        QCOMPARE(h.boxes.shown.size(), 1);
        QCOMPARE(h.boxes.shown[0].text, Text("検索語が不正です"));
        QCOMPARE(h.boxes.shown[0].title, Text("検索エラー"));
        QCOMPARE(h.boxes.shown[0].kind, mkError);
        QCOMPARE(status->text(), QString());
        QCOMPARE(h.beeper.beeps, beeps);
        QCOMPARE(grid->currentIndex().row(), 9);
    } else if (column == -1) {
        // A valid word without a row is reported more quietly than a refused one: a message in the
        // status line and one beep, but no box to close.
        QCOMPARE(status->text(), Text("見つかりませんでした"));
        QCOMPARE(h.beeper.beeps, beeps + 1);
        QCOMPARE(grid->currentIndex().row(), 9);
        QVERIFY(h.boxes.shown.isEmpty());
    } else {
        // A found row is neither beeped nor boxed. It becomes the current row, the one selected
        // row and the top row of the view, and the status line gives its number counted from 1.
        const int row = RowOf(model, column, cell);
        QVERIFY(row > 0);
        QCOMPARE(status->text(), Text("・・・発見！ No.") + QString::number(row));
        QCOMPARE(grid->currentIndex().row(), row - 1);
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0].row(), row - 1);
        // The found row is the first row below the header.
        QCOMPARE(grid->rowAt(0), row - 1);
        QCOMPARE(h.beeper.beeps, beeps);
        QVERIFY(h.boxes.shown.isEmpty());
    }
}

// The table of search words kazoemi-cli --find and Survey.find run as well.
void ResultTableTest::searchWordsTable_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("answer");
    QFile file(QStringLiteral(KAZOEMI_TEST_DATA_DIR "/search-words.tsv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The position in this list is the number of the radio button, as in search_data. An unknown
    // name in the file gives -1, which the check at the start of searchWordsTable turns into a
    // failure.
    const QStringList methods{QStringLiteral("char"), QStringLiteral("sjis"), QStringLiteral("jis")};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Empty fields are kept by this split, so a line with an empty search word still has three
        // fields. A line with a missing or surplus tab fails here instead of testing something
        // else.
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QTest::newRow(qPrintable(fields[0] + QLatin1Char(' ') + fields[1]))
            << static_cast<int>(methods.indexOf(fields[0])) << fields[1] << fields[2];
    }
}

void ResultTableTest::searchWordsTable()
{
    QFETCH(int, method);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QVERIFY(method >= 0);
    WindowHarness h;
    auto* encodings = h.child<QComboBox>("Cb_InputCode");
    // The encoding has to be chosen before the file is dropped, because the drop starts the survey
    // and the text is in UTF-8.
    encodings->setCurrentIndex(encodings->findText(QStringLiteral("UTF-8")));
    QFile text(QStringLiteral(KAZOEMI_TEST_DATA_DIR "/search-text.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    h.dropFiles({h.writeFile(QStringLiteral("search-text.txt"), text.readAll())});
    h.window().showPage(1, 1);
    h.window().findChild<QRadioButton*>(QStringLiteral("Rg_Houhou%1").arg(method))->click();
    h.child<QLineEdit>("Ed_Goku")->setText(word);

    h.child<QPushButton>("Bt_Kensaku")->click();

    // The third field is "invalid", "none" or the row number as displayed. The number counts from
    // 1, so the model row to compare with is one less.
    if (answer == QLatin1String("invalid")) {
        QCOMPARE(h.boxes.shown.size(), 1);
        QCOMPARE(h.boxes.shown[0].text, Text("検索語が不正です"));
    } else if (answer == QLatin1String("none")) {
        QCOMPARE(h.child<QLabel>("SBar")->text(), Text("見つかりませんでした"));
    } else {
        QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・発見！ No.") + answer);
        QCOMPARE(h.child<QTableView>("SgList")->currentIndex().row(), answer.toInt() - 1);
    }
}

void ResultTableTest::searchFindsEveryCodeOfACharacter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("held");  // the code the file holds
    // A typed character converts to one code; CP932 holds these at two or three.
    QTest::newRow("NEC's nearly-equal") << Text("≒") << QByteArray("\x87\x90");
    QTest::newRow("IBM's because") << Text("∵") << QByteArray("\xFA\x5B");
    QTest::newRow("NEC's because") << Text("∵") << QByteArray("\x87\x9A");
    QTest::newRow("NEC-selected not sign") << Text("￢") << QByteArray("\xEE\xF9");
    QTest::newRow("NEC-selected IBM kanji") << Text("纊") << QByteArray("\xED\x40");
    QTest::newRow("IBM Roman numeral") << Text("Ⅰ") << QByteArray("\xFA\x4A");
    QTest::newRow("NEC-selected small Roman numeral") << Text("ⅰ") << QByteArray("\xEE\xEF");
}

// A file holds one of the duplicate codes, and the character is typed in the ordinary way. The
// search has to try the other codes of the same character as well, since the code the typed text
// converts to may not be the one counted.
void ResultTableTest::searchFindsEveryCodeOfACharacter()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, held);
    WindowHarness h;
    // The three letters come first by count, so the character under test is row 2 whatever its
    // code is.
    h.dropFiles({h.writeFile(QStringLiteral("twins.txt"), QByteArray("AAA") + held)});
    h.window().showPage(1, 1);
    h.child<QRadioButton>("Rg_Houhou0")->click();
    h.child<QLineEdit>("Ed_Goku")->setText(typed);

    h.child<QPushButton>("Bt_Kensaku")->click();

    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・発見！ No.2"));
    QCOMPARE(h.child<QTableView>("SgList")->currentIndex().row(), 1);
    // The grid shows the same character as was typed although the code behind it can differ.
    // value(1) gives an empty string if the row does not exist, so a missing row fails the
    // comparison without reading past the list.
    QCOMPARE(Column(h.window().resultTable(), 2).value(1), typed);
}

void ResultTableTest::searchMethodChangesOnlyThePrompt()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    auto* prompt = h.child<QLabel>("Lb_Mess");
    QCOMPARE(prompt->text(), Text("検索する文字を入力"));
    h.child<QLineEdit>("Ed_Goku")->setText(QStringLiteral("82CC"));
    h.child<QRadioButton>("Rg_Houhou1")->click();
    QCOMPARE(prompt->text(), Text("S-JISｺｰﾄﾞを16進数で入力"));
    h.child<QRadioButton>("Rg_Houhou2")->click();
    QCOMPARE(prompt->text(), Text("JISｺｰﾄﾞを16進数で入力"));
    // Changing the method starts no search and clears nothing: the typed word is kept and the
    // current row stays where it was.
    QCOMPARE(h.child<QLineEdit>("Ed_Goku")->text(), QStringLiteral("82CC"));
    QCOMPARE(h.child<QTableView>("SgList")->currentIndex().row(), 0);
}

void ResultTableTest::searchOnAnEmptyTable()
{
    WindowHarness h;
    h.child<QLabel>("SBar")->setText(QStringLiteral("before"));
    // With the character method this word would normally be looked up and answered with a beep and
    // "not found". On a table without data the search ends earlier: the status line is cleared and
    // nothing else happens, neither box nor beep.
    h.child<QLineEdit>("Ed_Goku")->setText(QStringLiteral("$$"));
    h.child<QPushButton>("Bt_Kensaku")->click();
    QCOMPARE(h.child<QLabel>("SBar")->text(), QString());
    QVERIFY(h.boxes.shown.isEmpty());
    QCOMPARE(h.beeper.beeps, 0);
}

void ResultTableTest::enterInTheSearchFieldSearches()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    h.window().showPage(1, 1);
    auto* field = h.child<QLineEdit>("Ed_Goku");
    field->setText(Text("日"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・発見！ No.2"));

    // Not while another side page is showing: the button is not on the screen then.
    h.window().showPage(1, 0);
    h.child<QLabel>("SBar")->clear();
    // The search field still holds 日, so a search started by this key would find it and write to
    // the status line. The line was emptied just before and has to stay empty.
    QTest::keyClick(h.child<QTableView>("SgList"), Qt::Key_Return);
    QCOMPARE(h.child<QLabel>("SBar")->text(), QString());
}

void ResultTableTest::exportLayouts_data()
{
    // The layout is the item number in Cb_Keisiki, and it alone decides the format: the JSON and
    // CSV rows are written to out.txt too, so the ending of the file name plays no part.
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("encoding");  // Cb_ExportCode's item
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("fixed-width columns")
        << 0 << 0
        << Sjis("     No   順位  文字  使用回数  頻度(%) S-JIS   JIS\r\n"
                "      1      1    の         2   66.667  82CC  244E\r\n"
                "      2      2    日         1   33.333  93FA  467C\r\n");
    QTest::newRow("comma separated")
        << 1 << 0
        << Sjis("No,順位,文字,使用回数,頻度(%),S-JIS,JIS\r\n"
                "1,1,の,2,66.667,82CC,244E\r\n"
                "2,2,日,1,33.333,93FA,467C\r\n");
    QTest::newRow("tab separated")
        << 2 << 0
        << Sjis("No\t順位\t文字\t使用回数\t頻度(%)\tS-JIS\tJIS\r\n"
                "1\t1\tの\t2\t66.667\t82CC\t244E\r\n"
                "2\t2\t日\t1\t33.333\t93FA\t467C\r\n");
    // The byte-order mark is three escaped bytes directly followed by the first caption. That
    // works because N is not a hexadecimal digit; a caption starting with A to F would be
    // swallowed by the last escape and need a split literal.
    QTest::newRow("comma separated, UTF-8 after a byte-order mark")
        << 1 << 2
        << QByteArray("\xEF\xBB\xBFNo,順位,文字,使用回数,頻度(%),S-JIS,JIS\r\n"
                      "1,1,の,2,66.667,82CC,244E\r\n"
                      "2,2,日,1,33.333,93FA,467C\r\n");
    // JSON is UTF-8 whatever the encoding chosen, and carries the run's figures; shares are the
    // exact fractions, codes integers.
    QTest::newRow("JSON")
        << 4 << 0
        << QByteArray("{\n"
                      "\t\"summary\": {\n\t\t\"files\": 1,\n\t\t\"processed\": 1,\n\t\t\"characters\": 3,\n"
                      "\t\t\"rows\": 2\n\t},\n"
                      "\t\"rows\": [\n"
                      "\t\t{\n\t\t\t\"no\": 1,\n\t\t\t\"rank\": 1,\n\t\t\t\"char\": \"の\",\n\t\t\t\"label\": \"の\",\n"
                      "\t\t\t\"count\": 2,\n"
                      "\t\t\t\"freq\": 0.6666666666666666,\n\t\t\t\"sjis\": 33484,\n\t\t\t\"jis\": 9294\n\t\t},\n"
                      "\t\t{\n\t\t\t\"no\": 2,\n\t\t\t\"rank\": 2,\n\t\t\t\"char\": \"日\",\n\t\t\t\"label\": \"日\",\n"
                      "\t\t\t\"count\": 1,\n"
                      "\t\t\t\"freq\": 0.3333333333333333,\n\t\t\t\"sjis\": 37882,\n\t\t\t\"jis\": 18044\n\t\t}\n"
                      "\t]\n}\n");
    // CSV: the comma layout's fields, quoted only where a field needs it (none here).
    QTest::newRow("CSV")
        << 5 << 0
        << Sjis("No,順位,文字,使用回数,頻度(%),S-JIS,JIS\r\n"
                "1,1,の,2,66.667,82CC,244E\r\n"
                "2,2,日,1,33.333,93FA,467C\r\n");
}

void ResultTableTest::exportLayouts()
{
    QFETCH(int, layout);
    QFETCH(int, encoding);
    QFETCH(QByteArray, expected);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    const QString out = h.folder() + QStringLiteral("/out.txt");
    // The target exists beforehand, so the export has to replace its content completely, and the
    // question about replacing it is part of the normal course of this test.
    h.writeFile(QStringLiteral("out.txt"), QByteArray("old content that must go away"));
    h.dialogs.saveAnswer = out;
    h.child<QComboBox>("Cb_Keisiki")->setCurrentIndex(layout);
    h.child<QComboBox>("Cb_ExportCode")->setCurrentIndex(encoding);
    const int beeps = h.beeper.beeps;

    h.child<QPushButton>("Bt_Syuturyoku")->click();

    QCOMPARE(h.dialogs.saveCalls, 1);
    // Compared byte for byte, line ends and encoding included. In JSON the codes are plain
    // integers: 0x82CC appears as 33484 and 0x244E as 9294, and the share 2/3 is written out
    // instead of being rounded to 66.667.
    QCOMPARE(ReadAll(out), expected);
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・出力しました"));
    QCOMPARE(h.beeper.beeps, beeps + 1);
    // The one box is the question before the old file is replaced.
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, mkYesNo);

    // The dialog starts with the name chosen last time.
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    QCOMPARE(h.dialogs.lastSaveInitial, out);
}

void ResultTableTest::exportSelectedRows()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    const QString out = h.folder() + QStringLiteral("/sel.txt");
    h.dialogs.saveAnswer = out;
    h.child<QComboBox>("Cb_Keisiki")->setCurrentIndex(1);
    h.child<QComboBox>("Cb_Hani")->setCurrentIndex(1);
    auto* grid = h.child<QTableView>("SgList");
    ResultTableModel& model = h.window().resultTable();

    // Only the current row, with nothing else selected.
    grid->selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::NoUpdate);
    grid->selectionModel()->clearSelection();
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    QCOMPARE(ReadAll(out), Sjis("No,順位,文字,使用回数,頻度(%),S-JIS,JIS\r\n2,2,日,1,33.333,93FA,467C\r\n"));

    // A selection dragged upwards is still written from its top row to its bottom row.
    grid->selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 6)),
                                   QItemSelectionModel::ClearAndSelect);
    // Dragging upwards leaves the current cell at the top of the block. Setting it there by hand
    // after the selection gives the same state without mouse events; the rows must still come out
    // as 1 and then 2.
    grid->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    h.child<QCheckBox>("Ck_Koumoku")->setChecked(false);
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    QCOMPARE(ReadAll(out), Sjis("1,1,の,2,66.667,82CC,244E\r\n2,2,日,1,33.333,93FA,467C\r\n"));
}

void ResultTableTest::exportCancelled()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    // An empty answer stands for a dialog that was cancelled. Nothing is written and the status
    // line keeps its text, but one beep is still given, as after a finished export.
    h.dialogs.saveAnswer = std::nullopt;
    const QString status = h.child<QLabel>("SBar")->text();
    const int beeps = h.beeper.beeps;

    h.child<QPushButton>("Bt_Syuturyoku")->click();

    QCOMPARE(h.dialogs.saveCalls, 1);
    QCOMPARE(h.child<QLabel>("SBar")->text(), status);
    QCOMPARE(h.beeper.beeps, beeps + 1);
    QVERIFY(h.boxes.shown.isEmpty());
}

void ResultTableTest::exportWithoutRows()
{
    WindowHarness h;
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    // The table is checked before the dialog opens, so the user is not asked for a name when there
    // is nothing to write.
    QCOMPARE(h.dialogs.saveCalls, 0);
    QCOMPARE(h.child<QLabel>("SBar")->text(), Text("出力データがありません"));
    QCOMPARE(h.beeper.beeps, 1);
}

void ResultTableTest::exportFailureShowsTheErrorBox_data()
{
    // The names refer to things the test creates in the harness's folder: a regular file used as
    // if it were a folder, a folder, a FIFO, the surveyed file, and a link to it. A new row needs
    // its target made there as well.
    QTest::addColumn<QString>("name");      // made in the harness's folder by the row
    QTest::addColumn<QByteArray>("reason");  // CP932
    // The system's reason in Japanese, as every text of the window.
    QTest::newRow("below a regular file") << QStringLiteral("plain/out.txt") << Sjis("フォルダーではないものがパスの途中にあります");
    QTest::newRow("a folder") << QStringLiteral("folder") << Sjis("フォルダーです");
    // Opening a FIFO for writing waits for a reader: the window froze until one came.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QByteArray(NotRegularFileText().c_str());
    // The file surveyed itself, by its name and by a link: the export would destroy it.
    QTest::newRow("the file surveyed") << QStringLiteral("two.txt") << QByteArray(OutputIsInputText().c_str());
    QTest::newRow("a link to the file surveyed") << QStringLiteral("link") << QByteArray(OutputIsInputText().c_str());
}

void ResultTableTest::exportFailureShowsTheErrorBox()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reason);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    h.writeFile(QStringLiteral("plain"), QByteArray("x"));
    QVERIFY(QDir(h.folder()).mkdir(QStringLiteral("folder")));
    QVERIFY(::mkfifo(QFile::encodeName(h.folder() + QStringLiteral("/fifo")).constData(), 0600) == 0);
    // The target of the link is relative, so it is resolved in the folder of the link and points
    // to the surveyed file next to it.
    QVERIFY(QFile::link(QStringLiteral("two.txt"), h.folder() + QStringLiteral("/link")));
    const QString path = h.folder() + QLatin1Char('/') + name;
    h.dialogs.saveAnswer = path;
    const QString status = h.child<QLabel>("SBar")->text();
    const int beeps = h.beeper.beeps;

    h.child<QPushButton>("Bt_Syuturyoku")->click();

    // One box in total, although four of the five targets exist already: these targets are turned
    // down without first asking whether to replace them. An extra question would make the count 2.
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].title, Text("出力エラー"));
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    // The file's name, then the system's text.
    QCOMPARE(h.boxes.shown[0].text, path + QLatin1Char('\n') + ToQString(reason.toStdString()));
    QCOMPARE(h.child<QLabel>("SBar")->text(), status);
    QCOMPARE(h.beeper.beeps, beeps + 1);
    // Checked for all rows, but it matters most for the last two, where the chosen path is the
    // surveyed file itself.
    QCOMPARE(ReadAll(h.folder() + QStringLiteral("/two.txt")), kTwoKanji);
}

// An existing file is replaced only when the user says so; the question names it.
void ResultTableTest::exportAsksBeforeReplacingAFile_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes: replaced") << true;
    QTest::newRow("no: kept") << false;
}

void ResultTableTest::exportAsksBeforeReplacingAFile()
{
    QFETCH(bool, replace);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    const QString fresh = h.folder() + QStringLiteral("/fresh.txt");
    h.dialogs.saveAnswer = fresh;
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    QVERIFY(h.boxes.shown.isEmpty());  // a new name asks nothing
    // The export to a new name serves as the pattern: after "yes" the replaced file must have
    // exactly these bytes. The check that it is not empty matters because ReadAll also gives
    // nothing for a missing file.
    const QByteArray table = ReadAll(fresh);
    QVERIFY(!table.isEmpty());

    const QString old = h.writeFile(QStringLiteral("old.txt"), QByteArray("old\r\n"));
    h.dialogs.saveAnswer = old;
    h.boxes.answer = replace ? MsgAnswer::Yes : MsgAnswer::No;
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    // Still one box in all, since the first export asked nothing. The count therefore covers both
    // exports.
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, mkYesNo);
    QCOMPARE(h.boxes.shown[0].text, old + Text(" は既にあります。置き換えますか？"));
    QCOMPARE(ReadAll(old), replace ? table : QByteArray("old\r\n"));
}

// A write that fails part way (the disk full) leaves the file that was there whole, and no
// temporary file beside it; the box gives the reason in Japanese.
void ResultTableTest::failingExportLeavesTheOldFile()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), kTwoKanji)});
    const QString old = h.writeFile(QStringLiteral("old.txt"), QByteArray("old\r\n"));
    h.dialogs.saveAnswer = old;
    h.boxes.answer = MsgAnswer::Yes;
    // The hook makes a step of the output fail with the error of a full disk, without needing one.
    // It is thrown after the user has agreed to replace the file, so the old content is at stake.
    SetOutputStepHook([] { throw SystemError(SystemErrorText(ENOSPC)); });
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    // The hook is not tied to this window and would also break later exports. It is removed before
    // the checks because a failing QCOMPARE leaves the function at once.
    SetOutputStepHook(nullptr);
    QCOMPARE(h.boxes.shown.size(), 2);
    QCOMPARE(h.boxes.shown[1].title, Text("出力エラー"));
    QCOMPARE(h.boxes.shown[1].text, old + QLatin1Char('\n') + Text("ディスクの空き容量が足りません"));
    QCOMPARE(ReadAll(old), QByteArray("old\r\n"));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed. Just the surveyed file and the old target may be there.
    QCOMPARE(QDir(h.folder()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("old.txt"), QStringLiteral("two.txt")}));
}

// A header click sorts by the column's key, and the sort controls show it: 使用回数 turns the
// order round when it is the key already; a code's caption sorts by code from the lowest.
void ResultTableTest::headerClickSortsAsTheControls()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), QByteArray("\x93\xfa\x82\xcc\x82\xcc\x82\xcc\x88\x9f\x88\x9f"))});  // 日 ののの 亜亜
    auto* grid = h.child<QTableView>("SgList");
    ResultTableModel& model = h.window().resultTable();
    QCOMPARE(Column(model, 2), QStringList({Text("の"), Text("亜"), Text("日")}));
    // The position is worked out anew for each click, since sorting by code hides the rank column
    // and shifts the sections behind it. Five pixels into the section stays clear of its left
    // edge, where a click could grab the resize handle.
    const auto click = [grid](int column) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    // The key is 0 for the count and 1 for the code; the direction is 0 for descending and 1 for
    // ascending, matching the numbers of the radio buttons.
    struct Step {
        int column;
        QStringList order;
        int key;
        int direction;
    };
    // The steps build on each other, as each starts from the order the one before left behind. The
    // second click on a column reverses the first, so moving or removing a step changes what the
    // following ones should expect.
    const Step steps[] = {
        {3, {Text("日"), Text("亜"), Text("の")}, 0, 1},  // the key already: ascending now
        {3, {Text("の"), Text("亜"), Text("日")}, 0, 0},
        {5, {Text("の"), Text("亜"), Text("日")}, 1, 1},  // by code: 82CC, 889F, 93FA
        {5, {Text("日"), Text("亜"), Text("の")}, 1, 0},
        {0, {Text("日"), Text("亜"), Text("の")}, 1, 0},  // No: no key of its own
    };
    for (const Step& step : steps) {
        click(step.column);
        QCOMPARE(Column(model, 2), step.order);
        QCOMPARE(h.child<QRadioButton>(step.key == 0 ? "Rg_SortKey0" : "Rg_SortKey1")->isChecked(), true);
        QCOMPARE(h.child<QRadioButton>(step.direction == 0 ? "Rg_SortJyun0" : "Rg_SortJyun1")->isChecked(), true);
    }
}

// Ctrl+C in the grid copies every selected row, its shown cells joined by tabs, one line each.
void ResultTableTest::ctrlCCopiesTheSelectedRows()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("two.txt"), QByteArray("\x93\xfa\x82\xcc\x82\xcc\x82\xcc\x88\x9f\x88\x9f"))});
    auto* grid = h.child<QTableView>("SgList");
    h.window().showPage(1);
    grid->setFocus();
    // Selects the first row and makes it the fixed end of the selection; the two Shift+Down keys
    // then stretch it to three rows, as a user would at the keyboard.
    grid->selectRow(0);
    QTest::keyClick(grid->viewport(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid->viewport(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 3);
    // Emptied first, so that a text already on the clipboard cannot pass for the result of the
    // key.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Each of the three lines ends in a line feed, the last one too, so splitting gives a fourth,
    // empty part.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3], QString());
    // の is 3 of 6 characters, hence 50.000. The fields are those of the seven visible columns; the
    // hidden added columns are not copied.
    QCOMPARE(lines[0], QStringLiteral("1\t1\t") + Text("の") + QStringLiteral("\t3\t50.000\t82CC\t244E"));
    QVERIFY(lines[1].startsWith(QStringLiteral("2\t2\t") + Text("亜") + QStringLiteral("\t2\t")));
    QVERIFY(lines[2].startsWith(QStringLiteral("3\t3\t") + Text("日") + QStringLiteral("\t1\t")));

    // The grid's menu: copy and 検索 beside the occurrences; 検索 takes the current row's character.
    auto* menu = h.child<QMenu>("PopupMenuWhere");
    QVERIFY(menu != nullptr);
    QStringList names;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            names << action->objectName();
        }
    }
    QCOMPARE(names, QStringList({QStringLiteral("PM_CopyRows"), QStringLiteral("PM_Find"), QStringLiteral("PM_Where"),
                                 QStringLiteral("PM_Check")}));
    // Makes the second row current, which is 亜 by its count of 2. The menu item must put that
    // character into the search field, not the one from the first row.
    grid->setCurrentIndex(h.window().resultTable().index(1, 2));
    h.child<QAction>("PM_Find")->trigger();
    QCOMPARE(h.child<QLineEdit>("Ed_Goku")->text(), Text("亜"));
}

// Supplies main() with the application object the widgets need. Because a class with Q_OBJECT is
// defined in this .cpp, the moc output has to be included below it; without that line its
// meta-object code would be missing when linking.
QTEST_MAIN(ResultTableTest)
#include "tst_resulttable.moc"
