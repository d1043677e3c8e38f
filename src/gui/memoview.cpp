// SPDX-License-Identifier: MIT
#include "memoview.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "qtsjis.h"

namespace kazoemi {
namespace {

// Space around the text, as a plain-text edit leaves it.
constexpr int kMargin = MemoView::kTextMargin;
constexpr int kCaretWidth = 1;
// A line is laid out unwrapped, in a width that only has to exceed any real line's (a million
// half-width characters) and stay within what text layout measures; the scroll range ends there.
constexpr qreal kLayoutWidth = 8'000'000;
// While a drag holds the pointer outside the view, the view scrolls on this often.
constexpr int kDragScrollMs = 50;

}  // namespace

MemoView::MemoView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Without wrapping a stored line takes exactly one row, which is why the vertical scroll bar
    // can count lines.
    m_option.setWrapMode(QTextOption::NoWrap);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // The metrics come first: updateScrollBars divides by the line height they set.
    updateMetrics();
    updateScrollBars();
}

MemoView::~MemoView() = default;

// ---- the text -------------------------------------------------------------------------------

void MemoView::appendLine(std::string_view sjis)
{
    m_lines.append(sjis);
    noteAppended();
}

// Adds all the lines before noting them once. An empty list changes nothing and posts no refresh.
void MemoView::appendLines(const std::vector<std::string>& sjisLines)
{
    for (const std::string& line : sjisLines) {
        m_lines.append(line);
    }
    if (!sjisLines.empty()) {
        noteAppended();
    }
}

// Empties the text and forgets what was measured or remembered about it: the caret, the wanted x
// and the widest line drawn. The lines go first, so a slot called by setSelection already finds
// the view empty.
void MemoView::clear()
{
    m_lines.clear();
    m_wantedX = -1;
    m_widestSeen = 0;
    setSelection(MemoPosition(), MemoPosition());
    // An empty view shows its end, so the lines that come next are followed.
    m_pending = true;
    m_followEnd = true;
    horizontalScrollBar()->setValue(0);
    // Inside a batch the pending flags stay set for endUpdate, so lines appended after the clear
    // are followed to the end.
    if (!isUpdating()) {
        refresh();
    }
}

QString MemoView::lineText(std::size_t k) const
{
    return ToQString(m_lines.line(k));
}

QString MemoView::toPlainText() const
{
    QString out;
    appendText(out, 0, lineCount());
    return out;
}

// Appends lines `first` up to but not including `last` to `out`, with line ends between them but
// none after the last one; selectedText adds that one itself.
void MemoView::appendText(QString& out, std::size_t first, std::size_t last) const
{
    const std::vector<std::string_view> runs = m_lines.runs(first, last);
    std::size_t bytes = 0;
    for (std::string_view run : runs) {
        bytes += run.size();
    }
    // A CP932 character of one or two bytes is one UTF-16 unit, and so is a broken byte's U+FFFD.
    out.reserve(out.size() + static_cast<qsizetype>(bytes));
    // Each run ends at a line end, so converting run by run gives what converting line by line does.
    for (std::string_view run : runs) {
        out += ToQString(run);
    }
}

// The line as drawn, with control characters made visible: 0x07 becomes U+2407. Each replacement
// is one unit for one unit, so a column means the same here as in lineText, which copying reads to
// get the real characters. Tabs stay for the layout to expand.
QString MemoView::shownLine(std::size_t k) const
{
    QString text = lineText(k);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F) {
            // The Control Pictures block: U+2400 + the code, U+2421 for DEL.
            c = QChar(static_cast<char16_t>(u == 0x7F ? 0x2421 : 0x2400 + u));
        }
    }
    return text;
}

qsizetype MemoView::lineLength(std::size_t k) const
{
    return k < lineCount() ? lineText(k).size() : 0;
}

// ---- batched updates ------------------------------------------------------------------------

void MemoView::beginUpdate()
{
    // Batches nest by count; only the endUpdate that brings the count back to 0 refreshes the
    // view.
    ++m_batchDepth;
}

void MemoView::endUpdate()
{
    // An end without a matching begin is ignored and leaves the count at 0.
    if (m_batchDepth == 0) {
        return;
    }
    if (--m_batchDepth == 0) {
        refresh();
    }
}

void MemoView::noteAppended()
{
    // Only the first append since the last refresh decides whether to follow the end. The scroll
    // range does not yet include the new lines, so showsEnd still tells what the user was looking
    // at; a resize before the refresh could extend the range and change that answer.
    if (!m_pending) {
        m_pending = true;
        m_followEnd = showsEnd();
    }
    postRefresh();
}

