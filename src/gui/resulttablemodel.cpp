// SPDX-License-Identifier: MIT
#include "resulttablemodel.h"

#include <algorithm>
#include <utility>

#include "qtsjis.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {

// Presents a finished result table to Qt's views as a read-only grid. A view asks for sizes, then
// for each cell by role; data() fetches the bytes through Cell and picks a conversion by column.
// The model owns its table, and setTable is the one place that replaces it, within a model reset.
ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // Before any survey, and when nothing qualifies: one empty row under the header.
    return parent.isValid() ? 0 : std::max(1, static_cast<int>(m_table.rows.size()));
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumns;
}

Qt::Alignment ResultTableModel::ColumnAlignment(int column)
{
    return (column == 2 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
}

// Shows a label that has no exact conversion as its bytes in hex between angle brackets: bytes
// 0x8F and 0x0A give <8F0A>.
QString ResultTableModel::CharacterText(const std::string& label)
{
    if (const std::optional<std::string> utf8 = SjisToUtf8Exact(label)) {
        return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
    }
    QString bytes;
    for (const char c : label) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed. Width 2
        // with '0' keeps the leading zero of a small byte.
        bytes += QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return QLatin1Char('<') + bytes + QLatin1Char('>');
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        // Model rows count from 0, Cell's from 1. The placeholder row of an empty table asks for
        // row 1, which is past the end, and gets an empty string.
        const std::string text = Cell(index.column(), index.row() + 1);
        if (index.column() == 2) {
            return CharacterText(text);
        }
        // Only the KANJIDIC list (区分) holds more than ASCII: the other cells need no conversion.
        if (index.column() == kGridLevel) {
            return ToQString(text);
        }
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (section < 0 || section >= kGridColumns) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(ColumnCaption(section));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultTableModel::setTable(ResultTable table)
{
    beginResetModel();
    m_table = std::move(table);
    // Views drop their old indexes and read the sizes again here, so the signal below reaches its
    // receivers with the new table in place.
    endResetModel();
    emit rankColumnVisibilityRequested(m_table.rankColumnShown);
}

// Takes a row counted from 1 and returns an empty string outside the table; the check must come
// before the subtraction and the cast, as row 0 would wrap to a huge index.
std::string ResultTableModel::Cell(int column, int row) const
{
    if (column < 0 || column >= kGridColumns || row < 1 || row > m_table.size()) {
        return {};
    }
    return CellText(m_table, m_table.rows[static_cast<std::size_t>(row - 1)], row - 1, column);
}

}  // namespace kazoemi
