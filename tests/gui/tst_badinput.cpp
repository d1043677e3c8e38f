// SPDX-License-Identifier: MIT
// Whatever lies on a desktop, dropped on the real window: every run ends, the progress log names
// each problem on the line after the file's "---" line, the page of the log comes to the front,
// and the window is ready for the next drop.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <cstdio>

#include "memoview.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

// Makes the input of a row in the harness's folder and returns the path to drop.
QString MakeInput(WindowHarness& h, const QString& kind, const QByteArray& bytes)
{
    const QString path = h.folder() + QStringLiteral("/input.txt");
    if (kind == QLatin1String("missing")) {
        return path;
    }
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
        return path;
    }
    if (kind == QLatin1String("fifo")) {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }
    if (kind == QLatin1String("device")) {
        return QStringLiteral("/dev/zero");
    }
    return h.writeFile(QStringLiteral("input.txt"), bytes);
}

QStringList ProgressLines(WindowHarness& h)
{
    return h.child<MemoView>("KeikaLog")->toPlainText().split(QLatin1Char('\n'));
}

QString Report(WindowHarness& h)
{
    return h.child<MemoView>("LogWindow")->toPlainText();
}

}  // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void dropNamesTheProblem_data();
    void dropNamesTheProblem();
    void fileThatVanishesBeforeItsTurnIsAnOpenError();
    void nameNotUtf8IsOpenedByItsBytes();
    void oneDropOfEverythingReachesTheLastFile();
};

void BadInputTest::dropNamesTheProblem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("processed");
    QTest::addColumn<QString>("reason");  // what the status line adds after the path, if anything

    const QString openError = Text("エラー  ==> ファイルのオープンエラーです");
    const QString notRegular = Text("通常のファイルではありません");
    QTest::newRow("missing path") << QStringLiteral("missing") << QByteArray() << openError << 0
                                  << Text("ファイルまたはフォルダーがありません");
    QTest::newRow("directory") << QStringLiteral("folder") << QByteArray() << openError << 0
                               << Text("フォルダーです");
    QTest::newRow("fifo without a writer") << QStringLiteral("fifo") << QByteArray() << openError << 0 << notRegular;
    QTest::newRow("endless device") << QStringLiteral("device") << QByteArray() << openError << 0 << notRegular;
    QTest::newRow("empty file") << QStringLiteral("file") << QByteArray() << Text("エラー  ==> ファイルが空です") << 0
                                << QString();
    QTest::newRow("binary file") << QStringLiteral("file") << QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10)
                                 << Text("エラー  ==> テキストファイルではありません") << 0 << QString();
    QTest::newRow("only broken sequences") << QStringLiteral("file") << QByteArray("\x81\x0A" "A\xE0\x09\xFC")
                                           << Text("エラー  ==> 不正な文字コード   Line 1") << 1 << QString();
}

void BadInputTest::dropNamesTheProblem()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(int, processed);
    QFETCH(QString, reason);

    WindowHarness h;
    const QString path = MakeInput(h, kind, bytes);
    h.dropFiles({path});

    QCOMPARE(h.window().completedRuns(), 1);
    QVERIFY(!h.window().surveyRunning());
    const QStringList lines = ProgressLines(h);
    QCOMPARE(lines.value(0), QStringLiteral("---  1 / 1 --- ") + path);
    QCOMPARE(lines.value(1), line);
    QVERIFY(Report(h).contains(Text("処理ファイル数    ： ") + QString::number(processed) + QLatin1Char('\n')));
    QVERIFY(Report(h).contains(Text("エラーファイル数  ： ") + QString::number(1 - processed) + QLatin1Char('\n')));
    // An error file or a broken sequence brings the log to the front.
    QCOMPARE(h.child<QTabWidget>("Pc_Page")->currentIndex(), 2);
    // A file that could not be opened: the status line says why, the log as it always was.
    QCOMPARE(h.child<QLabel>("SBar")->text(),
             reason.isEmpty() ? Text("・・・調査終了") : Text("・・・調査終了　") + path + QStringLiteral(": ") + reason);
    QVERIFY(!h.child<QProgressBar>("PBar")->isVisible());
    QCOMPARE(h.window().displayList().Count, processed);  // the A between the broken sequences
    QVERIFY(h.boxes.shown.isEmpty());

    // The window takes the next drop as usual.
    const QString good = h.writeFile(QStringLiteral("good.txt"), QByteArray("ok\r\n"));
    h.dropFiles({good});
    QCOMPARE(h.window().completedRuns(), 2);
    QCOMPARE(ProgressLines(h).value(1), Text("・・・終了"));
}

