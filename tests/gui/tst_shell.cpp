// SPDX-License-Identifier: MIT
#include <unistd.h>

// The window's shell: settings onto the controls and back, closing, the status-line hints, font
// sizes, the report's copy menu, the filter list, help, keyboard accelerators and file places.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <map>
#include <string_view>

#include "apppaths.h"
#include "chartwindow.h"
#include "helpwindow.h"
#include "japanesereason.h"
#include "memoview.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "shell/appsettings.h"
#include "startup.h"
#include "util/systemerror.h"
#include "windowplacement.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// Two lines in Shift_JIS, abc and あい, each ended by CR LF: 5 + 6 = 11 bytes. The kana are written
// as escapes because this source is not in Shift_JIS, so a plain literal would hold other bytes.
const QByteArray kFileA("abc\r\n\x82\xa0\x82\xa2\r\n");

// The check boxes expected to be ticked when there is no settings file. Ck_SubDir is left out
// because it starts cleared; settingsDefaults tests it on its own.
const char* const kBooleanBoxes[] = {
    "Ck_OutLog",   "Ck_Ascii",  "Ck_Tab",   "Ck_Space",   "Ck_Kana",   "Ck_Zenkaku",  "Ck_Dai1",
    "Ck_Dai2",     "Ck_ZSpace", "Ck_Sonota", "Ck_Koumoku", "Ck_Bangou", "Ck_Jyuni",   "Ck_Moji",
    "Ck_Kaisuu",   "Ck_Hindo",  "Ck_SJCode", "Ck_JCode",   "Ck_SetItemSize", "Ck_Kyouiku", "Ck_Jouyou",
    "Ck_Jinmei",   "Ck_Hyougai"};

// Index of the checked button of the radio group `name` (buttons name0, name1, ...), or -1.
int RadioIndex(WindowHarness& h, const QString& name)
{
    // The loop has no upper bound: it ends at the first number without a button. The buttons must
    // therefore be numbered from 0 without a gap, or those behind the gap would not be seen.
    for (int i = 0;; ++i) {
        auto* button = h.window().findChild<QRadioButton*>(name + QString::number(i));
        // Reached after the last button when none was checked, and at once when no group has this
        // name; both give -1.
        if (button == nullptr) {
            return -1;
        }
        if (button->isChecked()) {
            return i;
        }
    }
}

// The index a control shows: a combo box's current item or a radio group's checked button.
int ControlIndex(WindowHarness& h, const QString& control)
{
    // A name that belongs to no combo box is taken as the name of a radio group. An unknown name
    // therefore also gives -1, the same answer as for a control with nothing selected.
    if (auto* combo = h.window().findChild<QComboBox*>(control)) {
        return combo->currentIndex();
    }
    return RadioIndex(h, control);
}

// Returns the member of the settings that belongs to an ini key, so that the data rows can name
// the saved value by its key. A row with a new key needs an entry here.
int SavedValue(const AppSettings& s, const QString& key)
{
    // The getters hold s by reference and are used within this call only. Item holds the seven
    // column widths, of which the four used by the data rows are listed.
    const std::map<QString, std::function<int()>> fields{
        {QStringLiteral("Top"), [&] { return s.Top; }},
        {QStringLiteral("Left"), [&] { return s.Left; }},
        {QStringLiteral("FileFontSize"), [&] { return s.FileFontSize; }},
        {QStringLiteral("MojiFontSize"), [&] { return s.MojiFontSize; }},
        {QStringLiteral("Doujyun"), [&] { return s.Doujyun; }},
        {QStringLiteral("SortKey"), [&] { return s.SortKey; }},
        {QStringLiteral("SortJyun"), [&] { return s.SortJyun; }},
        {QStringLiteral("Houhou"), [&] { return s.Houhou; }},
        {QStringLiteral("Keisiki"), [&] { return s.Keisiki; }},
        {QStringLiteral("Hani"), [&] { return s.Hani; }},
        {QStringLiteral("InputCode"), [&] { return s.InputCode; }},
        {QStringLiteral("ExportCode"), [&] { return s.ExportCode; }},
        {QStringLiteral("NGram"), [&] { return s.NGram; }},
        {QStringLiteral("TextMode"), [&] { return s.TextMode; }},
        {QStringLiteral("Item0"), [&] { return s.Item[0]; }},
        {QStringLiteral("Item2"), [&] { return s.Item[2]; }},
        {QStringLiteral("Item3"), [&] { return s.Item[3]; }},
        {QStringLiteral("Item6"), [&] { return s.Item[6]; }},
    };
    // at() throws for a key that is not in the map, so a misspelled key in a data row stops the
    // test instead of being compared with 0.
    return fields.at(key)();
}

// Turns the ASCII names of the settings table into QStrings. The length is passed along because a
// string_view need not end in a NUL.
QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The texts of the list in their order. The edit field of an editable box is not part of it, so a
// test has to check currentText() as well.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

}  // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the ending then runs once for each row. A failed
// QVERIFY or QCOMPARE returns from the slot at once, so cleaning up is left to destructors such as
// those of WindowHarness and QTemporaryDir.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this slot once before all the others, when QTEST_MAIN has already made the
    // application. The texts that Qt brings itself are tested at the end and depend on what is set
    // up here.
    void initTestCase() { SetUpApplication(*qApp); }

    void settingsTableNamesTheFormsControls();
    void settingsDefaults();
    void settingsOutOfRange_data();
    void settingsOutOfRange();
    void settingsExtremeValues_data();
    void settingsExtremeValues();
    void settingsClearedParentBoxesDisableTheirChildren();
    void settingsColumnWidths();
    void settingsFolderSearch_data();
    void settingsFolderSearch();
    void settingsTextModeReachesTheRun();
    void settingsFilterEntries();
    void settingsSavedAtClose();
    void failingSaveRefusesTheClose();
    void readOnlySettingsFileOffersToEndWithoutSaving();
    void hintInTheStatusLine_data();
    void hintInTheStatusLine();
    void statusTextStaysUntilTheHintChanges();
    void fontSizes();
    void gridRowsGrowWithTheFont();
    void restoredPositionIsKeptOnAScreen_data();
    void restoredPositionIsKeptOnAScreen();
    void resizedWindowGrowsItsViewsAndKeepsItsSize();
    void sideTabCaptionsFit();
    void copyMenu();
    void copyShortcuts();
    void addFilterEntry_data();
    void addFilterEntry();
    void helpWindow();
    void f1OpensTheHelpAtTheFocusedArea_data();
    void f1OpensTheHelpAtTheFocusedArea();
    void everyTextShownIsJapanese();
    void systemReasonsInJapanese_data();
    void systemReasonsInJapanese();
    void fitInside_data();
    void fitInside();
    void secondaryWindowsOpenOnTheScreen_data();
    void secondaryWindowsOpenOnTheScreen();
    void missingHelpFile();
    void accelerators();
    void replaceExtension_data();
    void replaceExtension();
    void unwritableProgramFolderUsesTheConfigFolder();
    void settingsAndLogPlace_data();
    void settingsAndLogPlace();
    void helpPageBesideTheProgramOrInstalled();
    void readOnlyFilesStayNextToTheProgram_data();
    void readOnlyFilesStayNextToTheProgram();
    void settingsBesideAnUnwritableProgramAreStillRead();
    void messageBoxBelongsToTheMainWindow_data();
    void messageBoxBelongsToTheMainWindow();
    void qtDialogsSpeakJapanese();
};

// Every key of the settings table names a control of its kind on the form, so that loading and
// saving find each one; the widths name the grid, whose column is the key's.
void ShellTest::settingsTableNamesTheFormsControls()
{
    // With false the window is built but not shown. Looking up the controls needs no more than
    // that; tests that write a settings file first call show() themselves.
    WindowHarness h(QString(), false);
    for (const SettingKey& key : kSettingKeys) {
        const QString name = Latin1(key.controlName);
        // Names the failing entry in the message, such as "SortKey -> Rg_SortKey". It is kept in a
        // variable because QVERIFY2 takes a bare pointer, which must stay valid while the check
        // runs.
        const QByteArray what = (Latin1(key.key) + QStringLiteral(" -> ") + name).toLatin1();
        switch (key.control) {
        case SettingControl::WindowTop:
        case SettingControl::WindowLeft:
        case SettingControl::WindowWidth:
        case SettingControl::WindowHeight:
            // These four keys name the window itself. findChild searches below an object and does
            // not return the object, so the name is compared directly.
            QCOMPARE(name, h.window().objectName());
            break;
        case SettingControl::FontSizeList:
        case SettingControl::ComboIndex:
            QVERIFY2(h.window().findChild<QComboBox*>(name) != nullptr, what.constData());
            break;
        case SettingControl::ComboData: {
            // Every item stands for a value of its own.
            auto* combo = h.window().findChild<QComboBox*>(name);
            // An empty list is ruled out here, as it would pass the comparison of the counts below
            // with 0 and 0.
            QVERIFY2(combo != nullptr && combo->count() > 0, what.constData());
            QSet<int> values;
            for (int i = 0; i < combo->count(); ++i) {
                QVERIFY2(combo->itemData(i).isValid(), what.constData());
                values.insert(combo->itemData(i).toInt());
            }
            // The set drops duplicates, so equal sizes mean that no value occurs twice. With two
            // items of the same value, the saved number could not tell which of them was chosen.
            QCOMPARE(values.size(), combo->count());
            break;
        }
        case SettingControl::CheckBox:
            QVERIFY2(h.window().findChild<QCheckBox*>(name) != nullptr, what.constData());
            break;
        case SettingControl::MenuCheck: {
            auto* action = h.window().findChild<QAction*>(name);
            // An action that is not checkable would stay unchecked whatever was loaded, and so
            // would always be saved as off.
            QVERIFY2(action != nullptr && action->isCheckable(), what.constData());
            break;
        }
        case SettingControl::RadioGroup: {
            auto* first = h.window().findChild<QRadioButton*>(name + QLatin1Char('0'));
            // The first button stands for the whole group. It must belong to a button group and
            // lie directly in the group box with the group's name, as Rg_SortKey0 does in
            // Rg_SortKey.
            QVERIFY2(first != nullptr && first->group() != nullptr, what.constData());
            QCOMPARE(first->parent(), h.window().findChild<QGroupBox*>(name));
            break;
        }
        case SettingControl::ColumnWidth:
            QVERIFY2(h.window().findChild<QTableView*>(name) != nullptr, what.constData());
            // The width keys all name a table view, so the name alone does not show a mix-up of
            // columns. The key for column 3 must be Item3, or a width would be loaded into a
            // different column from the one it was saved for.
            QCOMPARE(Latin1(key.key), QStringLiteral("Item%1").arg(key.field.column()));
            break;
        }
    }
}

