// SPDX-License-Identifier: MIT
#include "gridcelldelegate.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "resulttablemodel.h"

namespace kazoemi {
namespace {

constexpr int kCharacterColumn = 2;
constexpr int kFrequencyColumn = 4;

// The lowest row of `image` (white, drawn on in black) with a dark pixel in columns [from, to),
// or -1.
int LowestInkedRow(const QImage& image, int from, int to)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return y;
            }
        }
    }
    return -1;
}

}  // namespace

int GridCellDelegate::PeriodDrop(const QFont& font)
{
    // IPA Gothic, which stands in for "ＭＳ ゴシック", puts its period about 0.4 pixel lower than
    // the foot of its digits; at the grid's default 12 pixels that lands the dot a whole pixel
    // below them, where it reads as a comma: "3.509" looks like "3,509". Measured on the glyphs
    // as drawn, once per font.
    static QHash<QString, int> drops;
    const QString key = font.key();
    if (const auto found = drops.constFind(key); found != drops.constEnd()) {
        return *found;
    }
    const QFontMetricsF metrics(font);
    const int size = static_cast<int>(metrics.height()) * 2 + 8;
    QImage image(size * 2, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const qreal digitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int baseline = static_cast<int>(metrics.ascent()) + 4;
        painter.drawText(QPointF(4, baseline), QStringLiteral("0."));
    }
    const int digitEnd = 4 + static_cast<int>(digitWidth);
    const int digitBottom = LowestInkedRow(image, 0, digitEnd);
    const int periodBottom = LowestInkedRow(image, digitEnd + 1, image.width());
    const int drop = digitBottom >= 0 && periodBottom > digitBottom ? periodBottom - digitBottom : 0;
    drops.insert(key, drop);
    return drop;
}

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
    if (column >= 0 && column < kGridColumns) {
        const QRect textRect = rect.adjusted(kInset, 0, -kInset, 0);
        const QString shown = ShownText(column, text, textRect.width(), font);
        painter->setClipRect(textRect, Qt::IntersectClip);
        painter->setFont(font);
        painter->setPen(ink);
        // No Qt::TextShowMnemonic: "&" is a character like any other.
        const int flags = static_cast<int>(ResultTableModel::ColumnAlignment(column)) | Qt::TextSingleLine;
        const qsizetype point = column == kFrequencyColumn && shown == text ? text.indexOf(QLatin1Char('.')) : -1;
        const int drop = point >= 0 ? PeriodDrop(font) : 0;
        if (drop == 0) {
            painter->drawText(textRect, flags, shown);
        } else {
            // The frequency in three pieces, each right-aligned where it ends, with the period
            // lifted to sit on the digits' foot; the pieces line up as the whole text would.
            const QFontMetricsF metrics(font);
            const QString before = text.left(point);
            const QString after = text.mid(point + 1);
            const qreal afterWidth = metrics.horizontalAdvance(after);
            const qreal pointWidth = metrics.horizontalAdvance(QLatin1Char('.'));
            const QRectF whole(textRect);
            painter->drawText(whole, flags, after);
            painter->drawText(whole.adjusted(0, -drop, -afterWidth, -drop), flags, QStringLiteral("."));
            painter->drawText(whole.adjusted(0, 0, -afterWidth - pointWidth, 0), flags, before);
        }
    }
    painter->restore();
}

QString GridCellDelegate::ShownText(int column, const QString& text, int width, const QFont& font)
{
    // The character column holds one character, which is centred and cut like a caption.
    if (column == kCharacterColumn) {
        return text;
    }
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // A number that does not fit keeps its leading digits and ends in an ellipsis, so that a cut
    // count never passes for a smaller one; the tooltip has it whole.
    // Qt leaves a text of one character as it is; it too is shown cut.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, std::max(width, 0));
    return elided == text ? QString(QChar(0x2026)) : elided;
}

QString GridCellDelegate::ToolTipText(int column, const QString& text, int cellWidth, const QFont& font)
{
    return ShownText(column, text, cellWidth - 2 * kInset, font) != text ? text : QString();
}

bool GridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = ToolTipText(index.column(), index.data(Qt::DisplayRole).toString(), option.rect.width(), option.font);
    if (!tip.isEmpty()) {
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

}  // namespace kazoemi
