// SPDX-License-Identifier: MIT
// 保存 and 読込: a survey saved from the window and loaded again shows what the run showed; files
// that are no survey are refused and change nothing.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <ctime>

#include "engine/surveyrecord.h"
#include "memoview.h"
#include "qtsjis.h"
#include "resulttablemodel.h"
#include "shell/surveyfile.h"
#include "startup.h"
#include "table/gridcells.h"
#include "util/outputfile.h"
#include "util/systemerror.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// "abc", あい
const QByteArray kFileA("abc\r\n\x82\xa0\x82\xa2\r\n");
// 日本語 in Shift_JIS, in UTF-8 and in UTF-16LE with its byte-order mark.
const QByteArray kSjis("\x93\xfa\x96\x7b\x8c\xea\r\n");
const QByteArray kUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n");
const QByteArray kUtf16("\xff\xfe\xe5\x65\x2c\x67\x9e\x8a\x0a\x00", 10);

// Everything a run leaves in the window, to compare a loaded survey with the run it came from.
struct Shown {
    QString report;
    QString progress;
    QString filesTitle;
    QStringList files;
    QList<QStringList> rows;
    QString stats;
    QString status;
    int page = -1;

    bool operator==(const Shown&) const = default;
};

char* toString(const Shown& shown)
{
    QStringList rows;
    for (const QStringList& row : shown.rows) {
        rows << row.join(QLatin1Char('|'));
    }
    const QString text = QStringList{shown.report,
                                     shown.progress,
                                     shown.filesTitle,
                                     shown.files.join(QLatin1Char(',')),
                                     rows.join(QLatin1Char('\n')),
                                     shown.stats,
                                     shown.status,
                                     QString::number(shown.page)}
                             .join(QStringLiteral("\n----\n"));
    return qstrdup(text.toUtf8().constData());
}

Shown WhatTheWindowShows(WindowHarness& h)
{
    Shown shown;
    shown.report = h.child<MemoView>("LogWindow")->toPlainText();
    shown.progress = h.child<MemoView>("KeikaLog")->toPlainText();
    shown.filesTitle = h.child<QLabel>("L_FilesTitle")->text();
    const QAbstractItemModel* names = h.child<QListView>("Lb_InFiles")->model();
    for (int i = 0; i < names->rowCount(); ++i) {
        shown.files << names->index(i, 0).data().toString();
    }
    ResultTableModel& table = h.window().resultTable();
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < kGridColumns; ++column) {
            cells << table.index(row, column).data().toString();
        }
        shown.rows << cells;
    }
    shown.stats = h.child<QLabel>("Lb_Stats")->text();
    shown.status = h.child<QLabel>("SBar")->text();
    shown.page = h.child<QTabWidget>("Pc_Page")->currentIndex();
    return shown;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SavedSurveyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void loadedSurveyShowsWhatTheRunShowed_data();
    void loadedSurveyShowsWhatTheRunShowed();
    void headingIsTheSurveys();
    void ngramSettingGoesIntoTheSavedSurvey();
    void saveIsOffUntilARunHasFinished();
    void saveProposesTheSurveysOwnFile();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void failedSaveIsShownAndKeepsTheSurvey();
    void saveAsksBeforeReplacingAFile_data();
    void saveAsksBeforeReplacingAFile();
    void dialogsShowSavedSurveys();
};

// A run saved, then loaded into a fresh window whose input encoding is left as it is: the report
// (with the run's heading date), the progress log, the file list with each file's encoding, the
// table, its figures, the status line and the page in front are the run's. Saved again, it is the
// same survey.
void SavedSurveyTest::loadedSurveyShowsWhatTheRunShowed_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("Shift_JIS: names alone, a UTF-8 lookalike on the status line")
        << QByteArray()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("u.txt"), QStringLiteral("w.txt"),
                       QStringLiteral("s.txt"), QStringLiteral("m.txt")};
    QTest::newRow("自動判別: each file's encoding beside its name")
        << QByteArray("[Opt]\r\nInputCode=1\r\n")
        << QStringList{QStringLiteral("a.txt  (Shift_JIS)"), QStringLiteral("u.txt  (UTF-8)"),
                       QStringLiteral("w.txt  (UTF-16LE)"), QStringLiteral("s.txt  (Shift_JIS)"),
                       QStringLiteral("m.txt")};
}