void ShellTest::settingsDefaults()
{
    // No settings file is written before the window is shown, so what follows are the values a
    // first start gives.
    WindowHarness h;
    QCOMPARE(h.window().pos(), QPoint(10, 10));
    // The one-digit sizes carry a leading space to fill two places. The list starts at size 5, so
    // 9 is the item with index 4.
    QCOMPARE(h.child<QComboBox>("Cb_FileFontSize")->currentText(), QStringLiteral(" 9"));
    QCOMPARE(h.child<QComboBox>("Cb_MojiFontSize")->currentText(), QStringLiteral(" 9"));
    QCOMPARE(h.child<QComboBox>("Cb_Doujyun")->currentIndex(), 0);
    for (const char* box : kBooleanBoxes) {
        QVERIFY2(h.child<QCheckBox>(box)->isChecked(), box);
    }
    QCOMPARE(RadioIndex(h, QStringLiteral("Rg_SortKey")), 0);
    QCOMPARE(RadioIndex(h, QStringLiteral("Rg_SortJyun")), 0);
    QCOMPARE(RadioIndex(h, QStringLiteral("Rg_Houhou")), 0);
    QCOMPARE(h.child<QComboBox>("Cb_Keisiki")->currentIndex(), 0);
    QCOMPARE(h.child<QComboBox>("Cb_Hani")->currentIndex(), 0);
    // The one box tested here that starts cleared.
    QVERIFY(!h.child<QCheckBox>("Ck_SubDir")->isChecked());
    QCOMPARE(Items(h.child<QComboBox>("Cb_InputCode")),
             QStringList({Text("自動判別"), QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8"),
                          QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"), QStringLiteral("EUC-JP"),
                          QStringLiteral("ISO-2022-JP"), QStringLiteral("Shift_JIS-2004"),
                          QStringLiteral("EUC-JIS-2004")}));
    // The second item is the one shown, not the first: the default number is 0, which the file
    // uses for Shift_JIS, while the list puts the automatic choice on top.
    QCOMPARE(h.child<QComboBox>("Cb_InputCode")->currentText(), QStringLiteral("Shift_JIS"));
    QCOMPARE(Items(h.child<QComboBox>("Cb_TextMode")),
             QStringList({Text("そのまま"), Text("青空文庫形式"), QStringLiteral("HTML"), Text("自動判別")}));
    QCOMPARE(h.child<QComboBox>("Cb_TextMode")->currentIndex(), 0);
    QCOMPARE(Items(h.child<QComboBox>("Cb_Filter")), QStringList{Text("テキスト (*.txt)|*.txt")});
    // The list already has one entry, but the edit field starts empty.
    QCOMPARE(h.child<QComboBox>("Cb_Filter")->currentText(), QString());
    QCOMPARE(h.child<QLabel>("Lb_Mess")->text(), Text("検索する文字を入力"));
    // The views must have taken the size shown in the combo boxes; the boxes alone could read 9
    // while the fonts were of another size.
    QCOMPARE(h.child<MemoView>("LogWindow")->font().pointSize(), 9);
    QCOMPARE(h.child<QTableView>("SgList")->font().pointSize(), 9);
    QCOMPARE(h.child<QTableView>("SgList")->font().family(), Text("ＭＳ ゴシック"));
}

// The controls treat a number beyond their range in different ways. A combo box shows nothing. A
// radio group takes its last button for a number that is too large, and none for a negative one.
// The saved value follows from what is then shown, not from what the file held.
void ShellTest::settingsOutOfRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");  // what the control shows after loading
    QTest::addColumn<int>("saved");  // what the next save writes
    // The index is the size less 5, and the saved size is the index plus 5. Sizes from 5 to 30
    // have an item. For 4 and for 31 the index is -1, and -1 + 5 saves 4.
    QTest::newRow("font size 4: no item") << "FileFontSize" << "4" << "Cb_FileFontSize" << -1 << 4;
    QTest::newRow("font size 31: no item") << "FileFontSize" << "31" << "Cb_FileFontSize" << -1 << 4;
    // 12 - 5 = 7, and saving gives 7 + 5 = 12 again.
    QTest::newRow("font size 12") << "FileFontSize" << "12" << "Cb_FileFontSize" << 7 << 12;
    QTest::newRow("grid font size 30") << "MojiFontSize" << "30" << "Cb_MojiFontSize" << 25 << 30;
    QTest::newRow("rank mode 2: no item") << "Doujyun" << "2" << "Cb_Doujyun" << -1 << -1;
    // The group has two buttons, 0 and 1, so 7 is brought down to 1, and 1 is what the next save
    // writes.
    QTest::newRow("sort key 7: last item") << "SortKey" << "7" << "Rg_SortKey" << 1 << 1;
    QTest::newRow("sort key -5: no button") << "SortKey" << "-5" << "Rg_SortKey" << -1 << -1;
    QTest::newRow("sort key -1: no button") << "SortKey" << "-1" << "Rg_SortKey" << -1 << -1;
    // Here there are three buttons, so the last index is 2.
    QTest::newRow("method 3: last item") << "Houhou" << "3" << "Rg_Houhou" << 2 << 2;
    // A number may be written in hexadecimal with a leading dollar sign; $1 is read as 1.
    QTest::newRow("order in hexadecimal") << "SortJyun" << "$1" << "Rg_SortJyun" << 1 << 1;
    QTest::newRow("layout 4: JSON") << "Keisiki" << "4" << "Cb_Keisiki" << 4 << 4;
    QTest::newRow("layout 5: CSV") << "Keisiki" << "5" << "Cb_Keisiki" << 5 << 5;
    QTest::newRow("layout 6: no item") << "Keisiki" << "6" << "Cb_Keisiki" << -1 << -1;
    QTest::newRow("export code 2: UTF-8 with a byte-order mark") << "ExportCode" << "2" << "Cb_ExportCode" << 2 << 2;
    QTest::newRow("export code 3: no item") << "ExportCode" << "3" << "Cb_ExportCode" << -1 << -1;
    QTest::newRow("n-grams 2: of three characters") << "NGram" << "2" << "Cb_NGram" << 2 << 2;
    QTest::newRow("n-grams 3: no item") << "NGram" << "3" << "Cb_NGram" << -1 << -1;
    QTest::newRow("range -1: no item") << "Hani" << "-1" << "Cb_Hani" << -1 << -1;
    // The list shows the automatic choice first; the file numbers Shift_JIS 0 and it 1.
    QTest::newRow("input code 1: the first item") << "InputCode" << "1" << "Cb_InputCode" << 0 << 1;
    QTest::newRow("input code 0: the second item") << "InputCode" << "0" << "Cb_InputCode" << 1 << 0;
    QTest::newRow("input code 6: ISO-2022-JP") << "InputCode" << "6" << "Cb_InputCode" << 6 << 6;
    // With no item selected the other lists save -1; this one saves 0, the number of its default.
    QTest::newRow("input code 7: no item, saved as Shift_JIS") << "InputCode" << "7" << "Cb_InputCode" << -1 << 0;
    // The JIS X 0213 encodings came later: numbered after 7, listed last.
    QTest::newRow("input code 8: Shift_JIS-2004") << "InputCode" << "8" << "Cb_InputCode" << 7 << 8;
    // The highest number in use. From 8 on, the item index is one less than the number in the
    // file, because 7 has no item.
    QTest::newRow("input code 9: the last item") << "InputCode" << "9" << "Cb_InputCode" << 8 << 9;
    QTest::newRow("input code 10: no item, saved as Shift_JIS") << "InputCode" << "10" << "Cb_InputCode" << -1 << 0;
    QTest::newRow("text mode 1: Aozora Bunko's format") << "TextMode" << "1" << "Cb_TextMode" << 1 << 1;
    QTest::newRow("text mode 3: the last item") << "TextMode" << "3" << "Cb_TextMode" << 3 << 3;
    QTest::newRow("text mode 4: no item") << "TextMode" << "4" << "Cb_TextMode" << -1 << -1;
}

// Loads one key from the file, checks what the control shows, closes the window and checks what
// was written back.
void ShellTest::settingsOutOfRange()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(int, saved);

    WindowHarness h(QString(), false);
    // The file has to be written before show(), or the window would come up with its defaults.
    h.writeSettings("[Opt]\r\n" + key.toLatin1() + "=" + value.toLatin1() + "\r\n");
    h.show();
    QCOMPARE(ControlIndex(h, control), index);
    // Checks that the fonts of the report and the progress log follow the list: index 7 gives 12
    // points and index -1 gives 4.
    if (control == QLatin1String("Cb_FileFontSize")) {
        // With no item selected the size is 4.
        QCOMPARE(h.child<MemoView>("LogWindow")->font().pointSize(), index + 5);
        QCOMPARE(h.child<MemoView>("KeikaLog")->font().pointSize(), index + 5);
    }
    // The prompt beside the search field depends on the method. Its one row loads 3, which becomes
    // the third method, so loading must also update the prompt, as a click on the button would.
    if (control == QLatin1String("Rg_Houhou")) {
        QCOMPARE(h.child<QLabel>("Lb_Mess")->text(), Text("JISｺｰﾄﾞを16進数で入力"));
    }

    // Closing is what saves the settings. close() returns false when the window refuses, so the
    // file is read back only after a save that went through.
    QVERIFY(h.window().close());
    const AppSettings s = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    QCOMPARE(SavedValue(s, key), saved);
}

// Values at the ends of the 32-bit range, as a file edited by hand or written by something else
// may hold. A font size is compared before 5 is taken off it (INT32_MIN - 5 would overflow); a
// width is bounded, as Qt would otherwise ignore it and keep the form's; a window edge is bounded
// by Qt's own limit, as one near INT32_MAX came back from Qt wrapped round to near INT32_MIN.
void ShellTest::settingsExtremeValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    // A control's name or, for a width, SgList followed by the number of the column. SgList3 is
    // not an object on the form; the test takes it apart.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("shown");  // the item index, or the width of the column
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("saved");  // what the next save writes
    // The value has no item, so the index is -1 and the saved size is -1 + 5 = 4, the same as for
    // any other size outside the list.
    QTest::newRow("font size INT32_MIN: no item") << QByteArray("[Opt]\r\nFileFontSize=-2147483648\r\n")
                                                  << "Cb_FileFontSize" << -1 << "FileFontSize" << 4;
    // $80000000 does not fit a positive 32-bit number; it is read as INT32_MIN and so must behave
    // like the row above.
    QTest::newRow("font size $80000000: no item") << QByteArray("[Opt]\r\nFileFontSize=$80000000\r\n")
                                                  << "Cb_FileFontSize" << -1 << "FileFontSize" << 4;
    QTest::newRow("font size INT32_MAX: no item") << QByteArray("[Opt]\r\nFileFontSize=2147483647\r\n")
                                                  << "Cb_FileFontSize" << -1 << "FileFontSize" << 4;
    QTest::newRow("grid font size INT32_MIN: no item") << QByteArray("[Opt]\r\nMojiFontSize=$80000000\r\n")
                                                       << "Cb_MojiFontSize" << -1 << "MojiFontSize" << 4;
    // The lowest size in the list: 5 - 5 = 0 is the first item, so size 5 comes back unchanged.
    QTest::newRow("grid font size 5: first item") << QByteArray("[Opt]\r\nMojiFontSize=5\r\n")
                                                  << "Cb_MojiFontSize" << 0 << "MojiFontSize" << 5;
    QTest::newRow("rank mode INT32_MIN: no item") << QByteArray("[Opt]\r\nDoujyun=-2147483648\r\n")
                                                  << "Cb_Doujyun" << -1 << "Doujyun" << -1;
    QTest::newRow("sort key INT32_MIN: no button") << QByteArray("[Opt]\r\nSortKey=$80000000\r\n")
                                                   << "Rg_SortKey" << -1 << "SortKey" << -1;
    // The radio groups take their last button however large the number is. The row above shows the
    // other end, where a negative number selects no button.
    QTest::newRow("method INT32_MAX: last button") << QByteArray("[Opt]\r\nHouhou=$7FFFFFFF\r\n")
                                                   << "Rg_Houhou" << 2 << "Houhou" << 2;
    QTest::newRow("layout INT32_MAX: no item") << QByteArray("[Opt]\r\nKeisiki=2147483647\r\n")
                                               << "Cb_Keisiki" << -1 << "Keisiki" << -1;
    // 4096 is the greatest width accepted. The bound is applied on loading, so the grid shows 4096
    // and the next save writes 4096, not the number the file held.
    QTest::newRow("width INT32_MAX: the widest") << QByteArray("[Grid]\r\nItem3=2147483647\r\n")
                                                 << "SgList3" << 4096 << "Item3" << 4096;
    QTest::newRow("width $7FFFFFFF: the widest") << QByteArray("[Grid]\r\nItem6=$7FFFFFFF\r\n")
                                                 << "SgList6" << 4096 << "Item6" << 4096;
    // The two sides of the bound: 4097 becomes 4096, and 4096 itself is kept.
    QTest::newRow("width just beyond the widest") << QByteArray("[Grid]\r\nItem0=4097\r\n")
                                                  << "SgList0" << 4096 << "Item0" << 4096;
    QTest::newRow("width the widest") << QByteArray("[Grid]\r\nItem0=4096\r\n")
                                      << "SgList0" << 4096 << "Item0" << 4096;
    // A negative width counts as 0, which hides the column. The next save writes 0, so the
    // negative number is gone from the file.
    QTest::newRow("width INT32_MIN: hidden") << QByteArray("[Grid]\r\nItem2=-2147483648\r\n")
                                             << "SgList2" << 0 << "Item2" << 0;
    QTest::newRow("width -1: hidden") << QByteArray("[Grid]\r\nItem2=-1\r\n")
                                      << "SgList2" << 0 << "Item2" << 0;
    // With SetSize=0 the widths in the file are not used at all. The column gets the default of
    // 60, and closing replaces the huge number with 60.
    QTest::newRow("width INT32_MAX not restored") << QByteArray("[Grid]\r\nSetSize=0\r\nItem3=2147483647\r\n")
                                                  << "SgList3" << 60 << "Item3" << 60;
}