// Queues one refresh for the event loop, so a thousand appends in a row cost a single update.
// During a batch nothing is posted, since endUpdate refreshes.
void MemoView::postRefresh()
{
    if (isUpdating() || m_refreshPosted) {
        return;
    }
    m_refreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so that a change arriving from now on can post again. If
            // a batch has begun meanwhile, refresh does nothing and endUpdate makes up for it.
            m_refreshPosted = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// Brings the scroll bars and the picture up to date with the text. The range has to grow before
// the value is set, because a scroll bar clamps its value to its range: with 20 rows, going from
// 100 to 110 lines moves the maximum from 80 to 90, and only then can the view follow to 90.
void MemoView::refresh()
{
    if (isUpdating()) {
        return;
    }
    const bool follow = m_pending && m_followEnd;
    m_pending = false;
    updateScrollBars();
    if (follow) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    viewport()->update();
}

// A text that fits the view has a maximum of 0 and so counts as showing its end.
bool MemoView::showsEnd() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

// ---- metrics and scroll bars ----------------------------------------------------------------

void MemoView::updateMetrics()
{
    // At least 1, because visibleLineCount and positionAt divide by it.
    m_lineHeight = std::max(1, QFontMetrics(font()).height());
    m_halfWidth = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
    // The widest line was measured in the old font, so its width no longer holds.
    m_widestSeen = 0;
}

int MemoView::contentWidth() const
{
    // Measuring every line as it comes would lay each one out. In the fixed-pitch font a CP932
    // byte is half a full-width character, so the longest line's bytes give its width; a line
    // that turns out wider when drawn (a tab) widens the range then.
    const qreal estimate = static_cast<qreal>(m_lines.longestLine()) * m_halfWidth;
    // At 6 pixels per half-width character, a longest line of 80 bytes gives 480 pixels, plus both
    // margins and room for the caret after the last character.
    const qreal width = 2 * kMargin + std::max(estimate, m_widestSeen) + kCaretWidth;
    return static_cast<int>(std::ceil(std::min(width, kLayoutWidth)));
}

// The vertical bar counts lines and its value is the top line; the horizontal bar counts pixels.
// To be called after each change of the text, the font or the view's size.
void MemoView::updateScrollBars()
{
    const int rows = visibleLineCount();
    const std::size_t count = lineCount();
    // 30 lines in 10 rows give a last top line of 20. The comparison comes first because the
    // unsigned subtraction would wrap for a text shorter than the view.
    const std::size_t maxTop = count > static_cast<std::size_t>(rows) ? count - static_cast<std::size_t>(rows) : 0;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::min<std::size_t>(maxTop, INT_MAX)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);

    const int viewWidth = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, contentWidth() - viewWidth));
    horizontal->setPageStep(std::max(1, viewWidth));
    // One step is two half-width characters, that is, one full-width character.
    horizontal->setSingleStep(std::max(1, static_cast<int>(std::lround(2 * m_halfWidth))));
}