void SavedSurveyTest::loadedSurveyShowsWhatTheRunShowed()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, listed);

    WindowHarness ran(QString(), false);
    if (!ini.isEmpty()) {
        ran.writeSettings(ini);
    }
    ran.show();
    const QStringList files{ran.writeFile(QStringLiteral("a.txt"), kFileA),
                            ran.writeFile(QStringLiteral("u.txt"), kUtf8),
                            ran.writeFile(QStringLiteral("w.txt"), kUtf16),
                            ran.writeFile(QStringLiteral("s.txt"), kSjis),
                            ran.folder() + QStringLiteral("/m.txt")};  // not there: an error file
    ran.dropFiles(files);
    Shown afterRun = WhatTheWindowShows(ran);
    QCOMPARE(afterRun.files, listed);
    // Why the missing file could not be opened is said by the run that met it; a saved survey
    // keeps no reasons, so the loaded one shows the rest of the status line.
    const QString reason = QStringLiteral("　") + files.last() + Text(": ファイルまたはフォルダーがありません");
    QVERIFY(afterRun.status.contains(reason));
    afterRun.status.remove(reason);
    QVERIFY(!afterRun.rows.isEmpty());

    const QString saved = ran.folder() + QStringLiteral("/survey.kzs");
    ran.dialogs.saveSurveyAnswer = saved;
    ran.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(ran.dialogs.saveSurveyCalls, 1);
    QVERIFY(ran.boxes.shown.isEmpty());
    QVERIFY(QFileInfo(saved).isFile());
    QCOMPARE(ran.child<QLabel>("SBar")->text(), Text("・・・調査結果を保存しました"));

    WindowHarness loaded;
    auto* combo = loaded.child<QComboBox>("Cb_InputCode");
    const QString choice = combo->currentText();
    QVERIFY(!loaded.child<QToolButton>("Sp_SaveSurvey")->isEnabled());
    loaded.dialogs.openSurveyAnswer = saved;
    loaded.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(loaded.waitUntilIdle());
    QCOMPARE(loaded.dialogs.openSurveyCalls, 1);
    QVERIFY(loaded.boxes.shown.isEmpty());
    QCOMPARE(loaded.window().completedRuns(), 1);

    QCOMPARE(WhatTheWindowShows(loaded), afterRun);
    QCOMPARE(loaded.window().inputPaths(), ran.window().inputPaths());
    QCOMPARE(combo->currentText(), choice);  // the window's own setting is not the survey's

    // Saved again from the loaded window: the same survey.
    QVERIFY(loaded.child<QToolButton>("Sp_SaveSurvey")->isEnabled());
    const QString again = loaded.folder() + QStringLiteral("/again.kzs");
    loaded.dialogs.saveSurveyAnswer = again;
    loaded.child<QToolButton>("Sp_SaveSurvey")->click();
    QVERIFY(loaded.boxes.shown.isEmpty());
    QVERIFY(LoadSurvey(PathBytes(again)) == LoadSurvey(PathBytes(saved)));

    // A drop after it starts a new run, read as the window's setting says.
    const QString c = loaded.writeFile(QStringLiteral("c.txt"), kSjis);
    loaded.dropFiles({c});
    QCOMPARE(loaded.window().completedRuns(), 2);
    QCOMPARE(loaded.window().inputPaths(), std::vector<std::string>{PathBytes(c)});
    QCOMPARE(WhatTheWindowShows(loaded).files, QStringList{QStringLiteral("c.txt")});
    QVERIFY(!WhatTheWindowShows(loaded).report.contains(QStringLiteral("a.txt")));
}

