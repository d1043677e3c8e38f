// The report document built next to a survey run: what goes in comes out whole and in order, and
// the document handed over is one a QPlainTextEdit can take as it is.
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QThread>

#include "backgrounddocument.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

class BackgroundDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void piecesMakeTheText_data();
    void piecesMakeTheText();
    void handedOverReadyForAnEdit();
    void startAgainDropsTheDocumentUnderWay();
    void finishWithoutStartGivesNothing();
};

void BackgroundDocumentTest::piecesMakeTheText_data()
{
    // The column names and types must match the QFETCH calls in the test function.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<QByteArray>{} << QString();
    QTest::newRow("one piece") << QList<QByteArray>{"abc\ndef"} << QStringLiteral("abc\ndef");
    // A line break may end one piece, begin the next or stand alone, and the two at the end must
    // both survive.
    QTest::newRow("lines across pieces")
        << QList<QByteArray>{"abc", "\nd", "ef\n", "\n"} << QStringLiteral("abc\ndef\n\n");
    QTest::newRow("empty pieces add nothing") << QList<QByteArray>{"", "a", ""} << QStringLiteral("a");
    QTest::newRow("CP932 text") << QList<QByteArray>{Sjis("日本\n"), Sjis("語 ｶﾞ")} << Text("日本\n語 ｶﾞ");
}

void BackgroundDocumentTest::piecesMakeTheText()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, text);
    BackgroundDocument builder;
    builder.start(QFont(), QTextOption::NoWrap);
    for (const QByteArray& piece : pieces) {
        builder.append(piece.toStdString());
    }
    const std::unique_ptr<QTextDocument> document = builder.finish();
    QVERIFY(document);
    QCOMPARE(document->toPlainText(), text);
}

void BackgroundDocumentTest::handedOverReadyForAnEdit()
{
    // Turns any Qt warning into a failure, so a complaint while the edit takes over the document
    // is caught as well.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QFont font(QStringLiteral("IPAGothic"), 17);
    BackgroundDocument builder;
    builder.start(font, QTextOption::NoWrap);
    builder.append("first line\nsecond line");
    std::unique_ptr<QTextDocument> document = builder.finish();

    // A QObject belongs to one thread, and the edit lives in this one, so the finished document
    // must belong here too.
    QCOMPARE(document->thread(), QThread::currentThread());
    // QPlainTextEdit accepts only documents with this layout class.
    QVERIFY(qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()));
    QVERIFY(!document->isUndoRedoEnabled());
    QCOMPARE(document->defaultFont(), font);
    QCOMPARE(document->defaultTextOption().wrapMode(), QTextOption::NoWrap);

    // Declared after the document and so destroyed before it; setDocument does not take ownership,
    // and the document must outlive the edit.
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setDocument(document.get());
    edit.show();
    QCOMPARE(edit.toPlainText(), QStringLiteral("first line\nsecond line"));
    QCOMPARE(edit.document()->blockCount(), 2);
}

void BackgroundDocumentTest::startAgainDropsTheDocumentUnderWay()
{
    BackgroundDocument builder;
    builder.start(QFont(), QTextOption::NoWrap);
    builder.append("dropped");
    // The second start comes without a finish in between, so the text already appended must not
    // show up in the result.
    builder.start(QFont(), QTextOption::NoWrap);
    builder.append("kept");
    QCOMPARE(builder.finish()->toPlainText(), QStringLiteral("kept"));
}

void BackgroundDocumentTest::finishWithoutStartGivesNothing()
{
    BackgroundDocument builder;
    // Without a start there is nothing to hand over, and finish returns null.
    QVERIFY(!builder.finish());
    builder.start(QFont(), QTextOption::NoWrap);
    // A start with no text still yields a document, an empty one.
    QVERIFY(builder.finish());
    QVERIFY(!builder.finish());  // handed over once
    // Text appended when no document is under way must not begin a new one.
    builder.append("after the end");
    QVERIFY(!builder.finish());
}

QTEST_MAIN(BackgroundDocumentTest)
#include "tst_backgrounddocument.moc"
