// SPDX-License-Identifier: MIT
// The memo view over its line store: what it draws and where, selecting with the mouse and the
// keyboard, copying, scrolling, batched updates, a font change and the context menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memoview.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

using Lines = QList<QByteArray>;
// Test-data columns and QFETCH carry positions through Qt's meta-type system. The macro has to
// stand outside any namespace, which is why it comes before the unnamed one.
Q_DECLARE_METATYPE(MemoPosition)

namespace {

// Distance of the text from the viewport's left and top edges. RowBand and Between build their
// coordinates on it, so they move along with the view's own layout.
constexpr int kMargin = MemoView::kTextMargin;

// The memos' font, as the window gives it.
QFont MemoFont(int pixels = 13)
{
    // This class has no initTestCase, so the substitutions are installed here, before the family
    // name is resolved. The call is repeated for every font a test asks for.
    InstallFontSubstitutions();
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    // A size in pixels does not depend on the screen's resolution, so the row counts and widths
    // stay comparable between machines.
    font.setPixelSize(pixels);
    return font;
}

// A shown view of `width` x `height` holding `lines`, its scroll bars caught up.
std::unique_ptr<MemoView> ShownMemo(const Lines& lines, int width = 320, int height = 200)
{
    // The caller owns the view. The result is null when the window does not appear in time, so
    // callers check it with QVERIFY before use.
    auto view = std::make_unique<MemoView>();
    view->setFont(MemoFont());
    view->resize(width, height);
    for (const QByteArray& line : lines) {
        // The length is passed explicitly, so the line is taken by its size and does not depend on
        // a terminating zero.
        view->appendLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    }
    view->show();
    // QVERIFY returns without a value and so cannot be used in a function with a result; the
    // failure is handed to the caller as null instead.
    if (!QTest::qWaitForWindowExposed(view.get())) {
        return nullptr;
    }
    // Lets the pending events run, so that the scroll ranges belong to the lines just appended
    // before a test reads them.
    QCoreApplication::processEvents();
    // An empty view follows the lines that come; these tests read them from the top.
    view->scrollToTop();
    return view;
}

Lines NumberedLines(int count)
{
    Lines lines;
    for (int k = 0; k < count; ++k) {
        lines << QStringLiteral("line %1").arg(k, 2, 10, QLatin1Char('0')).toLatin1();
    }
    return lines;
}

// Grabs the viewport alone, without frame or scroll bars, so image pixels and viewport coordinates
// agree as long as the device pixel ratio is 1.
QImage Shot(MemoView& view)
{
    return view.viewport()->grab().toImage();
}

// Whether any pixel of `area` differs from the view's background.
bool InkIn(const QImage& image, const QRect& area, const QColor& background)
{
    // Clipped first because reading a pixel outside the image is invalid. An area wholly outside,
    // or one of zero width, leaves nothing to loop over and counts as blank.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The comparison is exact, so the pale edge pixels of a smoothed glyph count as ink
            // too.
            if (image.pixelColor(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

// The band of the screen where the `row`th line from the top is drawn.
QRect RowBand(const MemoView& view, int row)
{
    // Row 0 starts at the margin and each further row one line height lower. The band spans the
    // full viewport width, left margin included, and may reach below the bottom edge, where InkIn
    // clips it.
    return QRect(0, kMargin + row * view.lineHeight(), view.viewport()->width(), view.lineHeight());
}

// The middle of the character cell just right of column `column` of a line of half-width text
// on screen row `row`, for clicking between two characters.
QPoint Between(const MemoView& view, int row, int column)
{
    // The x of a column is the width of that many zeros, which holds only while the characters on
    // the line are as wide as a digit. The extra pixel puts the point just right of the boundary,
    // so the nearest caret position is `column` itself; half a line height down keeps it clear of
    // the neighbouring rows.
    const QFontMetrics metrics(view.font());
    const int x = kMargin + metrics.horizontalAdvance(QString(column, QLatin1Char('0'))) + 1;
    return QPoint(x, kMargin + row * view.lineHeight() + view.lineHeight() / 2);
}

// Delivers the event straight to the viewport and returns after it has been handled, so a test can
// check the view on the next line. `buttons` is the state after the event: the left button for a
// press or a drag, none for a release.
void SendMouse(MemoView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A move changes no button, so Qt expects NoButton here while the held button appears only in
    // `buttons`.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

// The expected text of lines `first` up to but not including `last`, with breaks between them and
// none at the end. A selection that takes in the final break needs it added by the caller.
QString Joined(const Lines& lines, qsizetype first, qsizetype last)
{
    QStringList texts;
    for (qsizetype k = first; k < last; ++k) {
        texts << QString::fromLatin1(lines[k]);
    }
    return texts.join(QLatin1Char('\n'));
}

}  // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the slot of the same name. Each test builds its own view; what they share is the application and
// its clipboard, so tests that check copied text clear the clipboard first.
class MemoViewTest : public QObject {
    Q_OBJECT

private slots:
    void drawsOnlyWhereTextIs_data();
    void drawsOnlyWhereTextIs();
    void showsAndCopiesTheText_data();
    void showsAndCopiesTheText();
    void mouseSelectionAcrossAPageBoundaryCopies();
    void mouseDragSelects();
    void doubleClickSelectsAWord();
    void keyboardMoves_data();
    void keyboardMoves();
    void pageKeysTurnAPage();
    void ctrlEndShowsTheLastLine();
    void endOfALongLineScrollsSideways();
    void copyShortcutsWinOverTheWindowsShortcuts();
    void twoHundredThousandLinesCopyWhole();
    void fontChangeMovesTheLines();
    void batchedUpdateWaitsForItsEnd();
    void appendingFollowsTheEndOnlyWhenShown();
    void clearDropsEverything();
    void scrollToTopAndEnd();
    void contextMenu();
    void customContextMenuIsTheCallers();
};

void MemoViewTest::drawsOnlyWhereTextIs_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::newRow("empty") << Lines{};
    QTest::newRow("one line") << Lines{"abc"};
    QTest::newRow("CP932 text") << Lines{Sjis("日本語の文章"), Sjis("ｶﾀｶﾅ と かな")};
    QTest::newRow("empty line between") << Lines{"abc", "", "def"};
    // Far wider than the 320 pixel view, so this row exercises the horizontal range, while the
    // short second line checks that blank space is judged line by line.
    QTest::newRow("long line") << Lines{QByteArray(400, 'W'), "x"};
    QTest::newRow("more lines than a page") << NumberedLines(60);
}

void MemoViewTest::drawsOnlyWhereTextIs()
{
    QFETCH(Lines, lines);
    const auto view = ShownMemo(lines);
    QVERIFY(view);
    QCOMPARE(view->lineCount(), static_cast<std::size_t>(lines.size()));
    const QImage image = Shot(*view);
    const QColor background = view->viewport()->palette().color(QPalette::Base);
    const QFontMetrics metrics(view->font());
    const int rows = view->visibleLineCount();
    // Goes one past the last whole row, so the strip cut off by the viewport's bottom edge is
    // checked as well.
    for (int row = 0; row <= rows; ++row) {
        const QRect band = RowBand(*view, row);
        // Rows below the last line must be blank over their full width; the "empty" case takes
        // this branch for every row.
        if (row >= lines.size()) {
            QVERIFY2(!InkIn(image, band, background), qPrintable(QStringLiteral("row %1 should be blank").arg(row)));
            continue;
        }
        const QString text = view->lineText(static_cast<std::size_t>(row));
        const int width = metrics.horizontalAdvance(text);
        // Ink over the text's width, not counting a caret at its start.
        const QRect textArea(kMargin + 2, band.top(), std::max(0, width - 2), band.height() - 1);
        // Works both ways: text must leave ink and an empty line none. For an empty line the area
        // has no width, so this holds trivially, and it is the next check, starting three pixels
        // past the margin, that proves the row blank.
        QCOMPARE(InkIn(image, textArea, background), !text.isEmpty());
        // Nothing right of the text, beyond a pixel or two the glyphs may overhang.
        QVERIFY2(!InkIn(image, band.adjusted(kMargin + width + 3, 0, 0, 0), background),
                 qPrintable(QStringLiteral("row %1 is wider than its text").arg(row)));
    }
    // The vertical range counts lines, not pixels: with 60 lines and 13 whole rows the maximum is
    // 47, at which the last line stands in the last whole row. When everything fits there is
    // nothing to scroll.
    if (lines.size() > rows) {
        QCOMPARE(view->verticalScrollBar()->maximum(), static_cast<int>(lines.size()) - rows);
    } else {
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }
    qsizetype longest = 0;
    // Measured over the whole store, not only the rows on screen, since the horizontal range has
    // to serve lines that are still out of sight.
    for (std::size_t k = 0; k < view->lineCount(); ++k) {
        longest = std::max<qsizetype>(longest, metrics.horizontalAdvance(view->lineText(k)));
    }
    // The horizontal range reaches the end of the longest line and no further than a caret past it.
    const int viewWidth = view->viewport()->width();
    // Scrolled fully right, the viewport's right edge must reach the end of the text. If the
    // longest line were 2800 pixels and the viewport 320, the maximum would have to be at least
    // 2480 plus one margin, and by the next check at most 2482 plus two margins.
    QVERIFY(view->horizontalScrollBar()->maximum() + viewWidth >= longest + kMargin);
    QVERIFY(view->horizontalScrollBar()->maximum() <= std::max<qsizetype>(0, longest + 2 * kMargin + 2 - viewWidth));
}

// `from` becomes the anchor and `to` the caret. Columns are boundaries between characters, so 1 to
// 4 in "abcdef" takes in b, c and d.
void MemoViewTest::showsAndCopiesTheText_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<MemoPosition>("from");
    QTest::addColumn<MemoPosition>("to");
    QTest::addColumn<QString>("selected");
    QTest::newRow("part of one line") << Lines{"abcdef"} << QStringList{QStringLiteral("abcdef")}
                                      << MemoPosition{0, 1} << MemoPosition{0, 4} << QStringLiteral("bcd");
    // The caret lies before the anchor, yet the text must come out in reading order.
    QTest::newRow("backwards selection") << Lines{"abcdef"} << QStringList{QStringLiteral("abcdef")}
                                         << MemoPosition{0, 4} << MemoPosition{0, 1} << QStringLiteral("bcd");
    // Columns count characters, not bytes: column 1 of the first line lies after 日, two bytes in
    // CP932, and column 1 of the last after ｶ, a single byte.
    QTest::newRow("CP932 across lines")
        << Lines{Sjis("日本語"), Sjis("かな"), Sjis("ｶﾅ")}
        << QStringList{Text("日本語"), Text("かな"), Text("ｶﾅ")} << MemoPosition{0, 1} << MemoPosition{2, 1}
        << Text("本語\nかな\nｶ");
    // From the end of one line to the start of the next, the selection holds no characters but
    // still copies the break between them.
    QTest::newRow("line end only") << Lines{"ab", "cd"} << QStringList{QStringLiteral("ab"), QStringLiteral("cd")}
                                   << MemoPosition{0, 2} << MemoPosition{1, 0} << QStringLiteral("\n");
    QTest::newRow("empty lines") << Lines{"", "", ""} << QStringList{QString(), QString(), QString()}
                                 << MemoPosition{0, 0} << MemoPosition{2, 0} << QStringLiteral("\n\n");
    // A lone lead byte at a line's end is one broken character there, whether the line is
    // converted alone or together with the next.
    QTest::newRow("broken bytes") << Lines{"a\x82", "\x82", "b"}
                                  << QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("\uFFFD"), QStringLiteral("b")}
                                  << MemoPosition{0, 0} << MemoPosition{2, 1} << QStringLiteral("a\uFFFD\n\uFFFD\nb");
    // Control characters are drawn as marks but copied as they are.
    QTest::newRow("tab and line feed inside lines")
        << Lines{"a\tb", "c\nd", "e"} << QStringList{QStringLiteral("a\tb"), QStringLiteral("c\nd"), QStringLiteral("e")}
        << MemoPosition{0, 1} << MemoPosition{2, 1} << QStringLiteral("\tb\nc\nd\ne");
    // Position {9, 9} lies past the last line and is pulled back to {1, 2}, the end of "cd".
    QTest::newRow("clamped past the end") << Lines{"ab", "cd"} << QStringList{QStringLiteral("ab"), QStringLiteral("cd")}
                                          << MemoPosition{0, 1} << MemoPosition{9, 9} << QStringLiteral("b\ncd");
}

void MemoViewTest::showsAndCopiesTheText()
{
    QFETCH(Lines, lines);
    QFETCH(QStringList, shown);
    QFETCH(MemoPosition, from);
    QFETCH(MemoPosition, to);
    QFETCH(QString, selected);
    const auto view = ShownMemo(lines);
    QVERIFY(view);
    for (qsizetype k = 0; k < shown.size(); ++k) {
        // Two views of the same line: lineText gives the converted characters, the store the bytes
        // exactly as appended, broken ones included.
        QCOMPARE(view->lineText(static_cast<std::size_t>(k)), shown[k]);
        QCOMPARE(view->lineStore().line(static_cast<std::size_t>(k)),
                 std::string_view(lines[k].constData(), static_cast<std::size_t>(lines[k].size())));
    }
    // Breaks stand only between lines, so the text does not end in one.
    QCOMPARE(view->toPlainText(), shown.join(QLatin1Char('\n')));

    // The first call moves anchor and caret together; the second, with true, leaves the anchor and
    // moves the caret alone, which makes the selection.
    view->setCursorPosition(from);
    view->setCursorPosition(to, true);
    QCOMPARE(view->selectedText(), selected);
    // Emptied so that text left by an earlier row cannot make a failed copy look right.
    QApplication::clipboard()->clear();
    view->copy();
    QCOMPARE(QApplication::clipboard()->text(), selected);
}

void MemoViewTest::mouseSelectionAcrossAPageBoundaryCopies()
{
    const Lines lines = NumberedLines(60);
    const auto view = ShownMemo(lines);
    QVERIFY(view);
    // A press and release at one point sets the caret and must not leave a selection, not even an
    // empty one reported as such.
    SendMouse(*view, QEvent::MouseButtonPress, Between(*view, 1, 2), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseButtonRelease, Between(*view, 1, 2), Qt::NoButton);
    QCOMPARE(view->cursorPosition(), (MemoPosition{1, 2}));
    QVERIFY(!view->hasSelection());

    // Two pages down, Shift+click extends the selection from where the first click left the caret.
    view->verticalScrollBar()->setValue(2 * view->visibleLineCount());
    // Read back after scrolling, because the bar may have stopped at its maximum. The click on
    // screen row 3 then falls on line firstShown + 3.
    const int firstShown = static_cast<int>(view->firstVisibleLine());
    SendMouse(*view, QEvent::MouseButtonPress, Between(*view, 3, 4), Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(*view, QEvent::MouseButtonRelease, Between(*view, 3, 4), Qt::NoButton, Qt::ShiftModifier);
    const qsizetype last = firstShown + 3;
    QCOMPARE(view->anchorPosition(), (MemoPosition{1, 2}));
    QCOMPARE(view->cursorPosition(), (MemoPosition{static_cast<std::size_t>(last), 4}));
    const QString expected = Joined(lines, 1, last + 1).mid(2).chopped(3);
    QCOMPARE(view->selectedText(), expected);

    view->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void MemoViewTest::mouseDragSelects()
{
    const Lines lines = NumberedLines(60);
    const auto view = ShownMemo(lines);
    QVERIFY(view);
    SendMouse(*view, QEvent::MouseButtonPress, Between(*view, 0, 5), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseMove, Between(*view, 1, 3), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseMove, Between(*view, 2, 6), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseButtonRelease, Between(*view, 2, 6), Qt::NoButton);
    QCOMPARE(view->selectedText(), QStringLiteral("00\nline 01\nline 0"));

    // Dragged below the view, the view scrolls on and the selection grows with it.
    SendMouse(*view, QEvent::MouseButtonPress, Between(*view, 0, 0), Qt::LeftButton);
    // Thirty pixels below the viewport with the button still held. No further mouse event follows,
    // so whatever the caret gains after this comes from the view scrolling by itself.
    SendMouse(*view, QEvent::MouseMove, QPoint(20, view->viewport()->height() + 30), Qt::LeftButton);
    const std::size_t reached = view->cursorPosition().line;
    // Repeats the check while the event loop runs, which the view's own scrolling needs in order
    // to advance.
    QTRY_VERIFY(view->cursorPosition().line > reached + 2);
    QVERIFY(view->firstVisibleLine() > 0);
    SendMouse(*view, QEvent::MouseButtonRelease, QPoint(20, view->viewport()->height() + 30), Qt::NoButton);
    // After the release the caret must stay where it is; the wait gives a scroll that had not
    // stopped the time to show itself.
    const std::size_t stopped = view->cursorPosition().line;
    QTest::qWait(150);
    QCOMPARE(view->cursorPosition().line, stopped);
    QCOMPARE(view->anchorPosition(), (MemoPosition{0, 0}));
}

void MemoViewTest::doubleClickSelectsAWord()
{
    const auto view = ShownMemo(Lines{"abc defg hij"});
    QVERIFY(view);
    // The order in which a window system reports a double click: press, release, double click,
    // release. Column 5 lies inside "defg", which spans columns 4 to 8, and the spaces around it
    // stay out of the selection.
    SendMouse(*view, QEvent::MouseButtonPress, Between(*view, 0, 5), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseButtonRelease, Between(*view, 0, 5), Qt::NoButton);
    SendMouse(*view, QEvent::MouseButtonDblClick, Between(*view, 0, 5), Qt::LeftButton);
    SendMouse(*view, QEvent::MouseButtonRelease, Between(*view, 0, 5), Qt::NoButton);
    QCOMPARE(view->selectedText(), QStringLiteral("defg"));
}

void MemoViewTest::keyboardMoves_data()
{
    QTest::addColumn<MemoPosition>("startAnchor");
    QTest::addColumn<MemoPosition>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<MemoPosition>("anchor");
    QTest::addColumn<MemoPosition>("cursor");
    // Key and modifiers travel through the data table as plain ints; keyboardMoves turns them back
    // into Qt's types.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // The caret at `start` with nothing selected, or a selection from `startAnchor` to `start`.
    const auto row = [](const char* name, MemoPosition start, Qt::Key key, int modifiers, MemoPosition anchor,
                        MemoPosition cursor, std::optional<MemoPosition> startAnchor = std::nullopt) {
        // Without a start anchor both ends are `start`, so the row begins with a bare caret.
        QTest::newRow(name) << startAnchor.value_or(start) << start << int(key) << modifiers << anchor << cursor;
    };
    // Lines: "abcd", "ef", "ghijk", "line 03" ... "line 39".
    row("right", {0, 1}, Qt::Key_Right, none, {0, 2}, {0, 2});
    row("right at a line end goes on to the next line", {0, 4}, Qt::Key_Right, none, {1, 0}, {1, 0});
    row("left at a line start goes back to the line before", {1, 0}, Qt::Key_Left, none, {0, 4}, {0, 4});
    row("shift+right selects", {0, 1}, Qt::Key_Right, shift, {0, 1}, {0, 2});
    row("shift+right extends a selection", {0, 2}, Qt::Key_Right, shift, {0, 0}, {0, 3}, MemoPosition{0, 0});
    // With a selection, Left goes to its start, here {3, 2}, and not one character back from the
    // caret at {3, 6}. The next row has the caret at the start, and Right goes to the far end, not
    // to {3, 3}.
    row("left drops a selection at its start", {3, 6}, Qt::Key_Left, none, {3, 2}, {3, 2}, MemoPosition{3, 2});
    row("right drops a selection at its end", {3, 2}, Qt::Key_Right, none, {3, 6}, {3, 6}, MemoPosition{3, 6});
    row("ctrl+right goes to the next word", {3, 0}, Qt::Key_Right, ctrl, {3, 5}, {3, 5});
    row("ctrl+left goes back to the word's start", {3, 6}, Qt::Key_Left, ctrl, {3, 5}, {3, 5});
    row("down keeps the column", {0, 1}, Qt::Key_Down, none, {1, 1}, {1, 1});
    // Column 4 of "ghijk" does not exist in "ef", so the caret lands at its end, column 2.
    row("up to a shorter line stops at its end", {2, 4}, Qt::Key_Up, none, {1, 2}, {1, 2});
    row("shift+down selects a line", {0, 0}, Qt::Key_Down, shift, {0, 0}, {1, 0});
    row("up on the first line stays on it", {0, 2}, Qt::Key_Up, none, {0, 2}, {0, 2});
    row("end", {2, 1}, Qt::Key_End, none, {2, 5}, {2, 5});
    row("shift+home", {2, 3}, Qt::Key_Home, shift, {2, 3}, {2, 0});
    row("ctrl+home", {30, 2}, Qt::Key_Home, ctrl, {0, 0}, {0, 0});
    row("ctrl+end", {0, 2}, Qt::Key_End, ctrl, {39, 7}, {39, 7});
    row("ctrl+shift+end selects to the end", {0, 2}, Qt::Key_End, ctrl | shift, {0, 2}, {39, 7});
}

void MemoViewTest::keyboardMoves()
{
    QFETCH(MemoPosition, startAnchor);
    QFETCH(MemoPosition, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(MemoPosition, anchor);
    QFETCH(MemoPosition, cursor);
    Lines lines{"abcd", "ef", "ghijk"};
    // Dropping the first three numbered lines makes up for the three written out, so each numbered
    // line stands at the index it names.
    lines += NumberedLines(40).mid(3);
    const auto view = ShownMemo(lines);
    QVERIFY(view);
    view->setFocus();
    // When both positions are equal the second call selects nothing, so the same two calls set up
    // a caret or a selection.
    view->setCursorPosition(startAnchor);
    view->setCursorPosition(start, true);
    QTest::keyClick(view.get(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers::fromInt(modifiers));
    QCOMPARE(view->anchorPosition(), anchor);
    QCOMPARE(view->cursorPosition(), cursor);
    // The caret is on screen after every move.
    QVERIFY(view->cursorPosition().line >= view->firstVisibleLine());
    QVERIFY(view->cursorPosition().line < view->firstVisibleLine() + static_cast<std::size_t>(view->visibleLineCount()));
}

void MemoViewTest::pageKeysTurnAPage()
{
    const auto view = ShownMemo(NumberedLines(60));
    QVERIFY(view);
    view->setFocus();
    // Read from the view, so the test holds for whatever row count the font gives, provided two
    // pages fit within the 60 lines.
    const auto page = static_cast<std::size_t>(view->visibleLineCount());
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(view->cursorPosition(), (MemoPosition{page, 0}));
    QCOMPARE(view->firstVisibleLine(), page);
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(view->cursorPosition(), (MemoPosition{2 * page, 0}));
    QCOMPARE(view->anchorPosition(), (MemoPosition{0, 0}));
    QCOMPARE(view->selectedText(), Joined(NumberedLines(60), 0, static_cast<qsizetype>(2 * page)) + QLatin1Char('\n'));
    // Without Shift the move starts from the caret at 2 * page, not from the anchor, and drops the
    // selection.
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QCOMPARE(view->cursorPosition(), (MemoPosition{page, 0}));
    QVERIFY(!view->hasSelection());
}

void MemoViewTest::ctrlEndShowsTheLastLine()
{
    const auto view = ShownMemo(NumberedLines(60));
    QVERIFY(view);
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->cursorPosition(), (MemoPosition{59, 7}));
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    QCOMPARE(view->firstVisibleLine() + static_cast<std::size_t>(view->visibleLineCount()), std::size_t{60});
    // The last line is drawn in the last whole row.
    const QImage image = Shot(*view);
    const QColor background = view->viewport()->palette().color(QPalette::Base);
    QVERIFY(InkIn(image, RowBand(*view, view->visibleLineCount() - 1), background));
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->firstVisibleLine(), std::size_t{0});
}

void MemoViewTest::endOfALongLineScrollsSideways()
{
    const auto view = ShownMemo(Lines{QByteArray(300, 'W'), "short"});
    QVERIFY(view);
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_End);
    QCOMPARE(view->cursorPosition(), (MemoPosition{0, 300}));
    QScrollBar* horizontal = view->horizontalScrollBar();
    QVERIFY(horizontal->value() > 0);
    // The first line is also the longest, so bringing the caret to its end takes the bar to its
    // maximum.
    QCOMPARE(horizontal->value(), horizontal->maximum());
    QTest::keyClick(view.get(), Qt::Key_Home);
    QCOMPARE(horizontal->value(), 0);
}

void MemoViewTest::copyShortcutsWinOverTheWindowsShortcuts()
{
    QWidget window;
    // The window owns the view and deletes it, so there is no delete here.
    auto* view = new MemoView(&window);
    view->setFont(MemoFont());
    view->resize(300, 200);
    view->appendLine("first");
    view->appendLine(Sjis("二行目").toStdString());
    // The window has actions on the same keys; while the view has the focus, the keys are its own.
    int windowActions = 0;
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Copy), QKeySequence(QKeySequence::SelectAll)}) {
        auto* action = new QAction(&window);
        // An action's shortcut applies throughout its window by default, so these two would
        // compete with the view for the same keys.
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, &window, [&windowActions] { ++windowActions; });
        window.addAction(action);
    }
    window.show();
    // Shortcuts are matched only in the active window, so without this wait the actions could stay
    // silent for the wrong reason.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), Text("first\n二行目"));
    // The clipboard alone would not show whether a window action fired as well; the counter does.
    QCOMPARE(windowActions, 0);
}