void ShellTest::settingsExtremeValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, control);
    QFETCH(int, shown);
    QFETCH(QString, key);
    QFETCH(int, saved);

    WindowHarness h(QString(), false);
    h.writeSettings(ini);
    h.show();
    // Widths are read from the grid itself; SgList has six letters, so mid(6) leaves the number of
    // the column.
    if (control.startsWith(QLatin1String("SgList"))) {
        auto* grid = h.child<QTableView>("SgList");
        const int column = control.mid(6).toInt();
        // A hidden column is counted as width 0, which is also the number the file uses for it.
        QCOMPARE(grid->isColumnHidden(column) ? 0 : grid->columnWidth(column), shown);
    } else {
        QCOMPARE(ControlIndex(h, control), shown);
    }
    if (control == QLatin1String("Cb_FileFontSize") && shown < 0) {
        QCOMPARE(h.child<MemoView>("LogWindow")->font().pointSize(), 4);
    }
    if (control == QLatin1String("Cb_MojiFontSize")) {
        // The same sum as for the report: the first item gives 0 + 5 = 5 points, and no item gives
        // 4.
        QCOMPARE(h.child<QTableView>("SgList")->font().pointSize(), shown < 0 ? 4 : shown + 5);
    }

    // Closing must succeed for these values too; it writes what the controls hold now.
    QVERIFY(h.window().close());
    const AppSettings s = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    QCOMPARE(SavedValue(s, key), saved);
}

void ShellTest::settingsClearedParentBoxesDisableTheirChildren()
{
    WindowHarness h(QString(), false);
    // Covers three ways to write the value: 0 and 0x0 both clear a box, while yes is not a number.
    // The children have no keys here, so they take their default, which is ticked.
    h.writeSettings("[Opt]\r\nAscii=0\r\nZenkaku=0x0\r\nOutLog=0\r\nKana=yes\r\n");
    h.show();
    QVERIFY(!h.child<QCheckBox>("Ck_Ascii")->isChecked());
    QVERIFY(!h.child<QCheckBox>("Ck_OutLog")->isChecked());
    QVERIFY(h.child<QCheckBox>("Ck_Kana")->isChecked());  // an invalid value takes the default
    // The boxes that depend on Ck_Ascii or on Ck_Zenkaku, both cleared by the file. They must be
    // disabled right after loading, without a click on the parent.
    for (const char* box : {"Ck_Tab", "Ck_Space", "Ck_Dai1", "Ck_Dai2", "Ck_ZSpace", "Ck_Sonota", "Ck_Kyouiku",
                            "Ck_Jouyou", "Ck_Jinmei", "Ck_Hyougai"}) {
        QVERIFY2(!h.child<QCheckBox>(box)->isEnabled(), box);
        QVERIFY2(h.child<QCheckBox>(box)->isChecked(), box);  // disabling keeps the tick
    }
    // Ticking one parent must free its own children only: Ck_Tab and Ck_Space are enabled, while
    // Ck_Dai1 stays disabled because Ck_Zenkaku is still cleared.
    h.child<QCheckBox>("Ck_Ascii")->click();
    QVERIFY(h.child<QCheckBox>("Ck_Tab")->isEnabled());
    QVERIFY(h.child<QCheckBox>("Ck_Space")->isEnabled());
    QVERIFY(!h.child<QCheckBox>("Ck_Dai1")->isEnabled());
}

// Two separate runs, each with a window and settings file of its own: in the first the widths are
// restored, in the second SetSize=0 turns that off.
void ShellTest::settingsColumnWidths()
{
    {
        WindowHarness h(QString(), false);
        h.writeSettings("[Grid]\r\nSetSize=1\r\nItem0=30\r\nItem1=0\r\nItem3=100\r\n");
        h.show();
        auto* grid = h.child<QTableView>("SgList");
        QCOMPARE(grid->columnWidth(0), 30);
        // A width of 0 hides the column. It is not shown as a column without width.
        QVERIFY(grid->isColumnHidden(1));
        QCOMPARE(grid->columnWidth(2), 60);  // missing key: its default
        QCOMPARE(grid->columnWidth(3), 100);
        QVERIFY(h.window().close());
        const AppSettings s = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
        // The saved array runs from column 0 to column 6. The hidden column is written as 0, so it
        // is hidden again at the next start, and the columns without a key are written as 60.
        QCOMPARE(s.Item, (std::array<std::int32_t, 7>{30, 0, 60, 100, 60, 60, 60}));
    }
    {
        WindowHarness h(QString(), false);
        h.writeSettings("[Grid]\r\nSetSize=0\r\nItem0=30\r\nItem1=0\r\n");
        h.show();
        auto* grid = h.child<QTableView>("SgList");
        // Item0=30 and Item1=0 are in the file but must have no effect: column 0 is not 30 pixels
        // wide and column 1 is not hidden.
        for (int column = 0; column < 7; ++column) {
            QCOMPARE(grid->columnWidth(column), 60);
            QVERIFY(!grid->isColumnHidden(column));
        }
        // Not restored, so the default width is 60 from now on, also for the rank column.
        h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
        // Checked once more after a file was counted, so that filling the grid does not bring back
        // the width 0 that the file holds for this column.
        QCOMPARE(grid->columnWidth(1), 60);
    }
}

// フォルダー内のファイルも調べる starts cleared; the file's value is shown, and a click saved.
void ShellTest::settingsFolderSearch_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no key: cleared") << QByteArray() << false;
    QTest::newRow("1: ticked") << QByteArray("[Opt]\r\nSubDir=1\r\n") << true;
    // Section and key are written in lower case on purpose: both must be found whatever the case
    // of their letters.
    QTest::newRow("hexadecimal 1: ticked") << QByteArray("[opt]\r\nsubdir=$1\r\n") << true;
    QTest::newRow("0: cleared") << QByteArray("[Opt]\r\nSubDir=0\r\n") << false;
    // A word that is no number takes the default, as Kana=yes does in
    // settingsClearedParentBoxesDisableTheirChildren. There the default is ticked, here it is
    // cleared.
    QTest::newRow("a word: cleared") << QByteArray("[Opt]\r\nSubDir=yes\r\n") << false;
}

void ShellTest::settingsFolderSearch()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, shown);

    WindowHarness h(QString(), false);
    // The row without a key leaves the file unwritten, so it covers a first start, not an empty
    // file.
    if (!ini.isEmpty()) {
        h.writeSettings(ini);
    }
    h.show();
    auto* box = h.child<QCheckBox>("Ck_SubDir");
    QCOMPARE(box->isChecked(), shown);
    QCOMPARE(box->text(), Text("フォルダー内のファイルも調べる"));

    // The click turns the box over from whatever was loaded, so the save is tested in both
    // directions: from cleared to 1 and from ticked to 0.
    box->click();
    QVERIFY(h.window().close());
    QCOMPARE(ReadSettings(PathBytes(h.window().appPaths().settingsPath)).SubDir, !shown);
}

void ShellTest::settingsTextModeReachesTheRun()
{
    WindowHarness h;
    // The line has both kinds of markup that the format knows: ruby in 《》 and a note in ※［＃…］ that
    // describes a character.
    const QString path = h.writeFile(QStringLiteral("work.txt"), Sjis("山《やま》と※［＃「木＋吶のつくり」、第3水準1-85-54］\r\n"));
    // Plain: the ruby is counted, and no line tells of markup.
    h.dropFiles({path});
    QVERIFY(!h.child<MemoView>("LogWindow")->toPlainText().contains(Text("テキスト形式")));
    // The new mode applies from the next run on, so the same file is dropped a second time; the
    // first report was made in plain mode.
    h.child<QComboBox>("Cb_TextMode")->setCurrentIndex(1);
    h.dropFiles({path});
    const QString report = h.child<MemoView>("LogWindow")->toPlainText();
    QVERIFY2(report.contains(Text("テキスト形式  ： 青空文庫")), qPrintable(report));
    // 《やま》 makes 4 characters: the two kana and the two brackets around them. The spaces are part
    // of the report's fixed layout.
    QVERIFY(report.contains(Text("ルビ除去（文字）                  4")));
    QVERIFY(h.window().close());
    // The mode chosen in the list must also have been saved, not only used for the run.
    QCOMPARE(ReadSettings(PathBytes(h.window().appPaths().settingsPath)).TextMode, 1);
}

void ShellTest::settingsFilterEntries()
{
    WindowHarness h(QString(), false);
    // Key 1 is left out on purpose. The gap does not end the list: entry 2 is still read and moves
    // up to second place. The Japanese text is written in Shift_JIS, the encoding of the settings
    // file.
    h.writeSettings("[Filters]\r\n0=" + Sjis("テキスト (*.txt)|*.txt") + "\r\n2=C (*.c)|*.c\r\n");
    h.show();
    auto* filters = h.child<QComboBox>("Cb_Filter");
    QCOMPARE(Items(filters), QStringList({Text("テキスト (*.txt)|*.txt"), QStringLiteral("C (*.c)|*.c")}));

    QVERIFY(h.window().close());
    const AppSettings s = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    // The saved entries are compared as Shift_JIS bytes. They come back in the order of the list,
    // without an empty one for the missing key.
    QCOMPARE(s.Filters, (std::vector<std::string>{Sjis("テキスト (*.txt)|*.txt").toStdString(), "C (*.c)|*.c"}));
}

