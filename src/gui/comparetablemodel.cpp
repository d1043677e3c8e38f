// SPDX-License-Identifier: MIT
#include "comparetablemodel.h"

#include "qtsjis.h"
#include "resulttablemodel.h"
#include "table/comparetable.h"

namespace kazoemi {

// Serves a KeynessTable to a view, with the alignment and captions of its columns taken from
// KeynessColumns(). setTable() swaps the table inside a model reset, after which the view asks for
// the sizes again and then for the cells it needs. Cell text is made at each request and not
// stored.
CompareTableModel::CompareTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int CompareTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int CompareTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kKeynessColumns);
}

QVariant CompareTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind kind = KeynessColumns()[column].kind;
        return QVariant::fromValue(kind == ColumnKind::Character || kind == ColumnKind::Text
                                       ? Qt::Alignment(Qt::AlignCenter)
                                       : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const KeynessRow& row = m_table.rows[static_cast<std::size_t>(index.row())];
    // An entry with code point 0 is shown by its label; a row without an entry falls through to
    // KeynessCellText().
    if (column == kcChar && row.entry != nullptr) {
        return row.entry->codePoint != 0 ? QString::fromStdString(KeynessCharacterUtf8(row))
                                         : ResultTableModel::CharacterText(std::string(row.entry->label()));
    }
    return ToQString(KeynessCellText(row, index.row(), column));
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return {};
    }
    if (section >= columnCount()) {
        return {};
    }
    return ToQString(KeynessColumns()[static_cast<std::size_t>(section)].caption);
}

void CompareTableModel::setTable(KeynessTable table)
{
    // The reset makes views drop their indexes and selection, which refer to the old rows.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

}  // namespace kazoemi