void MemoViewTest::twoHundredThousandLinesCopyWhole()
{
    // Some megabytes: the lines lie in several blocks of the store.
    constexpr int kLines = 200000;
    // Not shown at any point: appending, selecting and copying have to work without a visible
    // window.
    MemoView view;
    QString expected;
    // One batch around the whole loop, so the scroll ranges are brought up to date at its end and
    // not for each of the 200000 lines.
    view.beginUpdate();
    for (int k = 0; k < kLines; ++k) {
        // Seven digits, a space and 件 are nine characters but ten bytes in CP932. The expected
        // text is built separately from Unicode, so the conversion is tested along with the
        // copying.
        const QByteArray line = QByteArray::number(k).rightJustified(7, '0') + Sjis(" 件");
        view.appendLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        if (k > 0) {
            expected += QLatin1Char('\n');
        }
        expected += QString::number(k).rightJustified(7, QLatin1Char('0')) + Text(" 件");
    }
    view.endUpdate();
    QCOMPARE(view.lineCount(), std::size_t{kLines});
    QApplication::clipboard()->clear();
    view.copyAll();
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(view.selectedText(), expected);
    QCOMPARE(view.cursorPosition(), (MemoPosition{kLines - 1, 9}));
}

void MemoViewTest::fontChangeMovesTheLines()
{
    const auto view = ShownMemo(NumberedLines(60));
    QVERIFY(view);
    // Kept before the font changes; the comparisons below, and the last check on the short view,
    // need the old height.
    const int smallHeight = view->lineHeight();
    const int smallRows = view->visibleLineCount();
    QCOMPARE(smallHeight, QFontMetrics(view->font()).height());

    view->setFont(MemoFont(26));
    QCoreApplication::processEvents();
    QCOMPARE(view->lineHeight(), QFontMetrics(MemoFont(26)).height());
    QVERIFY(view->lineHeight() > smallHeight);
    QVERIFY(view->visibleLineCount() < smallRows);
    QCOMPARE(view->verticalScrollBar()->maximum(), 60 - view->visibleLineCount());
    // The lines are drawn a new line height apart: the last whole row of the big font has its
    // line, and the rows below the text of a short view are blank.
    const QImage image = Shot(*view);
    const QColor background = view->viewport()->palette().color(QPalette::Base);
    QVERIFY(InkIn(image, RowBand(*view, view->visibleLineCount() - 1), background));
    const auto shortView = ShownMemo(Lines{"abc", "def"});
    QVERIFY(shortView);
    shortView->setFont(MemoFont(26));
    // Grabbed without running the event loop first, so the new height must already hold when the
    // view is painted.
    const QImage shortImage = Shot(*shortView);
    QVERIFY(InkIn(shortImage, RowBand(*shortView, 1), background));
    QVERIFY(!InkIn(shortImage, RowBand(*shortView, 2), background));
    // Two small line heights down, the old spacing would have left nothing. If the heights were 13
    // and 26, this area would start at 26, just where the second line now begins, so it must show
    // ink.
    QVERIFY(InkIn(shortImage, QRect(0, kMargin + smallHeight * 2, 100, shortView->lineHeight()), background));
    // A click lands on the line the new height puts there.
    QCOMPARE(view->positionAt(QPointF(kMargin, kMargin + 2.5 * view->lineHeight())).line, std::size_t{2});
}