void ShellTest::settingsSavedAtClose()
{
    WindowHarness h;
    // Two different numbers, so that a mix-up of Left and Top would be noticed.
    h.window().move(30, 40);
    // Index 7 is size 12; the file must hold the size, not the index.
    h.child<QComboBox>("Cb_FileFontSize")->setCurrentIndex(7);
    h.child<QCheckBox>("Ck_Kana")->setChecked(false);
    h.child<QRadioButton>("Rg_SortJyun1")->click();
    h.child<QComboBox>("Cb_Keisiki")->setCurrentIndex(3);
    h.child<QTableView>("SgList")->setColumnWidth(3, 90);
    // Typing a text does not add it to the list. The click on the button below does, so both steps
    // are needed before the entry can be saved.
    h.child<QComboBox>("Cb_Filter")->setEditText(QStringLiteral("C (*.c)|*.c"));
    h.child<QToolButton>("Sp_Tuika")->click();

    // Leaves by the window's own exit button instead of close(), which must save in the same way.
    h.child<QToolButton>("Sp_Exit")->click();

    QVERIFY(!h.window().isVisible());
    const AppSettings s = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    QCOMPARE(s.Left, 30);
    QCOMPARE(s.Top, 40);
    QCOMPARE(s.FileFontSize, 12);
    QCOMPARE(s.Kana, false);
    // This box was not touched. It shows that saving keeps the other values and does not clear
    // them.
    QCOMPARE(s.Ascii, true);
    QCOMPARE(s.SortJyun, 1);
    QCOMPARE(s.Keisiki, 3);
    QCOMPARE(s.Item[3], 90);
    // The entry that is there from the start and the one added above, in this order.
    QCOMPARE(s.Filters.size(), std::size_t{2});
    QCOMPARE(s.Filters[1], std::string("C (*.c)|*.c"));
    // A save that works must not show any message.
    QVERIFY(h.boxes.shown.isEmpty());
}

void ShellTest::failingSaveRefusesTheClose()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    // Makes an empty regular file. The settings folder is then placed below it, so creating that
    // folder has to fail.
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder below a regular file can be neither created nor written, whoever runs the test.
    WindowHarness h(plain + QStringLiteral("/config"));
    // Taken now because the message is expected to name exactly this path.
    const QString settingsPath = h.window().appPaths().settingsPath;

    // close() returns false because the window refused it. Without that refusal the user's changes
    // would be lost together with the window.
    QVERIFY(!h.window().close());
    QVERIFY(h.window().isVisible());
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].title, Text("かぞえみ"));
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    QCOMPARE(h.boxes.shown[0].text, settingsPath + Text(" に書き込めません."));

    // The box offers a way out, so that a place that cannot be written does not keep the user in
    // the program for good.
    QCOMPARE(h.boxes.shown[0].choice, Text("保存せずに終了"));

    // The next request runs the whole save again.
    QVERIFY(!h.window().close());
    // A second box proves that the save was tried again. The failure is not remembered, so a close
    // can succeed once the cause is gone.
    QCOMPARE(h.boxes.shown.size(), 2);

    // 保存せずに終了 ends the program all the same.
    h.boxes.takeChoice = true;
    // With the offer taken, the window closes although nothing was saved. A third box comes up
    // first: the question is asked again at each attempt.
    QVERIFY(h.window().close());
    QCOMPARE(h.boxes.shown.size(), 3);
    QVERIFY(!h.window().isVisible());
}

// A settings file that cannot be written though it can be read (read-only by hand, or for root
// one of /proc's): the same choice, and the file keeps what it held.
void ShellTest::readOnlySettingsFileOffersToEndWithoutSaving()
{
    WindowHarness h(QString(), false);
    const QString path = h.window().appPaths().settingsPath;
    // Permission bits do not stop root from writing, so a file of the user's own would not do for
    // a test run as root. This one takes no writes from root either.
    QString target = QStringLiteral("/proc/version");
    if (geteuid() != 0) {
        target = h.folder() + QStringLiteral("/readonly.ini");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Opt]\r\nTop=40\r\n");
        file.close();
        // Leaves the owner the right to read and takes away the right to write.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    }
    // link() fails if the name is taken, so a settings file already there is removed first. The
    // result is not checked, as there may have been none.
    QFile::remove(path);
    QVERIFY(QFile::link(target, path));
    // Read before the window is shown, so that any change made from then on is found at the end.
    QFile before(target);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray held = before.readAll();
    before.close();
    h.show();
    // The window came up from the file that was read, but the save fails, so closing is refused as
    // in failingSaveRefusesTheClose.
    QVERIFY(!h.window().close());
    QCOMPARE(h.boxes.shown.size(), 1);
    QVERIFY(h.boxes.shown[0].text.endsWith(Text(" に書き込めません.")));
    QCOMPARE(h.boxes.shown[0].choice, Text("保存せずに終了"));
    h.boxes.takeChoice = true;
    QVERIFY(h.window().close());
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Ending without saving must leave the file byte for byte as it was, neither emptied nor cut
    // short.
    QCOMPARE(after.readAll(), held);
}

void ShellTest::hintInTheStatusLine_data()
{
    // page is the page of the main tab control and sidePage the page of the one inside it; -1
    // stands for a page without side tabs.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("sidePage");
    QTest::addColumn<QString>("before");  // hovered first: a hint that differs from the one sought
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("hint");
    QTest::newRow("report") << 0 << -1 << "Sp_Help" << "LogWindow" << Text("ファイルごとの調査結果を表示します");
    QTest::newRow("file list") << 0 << -1 << "Sp_Help" << "Lb_InFiles" << Text("調査ファイルの一覧を表示します");
    QTest::newRow("box inside its group") << 1 << 0 << "Sp_Help" << "Ck_Ascii"
                                          << Text("どの文字種のデータを表示するか指定します");
    QTest::newRow("radio button of the sort key") << 1 << 0 << "Sp_Help" << "Rg_SortKey1"
                                                  << Text("何を基準に並べ替えるか指定します");
    QTest::newRow("search field") << 1 << 1 << "Sp_Help" << "Ed_Goku" << Text("検索する文字・コードを入力します");
    QTest::newRow("export column box") << 1 << 2 << "Sp_Help" << "Ck_Moji"
                                       << Text("どの項目のデータを出力するか指定します");
    QTest::newRow("layout list") << 1 << 2 << "Sp_Help" << "Cb_Keisiki" << Text("どのような形式で出力するか指定します");
    QTest::newRow("progress log") << 2 << -1 << "Sp_Help" << "KeikaLog" << Text("エラー状況などを表示します");
    // Two controls without a hint. What is hovered first does have one, so the line must go from a
    // text to empty and not merely stay empty.
    QTest::newRow("open button has none") << 0 << -1 << "LogWindow" << "Sp_OpenFile" << QString();
    QTest::newRow("grid has none") << 1 << 0 << "Ck_Kana" << "SgList" << QString();
}

void ShellTest::hintInTheStatusLine()
{
    QFETCH(int, page);
    QFETCH(int, sidePage);
    QFETCH(QString, before);
    QFETCH(QString, widget);
    QFETCH(QString, hint);
    WindowHarness h;
    // Both controls must be on the page in front, as a control on a hidden page gets no mouse
    // movement.
    h.window().showPage(page, sidePage);
    auto* first = h.window().findChild<QWidget*>(before);
    auto* target = h.window().findChild<QWidget*>(widget);
    QVERIFY(first != nullptr && target != nullptr);
    // The first movement sets the line to a known state, whatever the pointer was over before.
    QTest::mouseMove(first, first->rect().center());
    // A text written in between is replaced only because the hint changes.
    h.child<QLabel>("SBar")->setText(QStringLiteral("something else"));
    QTest::mouseMove(target, target->rect().center());
    // The text put in by hand must be gone: replaced by the hint, or cleared when the control has
    // none.
    QCOMPARE(h.child<QLabel>("SBar")->text(), hint);
}

void ShellTest::statusTextStaysUntilTheHintChanges()
{
    WindowHarness h;
    h.window().showPage(1, 0);
    auto* status = h.child<QLabel>("SBar");
    // Without a position, mouseMove goes to the middle of the control.
    QTest::mouseMove(h.child<QWidget>("Ck_Ascii"));
    QCOMPARE(status->text(), Text("どの文字種のデータを表示するか指定します"));

    // Stands for a message that the program writes while the pointer is over the display
    // conditions.
    status->setText(Text("表示条件に該当するデータがありません"));
    QTest::mouseMove(h.child<QWidget>("Ck_Tab"));  // the same hint, from the same group
    // Moving between two boxes of one group gives the same hint, so the line is left alone and the
    // message can still be read.
    QCOMPARE(status->text(), Text("表示条件に該当するデータがありません"));

    // This button belongs to another group with another hint, so now the message gives way.
    QTest::mouseMove(h.child<QWidget>("Rg_SortJyun0"));
    QCOMPARE(status->text(), Text("どういう順番に並べ替えるか指定します"));
    // A control without a hint clears the line instead of leaving the last hint there.
    QTest::mouseMove(h.child<QWidget>("Sp_OpenFile"));
    QCOMPARE(status->text(), QString());
}

void ShellTest::fontSizes()
{
    WindowHarness h;
    auto* grid = h.child<QTableView>("SgList");
    h.child<QComboBox>("Cb_FileFontSize")->setCurrentIndex(7);  // "12"
    // One list sets the size of three views: the report, the progress log and the file list. The
    // grid has a list of its own and stays at 9.
    QCOMPARE(h.child<MemoView>("LogWindow")->font().pointSize(), 12);
    QCOMPARE(h.child<MemoView>("KeikaLog")->font().pointSize(), 12);
    QCOMPARE(h.child<QListView>("Lb_InFiles")->font().pointSize(), 12);
    QCOMPARE(grid->font().pointSize(), 9);

    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    // Set after a file was counted, so the grid already has rows. Index 25 is the last item: 25 +
    // 5 = 30.
    h.child<QComboBox>("Cb_MojiFontSize")->setCurrentIndex(25);  // "30"
    QCOMPARE(grid->font().pointSize(), 30);
    // The two sizes do not affect each other in this direction either.
    QCOMPARE(h.child<MemoView>("LogWindow")->font().pointSize(), 12);
}

void ShellTest::gridRowsGrowWithTheFont()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    auto* grid = h.child<QTableView>("SgList");
    auto* sizes = h.child<QComboBox>("Cb_MojiFontSize");
    // The first and the last row are both measured, so a height set for only part of the rows
    // would be noticed.
    const int lastRow = h.window().resultTable().rowCount() - 1;
    // Goes through the sizes one by one, 5 to 30 points, and measures with the font the grid then
    // has, as its height in pixels depends on the platform.
    for (int item = 0; item < sizes->count(); ++item) {
        sizes->setCurrentIndex(item);
        const QFontMetrics metrics(grid->font());
        const QByteArray what = sizes->currentText().toLatin1();
        const int height = grid->rowHeight(0);
        // 24 pixels at the least; at large sizes the line and a little room above and below it,
        // so that the text is not cut at the top and bottom.
        QVERIFY2(height >= 24, what.constData());
        QVERIFY2(height >= metrics.lineSpacing() + 4, what.constData());
        // Together with the two checks above this fixes the height as the larger of 24 and the
        // line spacing plus 4. A spacing of 16 gives 20, so 24 is used; a spacing of 31 gives 35.
        QVERIFY2(height == 24 || height == metrics.lineSpacing() + 4, what.constData());
        QCOMPARE(grid->rowHeight(lastRow), height);
        // The header has the same height as the rows, so its captions are not cut either.
        QCOMPARE(grid->horizontalHeader()->height(), height);
    }
    // The default size keeps the form's 24 pixels.
    sizes->setCurrentIndex(4);  // " 9"
    QCOMPARE(grid->rowHeight(0), 24);
    QCOMPARE(grid->horizontalHeader()->height(), 24);
    // At 30 points the rows are well above it.
    sizes->setCurrentIndex(25);
    QVERIFY(grid->rowHeight(0) > 24);
}

