#include "gridcelldelegate.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "resulttablemodel.h"

namespace kazoemi {

int GridCellDelegate::RowHeight(const QFont& font)
{
    return std::max(kMinRowHeight, QFontMetrics(font).lineSpacing() + 4);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    SgListDrawCell(painter, option.rect, index.column(), selected,
                   index.data(Qt::DisplayRole).toString(), option.palette, option.font);
}

void GridCellDelegate::SgListDrawCell(QPainter* painter, const QRect& rect, int column,
                                      bool selected, const QString& text, const QPalette& palette,
                                      const QFont& font)
{
    // Column 0 stands for the grid's fixed column: it keeps the button face even when its row
    // is selected.
    QBrush fill = palette.base();
    QColor ink = palette.color(QPalette::WindowText);
    if (column == 0) {
        fill = palette.button();
        ink = palette.color(QPalette::ButtonText);
    } else if (selected) {
        fill = palette.highlight();
        ink = palette.color(QPalette::HighlightedText);
    }
    painter->save();
    painter->fillRect(rect, fill);
    if (column >= 0 && column <= 6) {
        const QRect textRect = rect.adjusted(kInset, 0, -kInset, 0);
        painter->setClipRect(textRect, Qt::IntersectClip);
        painter->setFont(font);
        painter->setPen(ink);
        // No Qt::TextShowMnemonic: "&" is a character like any other.
        const int flags = static_cast<int>(ResultTableModel::ColumnAlignment(column)) | Qt::TextSingleLine;
        painter->drawText(textRect, flags, text);
    }
    painter->restore();
}

}  // namespace kazoemi