void MemoViewTest::batchedUpdateWaitsForItsEnd()
{
    const auto view = ShownMemo(Lines{});
    QVERIFY(view);
    // Updates nest, so it takes as many ends as begins to finish the batch.
    view->beginUpdate();
    view->beginUpdate();
    for (int k = 0; k < 500; ++k) {
        view->appendLine("batched line");
    }
    view->endUpdate();
    QCoreApplication::processEvents();
    // The 500 lines are in and the event loop has run, but one begin is still open, so the range
    // must not have moved.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    QVERIFY(view->isUpdating());
    view->endUpdate();
    QVERIFY(!view->isUpdating());
    // Checked straight after the outer end, without running the event loop: the range must be
    // right when the call returns.
    QCOMPARE(view->verticalScrollBar()->maximum(), 500 - view->visibleLineCount());
    view->endUpdate();  // one too many changes nothing
    QVERIFY(!view->isUpdating());
}

void MemoViewTest::appendingFollowsTheEndOnlyWhenShown()
{
    const auto view = ShownMemo(Lines{});
    QVERIFY(view);
    for (const QByteArray& line : NumberedLines(50)) {
        view->appendLine(line.toStdString());
    }
    QCoreApplication::processEvents();
    // The view starts empty and so counts as standing at its end, and each appended line keeps it
    // there.
    QCOMPARE(view->verticalScrollBar()->value(), 50 - view->visibleLineCount());

    view->verticalScrollBar()->setValue(3);
    view->appendLine("more");
    QCoreApplication::processEvents();
    // Scrolled away from the end, the view stays on the line being read, while the range still
    // grows by one for the 51st line.
    QCOMPARE(view->verticalScrollBar()->value(), 3);
    QCOMPARE(view->verticalScrollBar()->maximum(), 51 - view->visibleLineCount());
}