std::size_t MemoView::firstVisibleLine() const
{
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

// Counts whole lines only: 165 pixels below the top margin at 16 pixels a line are 10 rows. Even a
// view lower than one line counts as one row, so paging still moves.
int MemoView::visibleLineCount() const
{
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

void MemoView::scrollToTop()
{
    setSelection(MemoPosition(), MemoPosition());
    m_wantedX = -1;
    // Outside a batch this uses up a pending follow of the end, which the posted refresh would
    // otherwise carry out after this scroll and so undo it.
    if (m_pending) {
        refresh();
    }
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void MemoView::scrollToEnd()
{
    // Either branch brings the range up to date before the value is set to its maximum. Within a
    // batch refresh would do nothing, so the bars are updated directly.
    if (m_pending && !isUpdating()) {
        refresh();
    } else {
        updateScrollBars();
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// ---- laying out and drawing -----------------------------------------------------------------

void MemoView::layOut(QTextLayout& layout) const
{
    layout.setTextOption(m_option);
    // Keeps the shaped text after endLayout, so that measuring and drawing it need not shape it
    // again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    // One line is enough: with wrapping off it takes the whole text.
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kLayoutWidth);
    }
    layout.endLayout();
}

// The x of a column within its line, without the margin or the horizontal scroll. A position past
// the last line gives 0.
qreal MemoView::cursorX(MemoPosition position) const
{
    if (position.line >= lineCount()) {
        return 0;
    }
    QTextLayout layout(shownLine(position.line), font(), viewport());
    layOut(layout);
    return layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(static_cast<int>(position.column)) : 0;
}

// Turns a viewport point into the nearest text position; the inverse of how paintEvent places
// lines. Points above or below the text give the first or last line, and an empty text gives the
// start.
MemoPosition MemoView::positionAt(QPointF point) const
{
    const std::size_t count = lineCount();
    if (count == 0) {
        return MemoPosition();
    }
    // Floor and not truncation: a point just above the first row has to give row -1, not 0, or
    // dragging above the view would not scroll up.
    const double row = std::floor((point.y() - kMargin) / m_lineHeight);
    // Clamped as a double, since an unsigned line number would wrap when the row is negative.
    const double line = std::clamp(static_cast<double>(firstVisibleLine()) + row, 0.0, static_cast<double>(count - 1));
    MemoPosition at;
    at.line = static_cast<std::size_t>(line);
    QTextLayout layout(shownLine(at.line), font(), viewport());
    layOut(layout);
    if (layout.lineCount() > 0) {
        const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
        at.column = layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
    }
    return at;
}

void MemoView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const std::size_t count = lineCount();
    const std::size_t top = firstVisibleLine();
    const qreal left = kMargin - horizontalScrollBar()->value();
    // The anchor may lie before or after the caret, so the ends are put into text order first.
    const MemoPosition start = std::min(m_anchor, m_cursor);
    const MemoPosition end = std::max(m_anchor, m_cursor);
    const QPalette& colours = palette();
    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    painter.setPen(colours.color(QPalette::Text));
    const bool caretShown = hasFocus();
    // Kept to see after the loop whether a line drawn here turned out wider than the estimate.
    const int widthBefore = contentWidth();

    for (std::size_t k = top; k < count; ++k) {
        const qreal y = kMargin + static_cast<qreal>(k - top) * m_lineHeight;
        if (y > area.bottom()) {
            break;
        }
        // Lines wholly above the area to repaint are skipped before the costly layout.
        if (y + m_lineHeight < area.top()) {
            continue;
        }
        QTextLayout layout(shownLine(k), font(), viewport());
        layOut(layout);
        if (layout.lineCount() == 0) {
            continue;
        }
        const QTextLine line = layout.lineAt(0);
        m_widestSeen = std::max(m_widestSeen, line.naturalTextWidth());
        QList<QTextLayout::FormatRange> selections;
        if (hasSelection() && k >= start.line && k <= end.line) {
            const qsizetype from = k == start.line ? start.column : 0;
            const qsizetype to = k == end.line ? end.column : layout.text().size();
            // An empty range is left out; an empty line inside the selection shows only the
            // line-end cell below.
            if (to > from) {
                selections.append({static_cast<int>(from), static_cast<int>(to - from), selected});
            }
            if (k < end.line) {
                // The line end is selected too: shown as a half-width cell after the text.
                const qreal endX = line.cursorToX(static_cast<int>(layout.text().size()));
                painter.fillRect(QRectF(left + endX, y, m_halfWidth, m_lineHeight), colours.brush(QPalette::Highlight));
            }
        }
        layout.draw(&painter, QPointF(left, y), selections);
        // The caret is drawn after the text, so it lies on top, and only while the view has the
        // focus.
        if (caretShown && k == m_cursor.line) {
            const qreal x = line.cursorToX(static_cast<int>(m_cursor.column));
            painter.fillRect(QRectF(left + x, y, kCaretWidth, m_lineHeight), colours.brush(QPalette::Text));
        }
    }
    // Posted and not done here, because a refresh changes the scroll bars and asks for another
    // paint. That paint finds the width already recorded, so it does not go on repeating.
    if (contentWidth() != widthBefore) {
        postRefresh();
    }
}

void MemoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void MemoView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The new line height has to be known before the scroll bars are worked out from it.
        updateMetrics();
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// ---- caret and selection --------------------------------------------------------------------

void MemoView::setSelection(MemoPosition anchor, MemoPosition cursor)
{
    if (anchor == m_anchor && cursor == m_cursor) {
        return;
    }
    const bool hadSelection = hasSelection();
    const bool moved = cursor != m_cursor;
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
    // Also tells when a selection disappears, but stays silent for a plain caret move. Both fields
    // are already set, so a slot reads the new state.
    if (hadSelection || hasSelection()) {
        emit selectionChanged();
    }
    if (moved) {
        emit cursorPositionChanged();
    }
}

// Moves the caret to the nearest existing position and scrolls to it. With keepAnchor the
// selection stretches from the old anchor; without it, it collapses to the caret.
void MemoView::setCursorPosition(MemoPosition position, bool keepAnchor)
{
    const std::size_t count = lineCount();
    if (count == 0) {
        position = MemoPosition();
    } else {
        // The line is limited first, as the column's limit is the length of that line.
        position.line = std::min(position.line, count - 1);
        position.column = std::clamp<qsizetype>(position.column, 0, lineLength(position.line));
    }
    setSelection(keepAnchor ? m_anchor : position, position);
    // Any move through here forgets the wanted x; moveByKey puts it back after vertical moves.
    m_wantedX = -1;
    ensureCursorVisible();
}

void MemoView::ensureCursorVisible()
{
    // Lines appended but not yet refreshed lie outside the scroll range, where setValue could not
    // reach them.
    if (m_pending && !isUpdating()) {
        refresh();
    }
    QScrollBar* vertical = verticalScrollBar();
    const std::size_t top = firstVisibleLine();
    const std::size_t rows = static_cast<std::size_t>(visibleLineCount());
    if (m_cursor.line < top) {
        vertical->setValue(static_cast<int>(m_cursor.line));
    } else if (m_cursor.line >= top + rows) {
        vertical->setValue(static_cast<int>(std::min<std::size_t>(m_cursor.line - rows + 1, INT_MAX)));
    }
    if (m_cursor.line >= lineCount()) {
        return;
    }
    QTextLayout layout(shownLine(m_cursor.line), font(), viewport());
    layOut(layout);
    if (layout.lineCount() == 0) {
        return;
    }
    const QTextLine line = layout.lineAt(0);
    // A line wider than the range allows for, one with tabs for example, has to widen it before
    // the bar can reach the caret.
    if (line.naturalTextWidth() > m_widestSeen) {
        m_widestSeen = line.naturalTextWidth();
        updateScrollBars();
    }
    // In content coordinates, where the horizontal scroll bar's value is the viewport's left
    // edge. The margin beside the caret comes into view with it, as it does at either end.
    const qreal x = kMargin + line.cursorToX(static_cast<int>(m_cursor.column));
    const int left = static_cast<int>(std::floor(x)) - kMargin;
    const int right = static_cast<int>(std::ceil(x + kCaretWidth + kMargin));
    QScrollBar* horizontal = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    if (left < horizontal->value()) {
        horizontal->setValue(left);
    } else if (right > horizontal->value() + viewWidth) {
        // Scrolls just far enough: a right edge at 520 in a view 300 pixels wide gives 220.
        horizontal->setValue(right - viewWidth);
    }
}

// Joins the selected parts with line feeds: the rest of the first line, the whole lines between,
// then the start of the last. It reads the stored text, so control characters are copied as
// themselves and not as their pictures.
QString MemoView::selectedText() const
{
    if (!hasSelection()) {
        return QString();
    }
    const MemoPosition start = std::min(m_anchor, m_cursor);
    const MemoPosition end = std::max(m_anchor, m_cursor);
    if (start.line == end.line) {
        return lineText(start.line).mid(start.column, end.column - start.column);
    }
    QString out = lineText(start.line).mid(start.column);
    out += QLatin1Char('\n');
    // With two neighbouring lines there is nothing between, and adding the second line feed would
    // insert an empty line.
    if (end.line > start.line + 1) {
        appendText(out, start.line + 1, end.line);
        out += QLatin1Char('\n');
    }
    out += lineText(end.line).left(end.column);
    return out;
}

void MemoView::selectAll()
{
    const std::size_t count = lineCount();
    if (count == 0) {
        return;
    }
    // Set directly and not through setCursorPosition, so the view stays where it is instead of
    // scrolling to the end.
    setSelection(MemoPosition(), MemoPosition{count - 1, lineLength(count - 1)});
    m_wantedX = -1;
}

void MemoView::copy()
{
    // Leaves the clipboard's contents alone when nothing is selected.
    if (!hasSelection()) {
        return;
    }
    QGuiApplication::clipboard()->setText(selectedText());
}

void MemoView::copyAll()
{
    selectAll();
    copy();
}

void MemoView::offerSelectionToX11()
{
    // Where the system has a selection clipboard (X11), a mouse selection is offered there, for
    // a middle click to paste as in any text field.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

// Builds a new menu for each call, since the enabled states are taken from the text and selection
// at that moment. The caller decides when it is deleted.
QMenu* MemoView::createStandardContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(QStringLiteral("コピー (&C)"));
    copyAction->setShortcut(QKeySequence::Copy);
    // Shows the key in the menu but limits it to the widget holding the action, so it does not
    // compete with keyPressEvent.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &MemoView::copy);
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(QStringLiteral("すべて選択 (&A)"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setShortcutContext(Qt::WidgetShortcut);
    selectAllAction->setEnabled(lineCount() > 0);
    connect(selectAllAction, &QAction::triggered, this, &MemoView::selectAll);
    return menu;
}

// ---- keyboard -------------------------------------------------------------------------------

bool MemoView::event(QEvent* event)
{
    // Copy and select all are this view's own while it has the focus, whatever shortcuts the
    // window around it has on the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles, instead of triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MemoView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    if (moveByKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// One character or word onward. From a line's end it goes to the start of the next line, and at
// the end of the text it stays put.
MemoPosition MemoView::nextPosition(MemoPosition from, bool word) const
{
    const QString text = shownLine(from.line);
    if (from.column >= text.size()) {
        return from.line + 1 < lineCount() ? MemoPosition{from.line + 1, 0} : from;
    }
    // Only the text's character and word boundaries are asked for, so no line needs laying out.
    QTextLayout layout(text, font(), viewport());
    return {from.line, layout.nextCursorPosition(static_cast<int>(from.column),
                                                 word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters)};
}

// The mirror of nextPosition: from column 0 it goes to the end of the line before, and at the
// start of the text it stays put.
MemoPosition MemoView::previousPosition(MemoPosition from, bool word) const
{
    if (from.column <= 0) {
        return from.line > 0 ? MemoPosition{from.line - 1, lineLength(from.line - 1)} : from;
    }
    QTextLayout layout(shownLine(from.line), font(), viewport());
    return {from.line, layout.previousCursorPosition(static_cast<int>(from.column),
                                                     word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters)};
}

MemoPosition MemoView::verticalMove(MemoPosition from, std::ptrdiff_t lines)
{
    const std::size_t count = lineCount();
    if (count == 0) {
        return MemoPosition();
    }
    if (m_wantedX < 0) {
        m_wantedX = cursorX(from);
    }
    const auto target = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(from.line) + lines, 0, static_cast<std::ptrdiff_t>(count - 1)));
    QTextLayout layout(shownLine(target), font(), viewport());
    layOut(layout);
    MemoPosition to{target, 0};
    if (layout.lineCount() > 0) {
        to.column = layout.lineAt(0).xToCursor(m_wantedX, QTextLine::CursorBetweenCharacters);
    }
    return to;
}

// Finds the movement the key stands for on this platform, works out the target and sets the caret
// there. Returns false, with nothing changed, for a key that is no movement.
bool MemoView::moveByKey(QKeyEvent* event)
{
    using K = QKeySequence;
    struct KeyMove {
        K::StandardKey move;
        K::StandardKey select;
        int kind;
    };
    enum { NextChar, PreviousChar, NextWord, PreviousWord, NextLine, PreviousLine, NextPage,
           PreviousPage, StartOfLine, EndOfLine, StartOfText, EndOfText };
    static const KeyMove kMoves[] = {
        {K::MoveToNextChar, K::SelectNextChar, NextChar},
        {K::MoveToPreviousChar, K::SelectPreviousChar, PreviousChar},
        {K::MoveToNextWord, K::SelectNextWord, NextWord},
        {K::MoveToPreviousWord, K::SelectPreviousWord, PreviousWord},
        {K::MoveToNextLine, K::SelectNextLine, NextLine},
        {K::MoveToPreviousLine, K::SelectPreviousLine, PreviousLine},
        {K::MoveToNextPage, K::SelectNextPage, NextPage},
        {K::MoveToPreviousPage, K::SelectPreviousPage, PreviousPage},
        {K::MoveToStartOfLine, K::SelectStartOfLine, StartOfLine},
        {K::MoveToEndOfLine, K::SelectEndOfLine, EndOfLine},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, StartOfText},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, EndOfText},
    };
    int kind = -1;
    bool select = false;
    for (const KeyMove& move : kMoves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            kind = move.kind;
            // Whether the selecting form of the key matched decides if the anchor stays.
            select = event->matches(move.select);
            break;
        }
    }
    if (kind < 0) {
        return false;
    }
    const std::size_t count = lineCount();
    const std::size_t last = count > 0 ? count - 1 : 0;
    const MemoPosition start = std::min(m_anchor, m_cursor);
    const MemoPosition end = std::max(m_anchor, m_cursor);
    MemoPosition to = m_cursor;
    bool keepWantedX = false;
    switch (kind) {
    case NextChar:
        // Without Shift, a selection collapses to its end rather than moving on from the caret.
        to = hasSelection() && !select ? end : nextPosition(m_cursor, false);
        break;
    case PreviousChar:
        to = hasSelection() && !select ? start : previousPosition(m_cursor, false);
        break;
    case NextWord:
        to = nextPosition(m_cursor, true);
        break;
    case PreviousWord:
        to = previousPosition(m_cursor, true);
        break;
    case NextLine:
    case PreviousLine:
    case NextPage:
    case PreviousPage: {
        // A page is as many lines as are wholly visible, so no line is skipped between pages.
        const std::ptrdiff_t rows = kind == NextLine || kind == PreviousLine ? 1 : visibleLineCount();
        const std::ptrdiff_t lines = kind == NextLine || kind == NextPage ? rows : -rows;
        to = verticalMove(m_cursor, lines);
        if (kind == NextPage || kind == PreviousPage) {
            // The page turns under the caret, which keeps its place on the screen.
            QScrollBar* vertical = verticalScrollBar();
            vertical->setValue(vertical->value() + static_cast<int>(lines));
        }
        keepWantedX = true;
        break;
    }
    case StartOfLine:
        to.column = 0;
        break;
    case EndOfLine:
        to.column = lineLength(m_cursor.line);
        break;
    case StartOfText:
        to = MemoPosition();
        break;
    case EndOfText:
        to = MemoPosition{last, lineLength(last)};
        break;
    default:
        break;
    }
    // setCursorPosition clears the wanted x, so a vertical move saves it first and restores it
    // afterwards.
    const qreal keptX = keepWantedX ? m_wantedX : -1;
    setCursorPosition(to, select);
    m_wantedX = keptX;
    return true;
}