void ShellTest::restoredPositionIsKeptOnAScreen_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("unchanged");
    // The one position that lies on the screen. It must be kept exactly, so that a window which
    // fits is not shifted at each start.
    QTest::newRow("on the screen: unchanged") << QByteArray("[Opt]\r\nTop=40\r\nLeft=30\r\n") << true;
    QTest::newRow("top INT32_MAX") << QByteArray("[Opt]\r\nTop=2147483647\r\n") << false;
    QTest::newRow("left $7FFFFFFF") << QByteArray("[Opt]\r\nLeft=$7FFFFFFF\r\n") << false;
    // A plain number that is simply off the screen, unlike the two above, which lie at the end of
    // the 32-bit range.
    QTest::newRow("top far below the screen") << QByteArray("[Opt]\r\nTop=50000\r\n") << false;
    QTest::newRow("left INT32_MIN") << QByteArray("[Opt]\r\nLeft=-2147483648\r\n") << false;
    // The rows run on a screen of 800 x 600. A left edge of 1700 is sensible on a wide monitor but
    // is off this one.
    QTest::newRow("on a larger monitor's right part") << QByteArray("[Opt]\r\nTop=300\r\nLeft=1700\r\n") << false;
}

void ShellTest::restoredPositionIsKeptOnAScreen()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, unchanged);
    WindowHarness h(QString(), false);
    h.writeSettings(ini);
    // Read before the window is shown, because closing later writes the corrected position over
    // it. A key that is missing in a row gets its default here, as it does in the window.
    const AppSettings stored = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    h.show();

    const QRect window(h.window().pos(), h.window().size());
    if (unchanged) {
        QCOMPARE(window.topLeft(), QPoint(stored.Left, stored.Top));
    } else {
        // The whole window must lie on the free part of the screen, not just a corner of it, and
        // no exact place is asked for.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(window));
    }
    // What is saved is where the window is.
    QVERIFY(h.window().close());
    const AppSettings saved = ReadSettings(PathBytes(h.window().appPaths().settingsPath));
    // For a corrected window this is the new place, so the next start does not have to move it
    // again.
    QCOMPARE(QPoint(saved.Left, saved.Top), window.topLeft());
}

// The form's size is where a new window starts; a larger window gives its room to the report, the
// file list and the grid, keeps ヘルプ at the right edge, and opens that large the next time.
void ShellTest::resizedWindowGrowsItsViewsAndKeepsItsSize()
{
    // Declared outside the block, so the folder outlives the first window and the second one can
    // read what it saved.
    QTemporaryDir config;
    // The sizes of the four views that are to grow, by name, so that before and after can be
    // compared in one loop.
    const auto sizes = [](WindowHarness& h) {
        return std::map<std::string, QSize>{{"LogWindow", h.child<QWidget>("LogWindow")->size()},
                                            {"Lb_InFiles", h.child<QWidget>("Lb_InFiles")->size()},
                                            {"SgList", h.child<QWidget>("SgList")->size()},
                                            {"KeikaLog", h.child<QWidget>("KeikaLog")->size()}};
    };
    std::map<std::string, QSize> before;
    QString settingsPath;
    {
        WindowHarness h(config.path());
        settingsPath = h.window().appPaths().settingsPath;
        QCOMPARE(h.window().size(), QSize(662, 471));
        // The lower and upper limits must lie on either side of the form's width; a window of
        // fixed size would have both at 662.
        QVERIFY(h.window().minimumSize().width() < 662 && h.window().maximumSize().width() > 662);
        for (int page = 0; page < 4; ++page) {
            h.window().showPage(page);  // a page lays its controls out when it is first shown
        }
        h.window().showPage(0);
        before = sizes(h);
        // 98 pixels wider and 69 higher than the form's 662 x 471.
        h.window().resize(760, 540);
        // The pages are shown again because a hidden page may still have the layout of the old
        // window size.
        for (int page = 0; page < 4; ++page) {
            h.window().showPage(page);
        }
        h.window().showPage(0);
        const auto after = sizes(h);
        for (const auto& [name, size] : before) {
            // The views take up all of the extra height: 540 - 471 = 69 pixels each. For the width
            // it is enough that it grows, as on some pages views stand side by side.
            QVERIFY2(after.at(name).height() == size.height() + 540 - 471, name.c_str());
            QVERIFY2(after.at(name).width() > size.width(), name.c_str());
        }
        // The grid takes the full 98 extra pixels, so the controls beside it keep their width.
        QCOMPARE(h.child<QWidget>("SgList")->width() - before.at("SgList").width(), 760 - 662);
        auto* help = h.child<QToolButton>("Sp_Help");
        // right() is the last pixel inside a rectangle, so 1 is added to get the edge. On the form
        // that edge is at 646 of 662, which leaves 16 pixels, so it must now be at 760 - 16 = 744.
        QCOMPARE(help->geometry().right() + 1, 760 - (662 - 646));
        QVERIFY(h.window().close());
    }
    const AppSettings saved = ReadSettings(PathBytes(settingsPath));
    QCOMPARE(QSize(saved.Width, saved.Height), QSize(760, 540));
    // A second window on the same settings folder, made after the first was destroyed, so its size
    // can only come from the file.
    WindowHarness again(config.path());
    QCOMPARE(again.window().size(), QSize(760, 540));
}

void ShellTest::sideTabCaptionsFit()
{
    WindowHarness h;
    for (const char* name : {"Pc_Page", "PageControl2"}) {
        auto* pages = h.window().findChild<QTabWidget*>(QString::fromLatin1(name));
        QVERIFY(pages != nullptr);
        QTabBar* bar = pages->tabBar();
        int total = 0;
        for (int i = 0; i < bar->count(); ++i) {
            // Asks the style for the room it leaves for the text within a tab. The width of the
            // tab alone would not do, as the style takes its margins off it.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = bar->tabRect(i);
            option.text = bar->tabText(i);
            option.shape = bar->shape();
            const QRect textRect = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
            // "表示条件" was cut at both ends within the form's 64 pixels.
            QVERIFY2(textRect.width() >= needed, qPrintable(bar->tabText(i)));
            // The widths are added up because a tab bar wider than its control would hide tabs
            // behind scroll buttons.
            total += bar->tabRect(i).width();
        }
        // And the tabs still fit their page control.
        QVERIFY2(total <= pages->width(), name);
    }
    // The first side tab keeps its 64 pixels, so the room for its caption has not been won by
    // making the tab wider.
    QCOMPARE(h.window().findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabBar()->tabRect(0).width(), 64);
}

void ShellTest::copyMenu()
{
    WindowHarness h;
    // A file is counted first so that the report has a text to copy.
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    auto* report = h.child<MemoView>("LogWindow");
    auto* menu = h.window().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu != nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // Caption and shortcut are joined by a tab so that one comparison covers both, along with
        // the order and number of the entries.
        texts << action->text() + QLatin1Char('\t') + action->shortcut().toString();
    }
    QCOMPARE(texts, QStringList({Text("すべてコピー (&S)\tCtrl+S"), Text("すべて選択 (&A)\tCtrl+A"),
                                 Text("コピー (&C)\tCtrl+C")}));

    // Sends the signal that a right click on the report would give, so the test does not depend on
    // how the platform delivers that click.
    emit report->customContextMenuRequested(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    // Closed again because an open menu takes the mouse and the keyboard from what follows.
    menu->hide();

    // Emptied so that a text left there by something else cannot pass for the copied report.
    QApplication::clipboard()->clear();
    h.window().findChild<QAction*>(QStringLiteral("PM_AllCopy"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), report->toPlainText());
    // Copying everything also leaves everything selected.
    QCOMPARE(report->selectedText().size(), report->toPlainText().size());

    // The first call places the cursor; the second, with true, moves it on and selects what lies
    // between: the first five characters of the first line.
    report->setCursorPosition(MemoPosition{0, 0});
    report->setCursorPosition(MemoPosition{0, 5}, true);
    h.window().findChild<QAction*>(QStringLiteral("PM_Copy"))->trigger();
    // The report starts with a line of asterisks, and exactly the five selected ones are copied,
    // not the whole line.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("*****"));

    h.window().findChild<QAction*>(QStringLiteral("PM_SelectAll"))->trigger();
    QCOMPARE(report->selectedText().size(), report->toPlainText().size());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("*****"));  // selecting copies nothing
}

void ShellTest::copyShortcuts()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    h.window().showPage(0);
    h.window().activateWindow();
    // Shortcuts work only in the active window, and activating it is done by the window system, so
    // the test has to wait.
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
    auto* report = h.child<MemoView>("LogWindow");
    report->setFocus();
    QApplication::clipboard()->clear();
    // Ctrl+S copies the whole report here. The key goes through the keyboard path, whereas
    // copyMenu triggers the actions directly.
    QTest::keyClick(report, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), report->toPlainText());
}

void ShellTest::addFilterEntry_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("after");
    const QString text = Text("テキスト (*.txt)|*.txt");
    // Five entries are the most the list holds, so this one is full.
    const QStringList five{QStringLiteral("1|*.1"), QStringLiteral("2|*.2"), QStringLiteral("3|*.3"),
                           QStringLiteral("4|*.4"), QStringLiteral("5|*.5")};
    QTest::newRow("new entry appended") << QStringList{text} << QStringLiteral("C|*.c")
                                        << QStringList{text, QStringLiteral("C|*.c")};
    // The entry counts as a duplicate when only the case of its letters differs, and the older
    // spelling stays in the list.
    QTest::newRow("same but for letter case") << QStringList{text} << Text("テキスト (*.TXT)|*.TXT")
                                              << QStringList{text};
    // The button does nothing for an empty text, so no blank entry can get into the list.
    QTest::newRow("empty text") << QStringList{text} << QString() << QStringList{text};
    // The oldest entry stands at the top and makes room: entries 2 to 5 stay in their order and 6
    // goes to the end.
    QTest::newRow("sixth entry drops the first")
        << five << QStringLiteral("6|*.6") << (five.mid(1) << QStringLiteral("6|*.6"));
}

void ShellTest::addFilterEntry()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(QStringList, after);
    WindowHarness h;
    auto* filters = h.child<QComboBox>("Cb_Filter");
    // Takes away the entry that the window starts with, so that the list holds just what the row
    // gives.
    filters->clear();
    filters->addItems(entries);
    filters->setEditText(text);
    h.child<QToolButton>("Sp_Tuika")->click();
    QCOMPARE(Items(filters), after);
    QCOMPARE(filters->currentText(), text);  // the edit field keeps the text
}

