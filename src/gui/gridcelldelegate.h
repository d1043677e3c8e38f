// SPDX-License-Identifier: MIT
#pragma once
// Drawing of the result grid's data cells (SgListDrawCell).
#include <QStyledItemDelegate>

namespace kazoemi {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The whole value in a tooltip over a cell whose text does not fit (ShownText elides it).
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Draws one data cell in `rect`: the whole rectangle filled (button face for the fixed
    // column 0, highlight for a selected cell, the window colour otherwise), then the text on
    // one line, 8 pixels in from the left and right edges, centred for column 2 and right-aligned
    // for the others (the added columns 7.. as well), "&" drawn as itself, and kept inside the
    // inset rectangle: a value wider than it is drawn as ShownText gives it.
    // The frequency's decimal point is drawn level with the digits' foot (PeriodDrop).
    static void SgListDrawCell(QPainter* painter, const QRect& rect, int column, bool selected,
                               const QString& text, const QPalette& palette, const QFont& font);

    // Height of the grid's rows and of its header row for `font`: 24 pixels, or as much as the
    // font's line and 2 pixels above and below it take when that is more (from about 16 points).
    static int RowHeight(const QFont& font);

    // How many pixels `font` draws its period below the foot of its digits (0 for most fonts):
    // the frequency column (4) lifts its decimal point by that much, so that it does not read as
    // a comma.
    static int PeriodDrop(const QFont& font);

    // What a cell of `column` shows of `text` in `width` pixels: the text when it fits; a number
    // that does not is cut after its leading digits with "…". The character (column 2) is never
    // elided.
    static QString ShownText(int column, const QString& text, int width, const QFont& font);
    // The tooltip of a cell `cellWidth` pixels wide that holds `text`: the whole text when the
    // cell shows less of it, else nothing.
    static QString ToolTipText(int column, const QString& text, int cellWidth, const QFont& font);

    static constexpr int kInset = 8;
    static constexpr int kMinRowHeight = 24;
};

}  // namespace kazoemi
