// SPDX-License-Identifier: MIT
#pragma once
// MemoView: a read-only, unwrapped view of many lines of CP932 text, for the report and the
// progress log.
//
// A QPlainTextEdit keeps every line as a laid-out block, some kilobytes a line; a survey of a
// million files writes tens of millions of lines. This view keeps the lines' bytes once, in a
// LineStore, and converts and lays out only the lines on screen, at paint time. What a reader does
// with a memo still works: scrolling, selecting with the mouse and the keyboard, copying (a
// selection of a million lines is converted in one go), Ctrl+A, Ctrl+C, Ctrl+Home and Ctrl+End,
// a context menu.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointF>
#include <QString>
#include <QTextOption>

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/linestore.h"

class QMenu;
class QTextLayout;

namespace kazoemi {

// A place in the text between two characters: a line, and a column counted in UTF-16 code units
// of that line as shown (0 is before its first character).
struct MemoPosition {
    std::size_t line = 0;
    qsizetype column = 0;
    friend auto operator<=>(const MemoPosition&, const MemoPosition&) = default;
};

class MemoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Pixels between the text and the view's edges.
    static constexpr int kTextMargin = 4;

    explicit MemoView(QWidget* parent = nullptr);
    ~MemoView() override;

    // ---- the text ----
    // Appends one line of CP932 text (a "\n" inside it is shown as a mark and copied as it is).
    // Outside a batched update the scroll bars and the screen catch up the next time the event
    // loop runs, once for any number of lines; a view showing its last line keeps showing it.
    void appendLine(std::string_view sjis);
    void appendLines(const std::vector<std::string>& sjisLines);
    // Drops every line, the selection and the scroll position.
    void clear();
    std::size_t lineCount() const { return m_lines.lineCount(); }
    // The lines as appended, CP932.
    const LineStore& lineStore() const { return m_lines; }
    // Line `k` as the reader sees it; broken bytes are U+FFFD.
    QString lineText(std::size_t k) const;
    // The whole text, lines joined with "\n".
    QString toPlainText() const;

    // ---- batched updates ----
    // Between beginUpdate and endUpdate (they nest) appending costs only the store: the scroll
    // bars and the screen are brought up to date once, at the outermost endUpdate.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_batchDepth > 0; }

    // ---- scrolling ----
    // Caret to the start of the text, selection dropped, both scroll bars to their start.
    void scrollToTop();
    // The last line into view at the bottom; the caret stays where it is.
    void scrollToEnd();
    // The line shown at the top, and how many whole lines the view shows.
    std::size_t firstVisibleLine() const;
    int visibleLineCount() const;
    // Pixels from one line to the next, from the font's metrics.
    int lineHeight() const { return m_lineHeight; }

    // ---- caret and selection ----
    // The selection runs from the anchor to the caret; empty when they meet.
    MemoPosition cursorPosition() const { return m_cursor; }
    MemoPosition anchorPosition() const { return m_anchor; }
    // Moves the caret (clamped to the text) and brings it into view; `keepAnchor` extends the
    // selection instead of dropping it.
    void setCursorPosition(MemoPosition position, bool keepAnchor = false);
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // The position under `point` in viewport coordinates, clamped to the text.
    MemoPosition positionAt(QPointF point) const;
    // A menu of コピー and すべて選択 acting on this view, for the caller to show and delete.
    QMenu* createStandardContextMenu(QWidget* parent = nullptr);

public slots:
    void selectAll();
    // The selection to the clipboard; nothing happens without a selection.
    void copy();
    // Selects the whole text and copies it; the text stays selected.
    void copyAll();

signals:
    void selectionChanged();
    void cursorPositionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The line as drawn: control characters as visible marks of the same length, so columns of
    // the drawn and the copied text agree.
    QString shownLine(std::size_t k) const;
    // Lays `text` out as one unwrapped line in the view's font.
    void layOut(QTextLayout& layout) const;
    qreal cursorX(MemoPosition position) const;
    qsizetype lineLength(std::size_t k) const;
    // Lines [first, last) joined with "\n", appended to `out`.
    void appendText(QString& out, std::size_t first, std::size_t last) const;

    void noteAppended();
    void postRefresh();
    // Brings the scroll bars up to the lines and the font and repaints; follows the end when the
    // view showed its last line before the lines came.
    void refresh();
    void updateScrollBars();
    void updateMetrics();
    int contentWidth() const;
    bool showsEnd() const;
    void ensureCursorVisible();
    void setSelection(MemoPosition anchor, MemoPosition cursor);
    // Moves for the keyboard; false when the key is not one of them.
    bool moveByKey(QKeyEvent* event);
    MemoPosition nextPosition(MemoPosition from, bool word) const;
    MemoPosition previousPosition(MemoPosition from, bool word) const;
    MemoPosition verticalMove(MemoPosition from, std::ptrdiff_t lines);
    void dragTo(QPointF point);
    void offerSelectionToX11();

    LineStore m_lines;
    MemoPosition m_anchor;
    MemoPosition m_cursor;
    // The caret's x kept over up and down moves, so it comes back to its column after a short line.
    qreal m_wantedX = -1;

    int m_batchDepth = 0;
    bool m_refreshPosted = false;
    bool m_pending = false;    // lines came or went since the scroll bars last caught up
    bool m_followEnd = false;  // the view showed its last line when they started to come

    int m_lineHeight = 1;
    qreal m_halfWidth = 1;     // advance of a single-byte character: the width of one CP932 byte
    qreal m_widestSeen = 0;    // widest line laid out so far, which may beat the estimate (tabs)
    QTextOption m_option;

    bool m_dragging = false;
    QPointF m_dragPoint;
    QBasicTimer m_dragScroll;
};

}  // namespace kazoemi