// The second file is removed once the run has started, before its turn, as a user tidying the
// desktop would: it comes with an open error, and the run goes on to its end. The run reads files
// ahead on several threads, so the file goes before the run's first open, whichever file that is
// for; a file removed after it was read ahead is counted as read, which is right as well.
void BadInputTest::fileThatVanishesBeforeItsTurnIsAnOpenError()
{
    WindowHarness h;
    const QString first = h.writeFile(QStringLiteral("first.txt"), QByteArray("one\r\n"));
    const QString second = h.writeFile(QStringLiteral("second.txt"), QByteArray("two\r\n"));
    h.opener.beforeOpen = [&second](const std::string&) { QFile::remove(second); };

    h.dropFiles({first, second});

    QCOMPARE(ProgressLines(h), QStringList({QStringLiteral("---  1 / 2 --- ") + first, Text("・・・終了"),
                                            QStringLiteral("---  2 / 2 --- ") + second,
                                            Text("エラー  ==> ファイルのオープンエラーです")}));
    QVERIFY(Report(h).contains(Text("処理ファイル数    ： 1\n")));
    QVERIFY(Report(h).contains(Text("エラーファイル数  ： 1\n")));
    QCOMPARE(h.window().displayList().Count, 3);  // o, n, e
}

// The desktop hands over a name that is not UTF-8 as percent-encoded bytes in the file's URL.
// Those bytes are the name: the file must be opened by them, not by a name with U+FFFD in it.
void BadInputTest::nameNotUtf8IsOpenedByItsBytes()
{
    WindowHarness h;
    const QByteArray folder = QFile::encodeName(h.folder());
    const QByteArray name = folder + "/caf\xE9.txt";
    {
        // Created by its bytes: QFile cannot name it.
        FILE* out = std::fopen(name.constData(), "wb");
        QVERIFY(out != nullptr);
        std::fputs("abc\r\n", out);
        std::fclose(out);
    }
    const QUrl url = QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/caf%E9.txt");
    const int runs = h.window().completedRuns();
    h.sendDrop({url});
    QVERIFY(h.waitForRuns(runs + 1));

    const QStringList lines = ProgressLines(h);
    // Removed by its bytes before any check can return: the temporary folder cannot name it either.
    std::remove(name.constData());
    QCOMPARE(lines.value(1), Text("・・・終了"));
    QVERIFY(Report(h).contains(Text("処理ファイル数    ： 1\n")));
}

// One drop of everything at once: each bad input is an error file of its own, and the good file
// at the end is still counted.
void BadInputTest::oneDropOfEverythingReachesTheLastFile()
{
    WindowHarness h;
    const QString folder = h.folder();
    QDir().mkpath(folder + QStringLiteral("/folder.txt"));
    ::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.txt")).constData(), 0600);
    const QStringList paths = {
        folder + QStringLiteral("/missing.txt"),
        folder + QStringLiteral("/folder.txt"),
        folder + QStringLiteral("/pipe.txt"),
        QStringLiteral("/dev/zero"),
        h.writeFile(QStringLiteral("empty.txt"), QByteArray()),
        h.writeFile(QStringLiteral("a.out"), QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8)),
        h.writeFile(QStringLiteral("good.txt"), QByteArray("good\r\n")),
    };
    h.dropFiles(paths);

    QCOMPARE(h.window().completedRuns(), 1);
    QVERIFY(Report(h).contains(Text("エラーファイル数  ： 6\n")));
    QVERIFY(Report(h).contains(Text("処理ファイル数    ： 1\n")));
    QCOMPARE(ProgressLines(h).last(), Text("・・・終了"));
    QCOMPARE(h.window().displayList().Count, 3);  // g, o, d
    // The first reason, and how many more files could not be opened.
    QCOMPARE(h.child<QLabel>("SBar")->text(),
             Text("・・・調査終了　") + paths.first() + Text(": ファイルまたはフォルダーがありません（ほか 3 件）"));
}

QTEST_MAIN(BadInputTest)
#include "tst_badinput.moc"