void ShellTest::helpWindow()
{
    // Declared outside the block because it is read after the window is gone. A QPointer turns
    // null when its object is deleted, where a plain pointer would dangle.
    QPointer<HelpWindow> help;
    {
        WindowHarness h;
        // The page is put into the folder of the harness, where the program looks for it, before
        // the button is pressed.
        h.writeFile(QStringLiteral("kazoemi.html"), QByteArray("<html><body><h1>help page</h1></body></html>"));
        h.child<QToolButton>("Sp_Help")->click();
        // The help window is not a child the harness can look up by name, so it is searched for by
        // type among the top-level windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<HelpWindow*>(widget)) {
                help = window;
            }
        }
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->toPlainText().contains(QStringLiteral("help page")));
        QVERIFY(h.boxes.shown.isEmpty());
    }
    // Destroying the main window closes the help window.
    QVERIFY(!help);
}

void ShellTest::f1OpensTheHelpAtTheFocusedArea_data()
{
    QTest::addColumn<QByteArray>("focus");  // object name; empty: nothing of the window has it
    QTest::addColumn<int>("page");          // of Pc_Page, and below it of PageControl2
    QTest::addColumn<int>("sidePage");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("the report") << QByteArray("LogWindow") << 0 << -1 << QStringLiteral("fileinfo");
    QTest::newRow("the input-file list") << QByteArray("Lb_InFiles") << 0 << -1 << QStringLiteral("fileinfo");
    QTest::newRow("the grid") << QByteArray("SgList") << 1 << 0 << QStringLiteral("table");
    QTest::newRow("a display condition") << QByteArray("Ck_Kana") << 1 << 0 << QStringLiteral("display");
    QTest::newRow("the search field") << QByteArray("Ed_Goku") << 1 << 1 << QStringLiteral("search");
    QTest::newRow("the export format") << QByteArray("Cb_Keisiki") << 1 << 2 << QStringLiteral("export");
    QTest::newRow("the progress log") << QByteArray("KeikaLog") << 2 << -1 << QStringLiteral("log");
    QTest::newRow("the filter entries") << QByteArray("Cb_Filter") << 3 << -1 << QStringLiteral("settings");
    // Nothing has the focus here, so the section has to be chosen from the page in front, here the
    // progress log.
    QTest::newRow("no focus: the page in front") << QByteArray() << 2 << -1 << QStringLiteral("log");
    QTest::newRow("the 比較 page") << QByteArray("Sg_Hikaku") << 4 << -1 << QStringLiteral("compare");
    // This control belongs to a window of its own; page and sidePage still tell which page of the
    // main window is in front.
    QTest::newRow("the chart window") << QByteArray("Sp_TopN") << 1 << 0 << QStringLiteral("chart");
    QTest::newRow("an occurrence window") << QByteArray("Lb_Occurrences") << 1 << 0 << QStringLiteral("where");
}

// F1 opens the program's help page at the section about the area with the keyboard focus, in the
// main window or in one of the windows it opens; every section named exists on the page.
void ShellTest::f1OpensTheHelpAtTheFocusedArea()
{
    QFETCH(QByteArray, focus);
    QFETCH(int, page);
    QFETCH(int, sidePage);
    QFETCH(QString, anchor);
    WindowHarness h;
    // The path is built in and leads to the program's real help page. Reading it catches a section
    // that was renamed on the page but not in the program.
    QFile page0(QStringLiteral(KAZOEMI_HELP_PAGE));
    QVERIFY(page0.open(QIODevice::ReadOnly));
    const QByteArray html = page0.readAll();
    QVERIFY2(html.contains("id=\"" + anchor.toLatin1() + "\""), qPrintable(anchor));
    // A counted file is needed for the rows that open the chart and the occurrence window.
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    h.window().showPage(page, sidePage);
    QWidget* target = nullptr;
    if (focus == "Sp_TopN") {
        // The chart window is opened by its button first, as the control to be focused belongs to
        // it.
        h.child<QPushButton>("Bt_Graph")->click();
        target = h.window().chartWindow()->findChild<QWidget*>(QString::fromLatin1(focus));
    } else if (focus == "Lb_Occurrences") {
        // Opens the occurrences for the first row of the grid; true means that a window was
        // opened.
        QVERIFY(h.window().whereWindows().ShowOccurrences(0));
        target = h.window().whereWindows().lastWindow()->findChild<QWidget*>(QString::fromLatin1(focus));
    } else if (!focus.isEmpty()) {
        target = h.window().findChild<QWidget*>(QString::fromLatin1(focus));
    }
    // F1 must reach the window that the control belongs to, which for the chart and the
    // occurrences is not the main window.
    QWidget* active = target != nullptr ? target->window() : &h.window();
    // The same page is put where the program looks for it. This happens before the key is pressed,
    // or F1 would lead to an error box.
    h.writeFile(QStringLiteral("kazoemi.html"), html);
    active->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(active));
    if (target != nullptr) {
        target->setFocus();
        // Fails if the control cannot take the focus, for instance because its page is not in
        // front. Without this wait the key could go to some other control.
        QTRY_COMPARE(QApplication::focusWidget(), target);
    } else {
        // Puts the focus on the window itself, so that no control of a page decides the section.
        h.window().setFocus();
    }
    // The key is sent where a real one would go: to the control with the focus, or to the window
    // if there is none.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : active, Qt::Key_F1);
    HelpWindow* help = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden help windows are passed over, so the one found is the one this key press has
        // brought up.
        if (auto* window = qobject_cast<HelpWindow*>(widget); window != nullptr && window->isVisible()) {
            help = window;
        }
    }
    QVERIFY(help != nullptr);
    // The fragment is the part of the address behind #. It shows that the window was told the
    // section and did not just open the page at its top.
    QCOMPARE(help->source().fragment(), anchor);
    QCOMPARE(help->source().toLocalFile(), h.folder() + QStringLiteral("/kazoemi.html"));
    QVERIFY(h.boxes.shown.isEmpty());
}

namespace {

// A text only of ASCII with a word that is no name kept as it is (formats, encodings, column
// codes, the dictionary's name) is English a Japanese user was left to read.
bool EnglishOnly(const QString& text)
{
    // Words that may stand alone in ASCII. A name of several parts needs each part listed:
    // Shift_JIS is matched as Shift and JIS, and UTF-16LE as UTF and LE.
    static const QSet<QString> kNames{
        QStringLiteral("Ascii"), QStringLiteral("Unicode"), QStringLiteral("JIS"),   QStringLiteral("No"),
        QStringLiteral("PNG"),   QStringLiteral("SVG"),     QStringLiteral("JSON"),  QStringLiteral("CSV"), QStringLiteral("HTML"),
        QStringLiteral("UTF"),   QStringLiteral("Shift"),   QStringLiteral("BOM"),   QStringLiteral("EUC"),
        QStringLiteral("JP"),    QStringLiteral("ISO"),     QStringLiteral("KANJIDIC"), QStringLiteral("TAB"),
        QStringLiteral("SPC"),   QStringLiteral("WSP"),     QStringLiteral("LE"),    QStringLiteral("BE"),
        QStringLiteral("txt"),   QStringLiteral("kzs"),     QStringLiteral("U"),     QStringLiteral("S"),
        QStringLiteral("FF"),    QStringLiteral("DIFF"),  // %DIFF, the keyness measure's own name
    };
    // One character outside ASCII is enough to count the text as Japanese, so an English word
    // within a Japanese sentence is not reported.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    // A word has at least two letters in a row. Digits, signs and single letters such as the
    // column codes are passed over.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto match = word.globalMatch(text); match.hasNext();) {
        if (!kNames.contains(match.next().captured())) {
            return true;
        }
    }
    // Reached by an empty text too, so a control without a caption or tooltip is not reported.
    return false;
}

// Every text the windows of the program show now: captions, tooltips, titles, list items and
// headers, each with the object that shows it.
QStringList EnglishTextsShown()
{
    QStringList english;
    // Adds the object's name, so that the failure message tells which control to look for.
    const auto check = [&english](const QObject* owner, const QString& text) {
        if (EnglishOnly(text)) {
            english << owner->objectName() + QStringLiteral(": ") + text;
        }
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Only what the user can see counts. The pages are therefore brought to the front one
        // after the other by the test, with a call of this function for each.
        if (!top->isVisible()) {
            continue;
        }
        check(top, top->windowTitle());
        // findChildren returns what lies below the window at any depth but not the window itself,
        // so it is added by hand.
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets << top;
        for (QWidget* widget : widgets) {
            // L_Copy is the copyright line, kept in the words it is registered in.
            if (widget->objectName() == QLatin1String("L_Copy")) {
                continue;
            }
            check(widget, widget->toolTip());
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                check(widget, label->text());
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                // The & that marks a mnemonic is taken out first. It may stand within a word, and
                // the two halves would then be judged on their own.
                check(widget, button->text().remove(QLatin1Char('&')));
            } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
                check(widget, group->title());
            } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    check(widget, tabs->tabText(i));
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                for (int i = 0; i < combo->count(); ++i) {
                    check(widget, combo->itemText(i));
                }
            } else if (auto* header = qobject_cast<QHeaderView*>(widget); header != nullptr && header->model() != nullptr) {
                // A header has no text of its own; its captions come from the model, so they are
                // asked for section by section.
                for (int i = 0; i < header->count(); ++i) {
                    check(widget, header->model()->headerData(i, header->orientation()).toString());
                }
            }
        }
        // Actions are not widgets and so are missing from the list above. They give the menu
        // entries their texts.
        for (QAction* action : top->findChildren<QAction*>()) {
            check(action, action->text().remove(QLatin1Char('&')));
            check(action, action->toolTip().remove(QLatin1Char('&')));
        }
    }
    return english;
}

}  // namespace

// The window's main ways through, in Japanese: every caption, tooltip, title and menu item of the
// windows then open, the status line, and every box that came up on the way (a drop without
// names, a file that does not exist, a survey saved into a missing folder, an export there).
void ShellTest::everyTextShownIsJapanese()
{
    WindowHarness h;
    // The first look is taken before anything has happened, so it covers the captions as the
    // program starts.
    QStringList english = EnglishTextsShown();
    // An address on the web names no file on this computer, so the drop has nothing to read and
    // brings up the first box.
    h.sendDrop({QUrl(QStringLiteral("https://example.com/a.txt"))});
    QTRY_COMPARE(h.boxes.shown.size(), 1);
    // One file that can be read and one that is missing: the first fills the report and the grid,
    // the second brings in a reason from the system. No box comes up for this.
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA), h.folder() + QStringLiteral("/missing.txt")});
    english << EnglishTextsShown();
    const QString missingFolder = h.folder() + QStringLiteral("/no folder/");
    // The answers of the file dialogs are set before the buttons are pressed. Both lead into a
    // folder that does not exist, so both saves fail and show a box.
    h.dialogs.saveSurveyAnswer = missingFolder + QStringLiteral("s.kzs");
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    h.dialogs.saveAnswer = missingFolder + QStringLiteral("out.txt");
    h.child<QPushButton>("Bt_Syuturyoku")->click();
    // One box each for the drop, the survey and the export. The count makes sure that all three
    // came up and that their texts are really examined below.
    QCOMPARE(h.boxes.shown.size(), 3);
    for (int page = 0; page < 4; ++page) {
        h.window().showPage(page);
        english << EnglishTextsShown();
    }
    // The chart, the help and an occurrence window are opened last, and their texts are then
    // gathered along with those of the main window.
    h.openSecondaryWindows();
    english << EnglishTextsShown();
    for (const auto& box : h.boxes.shown) {
        // Judged line by line: a Japanese line must not hide an English one in the same box.
        for (const QString& line : box.text.split(QLatin1Char('\n'))) {
            // The names of files stand as they are; what is said about them may not be English.
            if (!line.startsWith(h.folder()) || line.contains(QLatin1String(": "))) {
                // In a line such as "/tmp/x/s.kzs: reason" only the part behind the first colon
                // and space is judged, as the path itself is ASCII and would be taken for English.
                const QString said = line.startsWith(h.folder()) ? line.mid(line.indexOf(QLatin1String(": ")) + 2) : line;
                if (EnglishOnly(said)) {
                    english << QStringLiteral("box: ") + line;
                }
            }
        }
        // The drop error box keeps the caption it has always had.
        if (EnglishOnly(box.title) && box.title != QLatin1String("Drop Error")) {
            english << QStringLiteral("box title: ") + box.title;
        }
    }
    // The same controls are looked at several times on the way, so each finding is listed once.
    english.removeDuplicates();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
    // The reason a file could not be opened, on the status line, is said in Japanese.
    QVERIFY2(h.child<QLabel>("SBar")->text().isEmpty() || !EnglishOnly(h.child<QLabel>("SBar")->text()),
             qPrintable(h.child<QLabel>("SBar")->text()));
}