void MemoViewTest::clearDropsEverything()
{
    const auto view = ShownMemo(Lines{QByteArray(300, 'W')} + NumberedLines(60));
    QVERIFY(view);
    view->setCursorPosition(MemoPosition{0, 250});
    view->setCursorPosition(MemoPosition{40, 2}, true);
    // Makes sure something was scrolled, as the zeros checked after clear would otherwise prove
    // nothing.
    QVERIFY(view->horizontalScrollBar()->value() > 0 || view->verticalScrollBar()->value() > 0);
    // Created after the selection is made, so it counts only what clear sends: a single signal,
    // however much is dropped.
    QSignalSpy selection(view.get(), &MemoView::selectionChanged);
    view->clear();
    QCOMPARE(selection.size(), 1);
    QCOMPARE(view->lineCount(), std::size_t{0});
    QVERIFY(!view->hasSelection());
    QCOMPARE(view->cursorPosition(), MemoPosition());
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    QCOMPARE(view->toPlainText(), QString());
    const QImage image = Shot(*view);
    QVERIFY(!InkIn(image, image.rect(), view->viewport()->palette().color(QPalette::Base)));
}

void MemoViewTest::scrollToTopAndEnd()
{
    const auto view = ShownMemo(Lines{QByteArray(300, 'W')} + NumberedLines(60));
    QVERIFY(view);
    view->setCursorPosition(MemoPosition{0, 280});
    view->setCursorPosition(MemoPosition{55, 3}, true);
    view->scrollToTop();
    QCOMPARE(view->cursorPosition(), MemoPosition());
    QVERIFY(!view->hasSelection());
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);

    view->scrollToEnd();
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // scrollToEnd moves the view only; the caret stays where scrollToTop put it.
    QCOMPARE(view->cursorPosition(), MemoPosition());
    // Lines appended and the end asked for at once, before the event loop has run.
    view->appendLine("last");
    view->scrollToEnd();
    // One wide line, 60 numbered ones and "last" make 62, so scrollToEnd must have counted the new
    // line without waiting for the event loop.
    QCOMPARE(view->firstVisibleLine() + static_cast<std::size_t>(view->visibleLineCount()), std::size_t{62});
}