// ---- mouse ----------------------------------------------------------------------------------

void MemoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // With Shift held, the click extends the selection from the existing anchor.
    setCursorPosition(positionAt(event->position()), (event->modifiers() & Qt::ShiftModifier) != 0);
    m_dragging = true;
    m_dragPoint = event->position();
    event->accept();
}

void MemoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || (event->buttons() & Qt::LeftButton) == 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    dragTo(event->position());
    event->accept();
}

// Extends the selection to the pointer, for mouse moves and timer ticks alike. While the pointer
// rests below the view, each call puts the caret on a line past the edge and scrolls, so the same
// point means a later line next time.
void MemoView::dragTo(QPointF point)
{
    m_dragPoint = point;
    // Outside the view the selection goes on growing while the pointer rests: each tick of the
    // timer scrolls a line by moving the caret just past the edge.
    if (viewport()->rect().contains(point.toPoint())) {
        m_dragScroll.stop();
    } else if (!m_dragScroll.isActive()) {
        m_dragScroll.start(kDragScrollMs, this);
    }
    setCursorPosition(positionAt(point), true);
}

void MemoView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_dragScroll.timerId()) {
        if (m_dragging) {
            dragTo(m_dragPoint);
        } else {
            m_dragScroll.stop();
        }
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void MemoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    m_dragScroll.stop();
    // Offered once, when the drag ends, so the text is not built anew for each mouse move.
    offerSelectionToX11();
    event->accept();
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || lineCount() == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, as the text's word boundaries have it (a run of kanji, a
    // number, a run of spaces).
    const MemoPosition at = positionAt(event->position());
    const QString text = lineText(at.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at.column);
    qsizetype from = at.column;
    // Inside a word or at the end of the line, steps back to where the word begins; at any other
    // boundary the word starting there is taken. In "count 123", column 7 or 9 selects columns 6
    // to 9. A result of -1, as on an empty line, becomes 0.
    if (!finder.isAtBoundary() || at.column == text.size()) {
        from = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    }
    finder.setPosition(from);
    qsizetype to = finder.toNextBoundary();
    if (to < 0) {
        to = text.size();
    }
    setSelection(MemoPosition{at.line, from}, MemoPosition{at.line, to});
    m_wantedX = -1;
    // Moving the mouse before the button is released must not change the selected word.
    m_dragging = false;
    offerSelectionToX11();
    event->accept();
}

void MemoView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once, so the menu has to outlive this call and deletes itself when closed.
    menu->popup(event->globalPos());
    event->accept();
}

void MemoView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so gaining it needs a repaint, and losing it needs
    // another.
    viewport()->update();
}

void MemoView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace kazoemi