void ShellTest::systemReasonsInJapanese_data()
{
    QTest::addColumn<QByteArray>("reason");  // CP932, as the core gives it
    QTest::addColumn<QString>("shown");
    // The reason is taken from SystemErrorText and not typed in, so the row follows the wording of
    // the system the test runs on.
    QTest::newRow("a full disk") << QByteArray(SystemErrorText(ENOSPC).c_str())
                                 << Text("ディスクの空き容量が足りません");
    // The name in front of the colon must be kept as it is, and only the reason behind it is
    // translated.
    QTest::newRow("after a name") << QByteArray("/tmp/x: ") + QByteArray(SystemErrorText(ENOENT).c_str())
                                  << Text("/tmp/x: ファイルまたはフォルダーがありません");
    // An unknown reason is not dropped: it stays readable behind the lead, so it can still be
    // looked up or passed on.
    QTest::newRow("one the window does not know") << QByteArray("Unknown error")
                                                  << Text("システムのエラー：Unknown error");
    // A reason that is already in Japanese gets no lead.
    QTest::newRow("Japanese already") << Sjis("通常のファイルではありません") << Text("通常のファイルではありません");
    // No reason gives no text, not a lead with nothing behind it.
    QTest::newRow("nothing") << QByteArray() << QString();
}

// A reason from the system reaches the user in Japanese: the common ones translated, any other
// behind a Japanese lead.
void ShellTest::systemReasonsInJapanese()
{
    QFETCH(QByteArray, reason);
    QFETCH(QString, shown);
    // The result is still in the encoding of the core, so it is converted before it is compared.
    QCOMPARE(ToQString(JapaneseReason(reason.toStdString())), shown);
}

void ShellTest::fitInside_data()
{
    QTest::addColumn<QRect>("frame");
    // The size a window cannot go below. QSize() is an invalid size and stands for no such limit.
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QRect>("fitted");
    // A free area of 640 x 400 that does not start at the origin (a panel above, a second screen).
    QTest::newRow("inside: unchanged") << QRect(110, 60, 300, 200) << QSize() << QRect(110, 60, 300, 200);
    // The area ends at 100 + 640 = 740 and 30 + 400 = 430. A frame of 300 x 200 therefore goes to
    // 740 - 300 = 440 and 430 - 200 = 230, keeping its size.
    QTest::newRow("over the right and bottom edges: moved in")
        << QRect(600, 380, 300, 200) << QSize() << QRect(440, 230, 300, 200);
    // Each direction is handled on its own: -50 becomes 100 and 0 becomes 30, the corner of the
    // area.
    QTest::newRow("above and left: moved in") << QRect(-50, 0, 300, 200) << QSize() << QRect(100, 30, 300, 200);
    // 876 x 688 becomes 640 x 400, the whole area, and then only the corner at 100, 30 is left for
    // it.
    QTest::newRow("larger than the area: shrunk to it")
        << QRect(200, 100, 876, 688) << QSize() << QRect(100, 30, 640, 400);
    // The frame shrinks to 700 x 450 and no further, although the area is 640 x 400. It hangs over
    // on the right and at the bottom, so that the title bar stays within reach.
    QTest::newRow("least larger than the area: the corner stays on it")
        << QRect(500, 300, 900, 700) << QSize(700, 450) << QRect(100, 30, 700, 450);
}

// A frame is made to fit a free area: moved onto it, shrunk to it, never below its least size.
void ShellTest::fitInside()
{
    QFETCH(QRect, frame);
    QFETCH(QSize, least);
    QFETCH(QRect, fitted);
    // The area is the same for all rows; the figures in the data are worked out for it.
    QCOMPARE(FitInside(frame, QRect(100, 30, 640, 400), least), fitted);
}

void ShellTest::secondaryWindowsOpenOnTheScreen_data()
{
    // The second row puts the main window at 500, 300 with a size of 300 x 300, so it ends exactly
    // at the corner of a screen of 800 x 600.
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("main window at the top left") << QByteArray();
    // A window opened beside the main one would run off the right and the bottom.
    QTest::newRow("main window near the bottom right")
        << QByteArray("[Opt]\r\nTop=300\r\nLeft=500\r\nWidth=300\r\nHeight=300\r\n");
}

// The chart, help and occurrence windows are larger than the offscreen screen (800 x 600): each
// opens shrunk to the free area of the main window's screen, with room for its frame, whatever
// the main window's corner. A window moved by the user and shown again stays where it was put.
void ShellTest::secondaryWindowsOpenOnTheScreen()
{
    QFETCH(QByteArray, ini);
    WindowHarness h(QString(), false);
    if (!ini.isEmpty()) {
        h.writeSettings(ini);
    }
    h.show();
    const QRect screen = h.window().screen()->availableGeometry();
    const std::vector<QWidget*> windows = h.openSecondaryWindows();
    // In the order in which openSecondaryWindows returns the windows; they serve the failure
    // messages only.
    const char* names[] = {"chart", "help", "occurrences"};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QWidget* window = windows[i];
        QVERIFY2(window != nullptr, names[i]);
        QVERIFY2(window->isVisible(), names[i]);
        // 16 pixels in width and 48 in height are allowed for the frame and title bar, which
        // size() leaves out.
        const QRect framed(window->pos(), window->size() + QSize(16, 48));
        // The message gives place and size, as the bare result of contains() would not tell which
        // edge was crossed.
        QVERIFY2(screen.contains(framed), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(QLatin1String(names[i]))
                                                         .arg(framed.x()).arg(framed.y())
                                                         .arg(framed.width()).arg(framed.height())));
        // Shrinking must leave a usable window: not below its own least width, and not below 200
        // pixels in height.
        QVERIFY2(window->width() >= window->minimumWidth() && window->height() >= 200, names[i]);
    }
    QWidget* chart = windows[0];
    chart->resize(300, 250);
    chart->move(screen.topLeft() + QPoint(5, 7));
    // The layout may not allow 300 x 250, so the size the chart really got is read back and used
    // for the comparison.
    const QSize put = chart->size();  // as small as the chart's layout allows
    // Presses the button for a window that is already open. It must be brought up as the user left
    // it, not fitted to the screen again.
    h.child<QPushButton>("Bt_Graph")->click();
    QCOMPARE(chart->pos(), screen.topLeft() + QPoint(5, 7));
    QCOMPARE(chart->size(), put);
}

void ShellTest::missingHelpFile()
{
    WindowHarness h;
    // Unlike in helpWindow, no page was written into the folder of the harness before the button
    // is pressed.
    h.child<QToolButton>("Sp_Help")->click();
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    // The message names the page it looked for, so the user can tell which file is missing.
    QVERIFY(h.boxes.shown[0].text.contains(QStringLiteral("kazoemi.html")));
}

void ShellTest::accelerators()
{
    WindowHarness h;
    h.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
    // A mnemonic clicks its button with a short animation, so the click comes a moment later.
    QTest::keyClick(&h.window(), Qt::Key_O, Qt::AltModifier);
    // Alt+O must ask for a file once. The harness answers in place of a real dialog and counts the
    // calls.
    QTRY_COMPARE(h.dialogs.openCalls, 1);
    // Alt+X comes last because it closes the window, after which no key would reach it.
    QTest::keyClick(&h.window(), Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(!h.window().isVisible());
}

void ShellTest::replaceExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension: added") << "/opt/kazoemi/kazoemi" << "/opt/kazoemi/kazoemi.ini";
    QTest::newRow("extension replaced") << "/opt/kazoemi.exe" << "/opt/kazoemi.ini";
    // The name is cut at its last dot, so k.v1.bin becomes k.v1 with the new ending, not k.
    QTest::newRow("only the last extension") << "/opt/k.v1.bin" << "/opt/k.v1.ini";
    // A dot before the last slash belongs to a folder. Cutting there would give /opt/v1.ini, a
    // file in another folder.
    QTest::newRow("a dot in a folder name") << "/opt/v1.1/kazoemi" << "/opt/v1.1/kazoemi.ini";
}

void ShellTest::replaceExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceExtension(path, QStringLiteral(".ini")), expected);
}

namespace {

// Points $XDG_CONFIG_HOME at `base`/xdg and $XDG_STATE_HOME at `base`/state for the life of the
// object, so that nothing is written to the user's own folders.
class XdgHomes {
public:
    // The old values are read in the initializer list, before the body sets the new ones. An
    // object must be made before the paths are computed, since they depend on these variables.
    explicit XdgHomes(const QString& base)
        : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldState(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/xdg")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(base + QStringLiteral("/state")));
    }
    // Restores the values also when a failed check leaves the test early. A variable that was not
    // set comes back empty, which the XDG rules treat like unset.
    ~XdgHomes()
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("XDG_STATE_HOME", m_oldState);
    }
    // Not copyable, as a copy would restore the variables a second time, at a moment that no
    // longer fits.
    XdgHomes(const XdgHomes&) = delete;
    XdgHomes& operator=(const XdgHomes&) = delete;

private:
    QByteArray m_oldConfig;
    QByteArray m_oldState;
};

}  // namespace

void ShellTest::unwritableProgramFolderUsesTheConfigFolder()
{
    QTemporaryDir dir;
    // A regular file used as if it were the program's folder. Nothing can be created below it, not
    // even by root, so the result does not depend on who runs the test.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const XdgHomes homes(dir.path());

    // A program whose folder cannot hold files.
    const AppPaths paths = ComputeAppPaths(plain + QStringLiteral("/kazoemi"), QString());

    // The two files go to different places: the settings to the config folder, the log to the
    // state folder.
    QCOMPARE(paths.settingsPath, dir.filePath(QStringLiteral("xdg/kazoemi/kazoemi.ini")));
    QCOMPARE(paths.logPath, dir.filePath(QStringLiteral("state/kazoemi/kazoemi.log")));
    // The folders did not exist before. The call must have created them, so that the first save
    // and the first log line find their place.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("xdg/kazoemi"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("state/kazoemi"))).isDir());

    // A writable program folder keeps both files next to the program.
    const AppPaths beside = ComputeAppPaths(dir.filePath(QStringLiteral("kazoemi")), QString());
    // The program file itself does not exist here; only its path and its folder count.
    QCOMPARE(beside.settingsPath, dir.filePath(QStringLiteral("kazoemi.ini")));
    QCOMPARE(beside.logPath, dir.filePath(QStringLiteral("kazoemi.log")));
}