void MemoViewTest::contextMenu()
{
    const auto view = ShownMemo(Lines{"abc", "def"});
    QVERIFY(view);
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = view->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    // Showing the menu may take a turn of the event loop, hence the repeated check.
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text() + QLatin1Char('\t') + action->shortcut().toString();
            enabled << action->isEnabled();
        }
    }
    QCOMPARE(texts, QStringList({Text("コピー (&C)\tCtrl+C"), Text("すべて選択 (&A)\tCtrl+A")}));
    QCOMPARE(enabled, QList<bool>({false, true}));  // nothing selected to copy yet
    // Relies on select all being the last entry, with no separator after it.
    menu->actions().last()->trigger();
    QCOMPARE(view->selectedText(), QStringLiteral("abc\ndef"));
    menu->close();
    QTRY_VERIFY(view->findChild<QMenu*>() == nullptr);  // the menu goes when closed
}

void MemoViewTest::customContextMenuIsTheCallers()
{
    const auto view = ShownMemo(Lines{"abc"});
    QVERIFY(view);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy requested(view.get(), &QWidget::customContextMenuRequested);
    const QPoint at(12, 7);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QCOMPARE(requested.size(), 1);
    // The position arrives in viewport coordinates, the same point the event carried.
    QCOMPARE(requested.first().first().toPoint(), at);
    QVERIFY(view->findChild<QMenu*>() == nullptr);
}

// Makes the QApplication that the widgets and clipboard need, then runs the slots. The moc output
// is included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(MemoViewTest)
#include "tst_memoview.moc"