// The n-gram setting of the 設定 page makes the run count them; the saved survey keeps them, and
// the report and table stay what they are without.
void SavedSurveyTest::ngramSettingGoesIntoTheSavedSurvey()
{
    std::vector<SurveyRecord> records;
    for (const int item : {0, 1, 2}) {
        WindowHarness h;
        h.child<QComboBox>("Cb_NGram")->setCurrentIndex(item);
        h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
        const QString saved = h.folder() + QStringLiteral("/a.kzs");
        h.dialogs.saveSurveyAnswer = saved;
        h.child<QToolButton>("Sp_SaveSurvey")->click();
        records.push_back(LoadSurvey(PathBytes(saved)));
    }
    QCOMPARE(records[0].ngramLength, 0);
    QVERIFY(records[0].ngrams.empty());
    QCOMPARE(records[1].ngramLength, 2);
    QVERIFY(!records[1].ngrams.empty());
    QCOMPARE(records[2].ngramLength, 3);
    for (SurveyRecord& r : records) {
        r.ngramLength = 0;
        r.ngrams.clear();
        r.heading = records[0].heading;
        for (FileRecord& f : r.files) {
            f.path.clear();  // each window has a folder of its own
        }
    }
    QVERIFY(records[1] == records[0]);
    QVERIFY(records[2] == records[0]);
}

// The report's heading has the date of the survey, not of the load: a survey written elsewhere
// (here through the core, with another date) shows its own.
void SavedSurveyTest::headingIsTheSurveys()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    const QString saved = h.folder() + QStringLiteral("/a.kzs");
    h.dialogs.saveSurveyAnswer = saved;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QStringList lines = WhatTheWindowShows(h).report.split(QLatin1Char('\n'));

    SurveyRecord record = LoadSurvey(PathBytes(saved));
    record.heading = std::tm{};
    record.heading.tm_year = 1999 - 1900;
    record.heading.tm_mon = 3;
    record.heading.tm_mday = 1;
    record.heading.tm_hour = 9;
    record.heading.tm_min = 5;
    const QString older = h.folder() + QStringLiteral("/older.kzs");
    SaveSurvey(record, PathBytes(older));
    h.dialogs.openSurveyAnswer = older;
    h.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(h.waitUntilIdle());

    QVERIFY(h.boxes.shown.isEmpty());
    QCOMPARE(lines.value(2).isEmpty(), false);
    lines[2] = QStringLiteral("    1999/04/01  9:05");
    QCOMPARE(WhatTheWindowShows(h).report.split(QLatin1Char('\n')), lines);
}

void SavedSurveyTest::saveIsOffUntilARunHasFinished()
{
    WindowHarness h;
    auto* save = h.child<QToolButton>("Sp_SaveSurvey");
    QVERIFY(!save->isEnabled());
    save->click();  // a disabled button does nothing
    QCOMPARE(h.dialogs.saveSurveyCalls, 0);

    // A run in which no file could be read is still a survey: its report and log can be kept.
    h.dropFiles({h.folder() + QStringLiteral("/none.txt")});
    QVERIFY(save->isEnabled());

    // A cancelled load leaves the survey and the button as they were.
    h.dialogs.openSurveyAnswer.reset();
    h.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.dialogs.openSurveyCalls, 1);
    QCOMPARE(h.window().completedRuns(), 1);
    QVERIFY(save->isEnabled());
}

// The save dialog proposes the file the survey shown was loaded from or saved to, and after a new
// run a name of that run's first file in the folder last used for surveys.
void SavedSurveyTest::saveProposesTheSurveysOwnFile()
{
    WindowHarness h;
    QDir(h.folder()).mkdir(QStringLiteral("surveys"));
    const QString folder = h.folder() + QStringLiteral("/surveys");
    const QString a = h.writeFile(QStringLiteral("a.txt"), kFileA);
    const QString b = h.writeFile(QStringLiteral("b.data.txt"), kSjis);
    auto* save = h.child<QToolButton>("Sp_SaveSurvey");

    h.dropFiles({a});
    save->click();  // cancelled
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, h.folder() + QStringLiteral("/a.kzs"));

    // A name typed without a suffix is given the survey's.
    h.dialogs.saveSurveyAnswer = folder + QStringLiteral("/kept");
    save->click();
    QVERIFY(QFileInfo(folder + QStringLiteral("/kept.kzs")).isFile());
    h.dialogs.saveSurveyAnswer.reset();
    save->click();
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, folder + QStringLiteral("/kept.kzs"));

    h.dropFiles({b, a});
    save->click();
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, folder + QStringLiteral("/b.data.kzs"));

    h.dialogs.openSurveyAnswer = folder + QStringLiteral("/kept.kzs");
    h.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.dialogs.lastOpenSurveyFolder, folder);
    save->click();
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, folder + QStringLiteral("/kept.kzs"));
    QVERIFY(h.boxes.shown.isEmpty());
}