// Where a program keeps its settings and log, by the place of the program file and whether its
// folder can take new files: an installed one (an install folder, even writable as for root or
// for the user, or a folder it cannot write) in the XDG folders, a portable copy beside itself.
void ShellTest::settingsAndLogPlace_data()
{
    // Whether the folder can be written is given and not tried out, so the rows can name places
    // that do not exist on the computer running the test.
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("installed");
    // The place decides before the right to write: root could write here, yet the files belong in
    // the XDG folders.
    QTest::newRow("/usr/bin, run as root") << "/usr/bin/kazoemi" << true << true;
    QTest::newRow("/usr/bin, a user") << "/usr/bin/kazoemi" << false << true;
    QTest::newRow("/usr/local/bin, run as root") << "/usr/local/bin/kazoemi" << true << true;
    QTest::newRow("/opt, run as its owner") << "/opt/kazoemi/bin/kazoemi" << true << true;
    QTest::newRow("/bin, merged /usr") << "/bin/kazoemi" << true << true;
    QTest::newRow("/usr itself") << "/usr/kazoemi" << true << true;
    // The path is resolved before it is judged: /usr/bin/../../home/u/k is /home/u/k, which does
    // not lie under /usr.
    QTest::newRow("a path through /usr that leads out") << "/usr/bin/../../home/u/k/kazoemi" << true << false;
    QTest::newRow("portable copy in a home folder") << "/home/u/kazoemi/kazoemi" << true << false;
    // By the rule of ReplaceExtension the .1 is the extension, so the settings file of this copy
    // ends in kazoemi-1.ini.
    QTest::newRow("portable copy, renamed") << "/home/u/tools/kazoemi-1.1" << true << false;
    // A folder must match as a whole. /usrdata begins with the same letters as /usr but is another
    // folder.
    QTest::newRow("a folder named like /usr") << "/usrdata/kazoemi" << true << false;
    QTest::newRow("a folder named like /opt") << "/optional/kazoemi" << true << false;
    // Not an install folder, but it takes no new files either, so the XDG folders are used all the
    // same.
    QTest::newRow("a copy on a read-only medium") << "/media/u/cd/kazoemi" << false << true;
    // The home folder differs between users, so these two rows are built from the real one.
    const QString home = QDir::homePath();
    QTest::newRow("the user's own prefix") << home + QStringLiteral("/.local/bin/kazoemi") << true << true;
    QTest::newRow("a folder named like it") << home + QStringLiteral("/.localcopy/kazoemi") << true << false;
}

void ShellTest::settingsAndLogPlace()
{
    QFETCH(QString, program);
    QFETCH(bool, writable);
    QFETCH(bool, installed);
    QTemporaryDir dir;
    const XdgHomes homes(dir.path());

    // ComputeAppPaths looks at the folder itself, while this function is told whether it can be
    // written; that makes these rows possible.
    const AppPaths paths = ChooseAppPaths(program, QString(), writable);

    // The files are named after the program file, so a renamed copy gets files of its own name.
    // The folder under XDG is kazoemi in any case.
    const QString name = QFileInfo(ReplaceExtension(program, QString())).fileName();
    if (installed) {
        QCOMPARE(paths.settingsPath, dir.filePath(QStringLiteral("xdg/kazoemi/") + name + QStringLiteral(".ini")));
        QCOMPARE(paths.logPath, dir.filePath(QStringLiteral("state/kazoemi/") + name + QStringLiteral(".log")));
    } else {
        QCOMPARE(paths.settingsPath, ReplaceExtension(program, QStringLiteral(".ini")));
        QCOMPARE(paths.logPath, ReplaceExtension(program, QStringLiteral(".log")));
        // A portable copy must leave no trace in the user's folders, not even an empty one.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("xdg"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("state"))));
    }
}

// The build tree has the help page beside the program; an installed program has it in
// <prefix>/share/doc/kazoemi/; a page beside the program wins.
void ShellTest::helpPageBesideTheProgramOrInstalled()
{
    QTemporaryDir dir;
    // Both folders are there from the start; what changes between the checks is only which of the
    // two pages exists.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("usr/bin")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("usr/share/doc/kazoemi")));
    const QString program = dir.filePath(QStringLiteral("usr/bin/kazoemi"));
    const QString beside = dir.filePath(QStringLiteral("usr/bin/kazoemi.html"));
    const QString installed = dir.filePath(QStringLiteral("usr/share/doc/kazoemi/kazoemi.html"));

    QCOMPARE(DefaultHelpPath(program), beside);  // neither: the message names this one
    QFile page(installed);
    // An empty file will do, as the choice depends on whether the page exists and not on what it
    // holds.
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // From usr/bin the way leads up to the prefix, usr, and from there down to share/doc/kazoemi.
    QCOMPARE(DefaultHelpPath(program), installed);
    QFile copy(beside);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    // Both pages exist now. The order of the three checks matters, since each one adds a file to
    // what the one before left.
    QCOMPARE(DefaultHelpPath(program), beside);
}

namespace {

// Makes a file that can be read but not written. It returns false if any step fails, so the caller
// can stop before testing with a file of the wrong kind.
bool WriteReadOnly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    // Closed before the rights are taken away, so that the bytes are written out while the file
    // still accepts them.
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace

void ShellTest::readOnlyFilesStayNextToTheProgram_data()
{
    // The names of the files that are made read-only before the paths are computed; the others do
    // not exist then.
    QTest::addColumn<QStringList>("readOnly");
    QTest::newRow("read-only settings") << QStringList{QStringLiteral("kazoemi.ini")};
    QTest::newRow("read-only log") << QStringList{QStringLiteral("kazoemi.log")};
    QTest::newRow("both read-only") << QStringList{QStringLiteral("kazoemi.ini"), QStringLiteral("kazoemi.log")};
}

void ShellTest::readOnlyFilesStayNextToTheProgram()
{
    QFETCH(QStringList, readOnly);
    QTemporaryDir dir;
    const XdgHomes homes(dir.path());
    for (const QString& name : readOnly) {
        // The log gets the same bytes as the settings, as its content does not matter here.
        QVERIFY(WriteReadOnly(dir.filePath(name), QByteArray("[Opt]\r\nTop=77\r\n")));
    }

    // The folder can take new files, so the user's settings are read from next to the program
    // and a save that cannot replace them says so.
    const AppPaths paths = ComputeAppPaths(dir.filePath(QStringLiteral("kazoemi")), QString());

    QCOMPARE(paths.settingsPath, dir.filePath(QStringLiteral("kazoemi.ini")));
    QCOMPARE(paths.logPath, dir.filePath(QStringLiteral("kazoemi.log")));
    // A read-only file must not send the program to the XDG folders: the settings would then be in
    // two places, and the ones beside the program would be out of use.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("xdg/kazoemi"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("state/kazoemi"))));
}

void ShellTest::settingsBesideAnUnwritableProgramAreStillRead()
{
    QTemporaryDir dir;
    const XdgHomes homes(dir.path());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    const QByteArray installed("[Opt]\r\nTop=77\r\n");
    // Read-only on purpose, to see below that the copy does not take over this property.
    QVERIFY(WriteReadOnly(dir.filePath(QStringLiteral("bin/kazoemi.ini")), installed));
    const QString program = dir.filePath(QStringLiteral("bin/kazoemi"));

    // The folder could in fact be written. false is passed so that the case can be tested whoever
    // runs it.
    const AppPaths paths = ChooseAppPaths(program, QString(), false);

    // The settings found next to the program are the first copy in the config folder, one the
    // saves can replace.
    QCOMPARE(paths.settingsPath, dir.filePath(QStringLiteral("xdg/kazoemi/kazoemi.ini")));
    QCOMPARE(paths.logPath, dir.filePath(QStringLiteral("state/kazoemi/kazoemi.log")));
    QFile copy(paths.settingsPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The file was copied as it is, line ends included, and not read and written anew.
    QCOMPARE(copy.readAll(), installed);
    copy.close();
    // A plain copy would carry over the read-only rights of its source, and the first save would
    // then fail.
    QVERIFY(copy.permissions() & QFileDevice::WriteOwner);
    QCOMPARE(ReadSettings(PathBytes(paths.settingsPath)).Top, 77);

    // Once the config folder has settings of its own, they are the ones kept.
    QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Stands for a later save by the user, with a value that differs from the 77 beside the
    // program.
    copy.write("[Opt]\r\nTop=5\r\n");
    copy.close();
    QCOMPARE(ChooseAppPaths(program, QString(), false).settingsPath, paths.settingsPath);
    // 5 and not 77: the second call found settings in the config folder and did not copy over
    // them. Otherwise the user's changes would be lost at each start.
    QCOMPARE(ReadSettings(PathBytes(paths.settingsPath)).Top, 5);
}

void ShellTest::messageBoxBelongsToTheMainWindow_data()
{
    QTest::addColumn<bool>("ownerActive");
    QTest::newRow("window active") << true;
    // After a drop from a file manager, or with a dialog just closed, another window is active.
    QTest::newRow("another window active") << false;
}

void ShellTest::messageBoxBelongsToTheMainWindow()
{
    QFETCH(bool, ownerActive);
    QWidget owner;
    owner.setWindowTitle(Text("ことば勘定帳　かぞえみ"));
    owner.setGeometry(300, 200, 662, 471);
    // A plain child, to be handed over in place of the window itself.
    auto* inside = new QWidget(&owner);
    owner.show();
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    other.show();
    (ownerActive ? owner : other).activateWindow();
    // Waits until the right window is active. Without this, both rows could run in the same state
    // and the second would test nothing of its own.
    QTRY_COMPARE(QApplication::activeWindow(), ownerActive ? &owner : &other);

    QString title;
    QWidget* parent = nullptr;
    QPoint centre;
    // show() does not return until the box is answered, so the answer has to be planned before the
    // call. The timer fires inside the event loop of the box, looks at it and presses OK.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        title = box->windowTitle();
        parent = box->parentWidget();
        // Everything is read before the click, as the box is gone once show() has returned.
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBoxes boxes(inside);  // any widget of the window names the window
    // Ok is the answer to the button pressed by the timer, so the call has come back through the
    // real box.
    QCOMPARE(boxes.show(Text("検索語が不正です"), Text("検索エラー"), mkError), MsgAnswer::Ok);

    QCOMPARE(title, Text("検索エラー"));
    // The parent is the window around the child handed over, also in the row where another window
    // is active.
    QCOMPARE(parent, &owner);
    // Over the window, not in the middle of the screen.
    QVERIFY2(owner.frameGeometry().contains(centre), qPrintable(QStringLiteral("box centre %1,%2").arg(centre.x()).arg(centre.y())));
}

void ShellTest::qtDialogsSpeakJapanese()
{
    // Qt's own texts (the file dialogs, the boxes' buttons) come from qtbase_ja, loaded at start.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // The standard buttons take their texts from the loaded translation. Without it they would
    // read Cancel and Save.
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), Text("キャンセル"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), Text("保存"));
    // Looked up under the name of Qt's own class. If no translation is found, translate() returns
    // the English text it was given, so the comparison fails.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), Text("名前を付けて保存"));
}

// Makes the main function, with a QApplication because the tests need widgets. The moc file is
// included below since the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