// A file that is no survey of this program is refused with the core's text under its name, before
// anything of the window changes: the survey shown stays, and so does 保存.
void SavedSurveyTest::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // "file" (of `bytes`), "folder", "missing" or "newer"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");

    const QString notASurvey = ToQString(NotASurveyText());
    QTest::newRow("a text file") << QStringLiteral("notes.kzs") << QStringLiteral("file")
                                 << QByteArray("abc\r\n") << notASurvey;
    QTest::newRow("an empty file")
        << QStringLiteral("empty.kzs") << QStringLiteral("file") << QByteArray() << notASurvey;
    QTest::newRow("a folder") << QStringLiteral("folder.kzs") << QStringLiteral("folder")
                              << QByteArray() << notASurvey;
    QTest::newRow("no such file") << QStringLiteral("missing.kzs") << QStringLiteral("missing")
                                  << QByteArray() << Text("ファイルまたはフォルダーがありません");
    QTest::newRow("a newer format")
        << QStringLiteral("newer.kzs") << QStringLiteral("newer") << QByteArray()
        << Text("新しい版のかぞえみで保存された調査ファイルです（形式 5。"
                "この版が読めるのは形式 4 までです）");
}

void SavedSurveyTest::refusedFileChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);

    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    const Shown before = WhatTheWindowShows(h);

    // Away from the run's files, so that a folder taken from the refused file would show.
    QVERIFY(QDir(h.folder()).mkdir(QStringLiteral("elsewhere")));
    const QString path = h.folder() + QStringLiteral("/elsewhere/") + name;
    if (kind == QStringLiteral("file")) {
        h.writeFile(QStringLiteral("elsewhere/") + name, bytes);
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QStringLiteral("newer")) {
        // A survey whose format number (user_version: bytes 60..63 of the database's header, big
        // endian) says a later program wrote it.
        SaveSurvey(SurveyRecord{}, PathBytes(path));
        QByteArray file = ReadAll(path);
        QVERIFY(file.size() > 64 && file[63] == kSurveyFileFormatWithoutNgrams);
        file[63] = kSurveyFileFormat + 1;
        h.writeFile(QStringLiteral("elsewhere/") + name, file);
    }

    h.dialogs.openSurveyAnswer = path;
    h.child<QToolButton>("Sp_LoadSurvey")->click();
    QVERIFY(h.waitUntilIdle());

    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].text, path + QLatin1Char('\n') + why);
    QCOMPARE(h.boxes.shown[0].title, Text("読込エラー"));
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    QCOMPARE(h.window().completedRuns(), 1);
    QCOMPARE(WhatTheWindowShows(h), before);
    QVERIFY(h.child<QToolButton>("Sp_SaveSurvey")->isEnabled());
    // Neither the refused file's name nor its folder is taken for the survey's.
    h.dialogs.saveSurveyAnswer.reset();
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, h.folder() + QStringLiteral("/a.kzs"));
}

void SavedSurveyTest::saveAsksBeforeReplacingAFile_data()
{
    QTest::addColumn<QString>("answer");  // what the dialog gives: the suffix is added to a bare name
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes: replaced") << QStringLiteral("old.kzs") << true;
    QTest::newRow("no: kept") << QStringLiteral("old.kzs") << false;
    QTest::newRow("a bare name that is an existing survey's with the suffix") << QStringLiteral("old") << false;
}

// 保存 over an existing file asks first, as an export does, about the name that will be written
// (the suffix added): Yes replaces it with the survey, No leaves it as it was. A new name asks
// nothing.
void SavedSurveyTest::saveAsksBeforeReplacingAFile()
{
    QFETCH(QString, answer);
    QFETCH(bool, replace);
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    const QString fresh = h.folder() + QStringLiteral("/fresh.kzs");
    h.dialogs.saveSurveyAnswer = fresh;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QVERIFY(h.boxes.shown.isEmpty());
    const QByteArray survey = ReadAll(fresh);
    QVERIFY(!survey.isEmpty());

    const QString old = h.writeFile(QStringLiteral("old.kzs"), QByteArray("old survey"));
    h.dialogs.saveSurveyAnswer = h.folder() + QLatin1Char('/') + answer;
    h.boxes.answer = replace ? MsgAnswer::Yes : MsgAnswer::No;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, mkYesNo);
    QCOMPARE(h.boxes.shown[0].text, old + Text(" は既にあります。置き換えますか？"));
    QCOMPARE(h.boxes.shown[0].title, Text("保存"));
    if (replace) {
        QCOMPARE(LoadSurvey(PathBytes(old)).files.size(), std::size_t{1});
        QCOMPARE(h.child<QLabel>("SBar")->text(), Text("・・・調査結果を保存しました"));
    } else {
        QCOMPARE(ReadAll(old), QByteArray("old survey"));
    }
}

void SavedSurveyTest::failedSaveIsShownAndKeepsTheSurvey()
{
    WindowHarness h;
    h.dropFiles({h.writeFile(QStringLiteral("a.txt"), kFileA)});
    const Shown before = WhatTheWindowShows(h);

    const QString path = h.folder() + QStringLiteral("/no folder/s.kzs");
    h.dialogs.saveSurveyAnswer = path;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(h.boxes.shown.size(), 1);
    // The system's reason in Japanese.
    QCOMPARE(h.boxes.shown[0].text, path + QLatin1Char('\n') + Text("ファイルまたはフォルダーがありません"));
    QCOMPARE(h.boxes.shown[0].title, Text("保存エラー"));
    QCOMPARE(h.boxes.shown[0].kind, mkError);
    QCOMPARE(WhatTheWindowShows(h), before);
    QVERIFY(!QFileInfo::exists(path));
    // Nothing was saved, so the next proposal is the run's, not the failed name.
    h.dialogs.saveSurveyAnswer.reset();
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(h.dialogs.lastSaveSurveyInitial, h.folder() + QStringLiteral("/a.kzs"));

    // The file surveyed is no place for its survey: refused, and left as it was.
    const QString input = h.folder() + QStringLiteral("/a.txt");
    h.boxes.shown.clear();
    h.dialogs.saveSurveyAnswer = input;
    h.child<QToolButton>("Sp_SaveSurvey")->click();
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].text, input + QLatin1Char('\n') + ToQString(OutputIsInputText()));
    QCOMPARE(ReadAll(input), kFileA);
    QCOMPARE(WhatTheWindowShows(h), before);
}

// The real dialogs: the file type of a saved survey, its suffix added on save, the folder given.
void SavedSurveyTest::dialogsShowSavedSurveys()
{
    QTemporaryDir dir;
    QStringList saveFilters;
    QString suffix;
    bool confirms = true;
    QFileDialog::AcceptMode saveMode = QFileDialog::AcceptOpen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        saveFilters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        saveMode = dialog->acceptMode();
        dialog->reject();
    });
    QtFileDialogs dialogs;
    QVERIFY(!dialogs.saveSurvey(nullptr, dir.filePath(QStringLiteral("a.kzs"))).has_value());
    QCOMPARE(saveFilters, QStringList{Text("かぞえみ調査 (*.kzs)")});
    QCOMPARE(suffix, QStringLiteral("kzs"));
    // The window asks before a file is replaced (saveAsksBeforeReplacingAFile), not the dialog.
    QVERIFY(!confirms);
    QCOMPARE(saveMode, QFileDialog::AcceptSave);

    QStringList openFilters;
    QString folder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        openFilters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        dialog->reject();
    });
    QVERIFY(!dialogs.openSurvey(nullptr, dir.path()).has_value());
    QCOMPARE(openFilters.value(0), Text("かぞえみ調査 (*.kzs)"));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(mode, QFileDialog::ExistingFile);
}

QTEST_MAIN(SavedSurveyTest)
#include "tst_savedsurvey.moc"
