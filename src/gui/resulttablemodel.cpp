/*
 * Stores the cells as byte strings and serves two sides: the GridCells methods address them with
 * row 0 as the header, Qt's methods by model index, one row lower. Text becomes a QString only
 * when a view asks for it. m_updateDepth decides how a change is announced: at 0 each write
 * signals itself, above 0 one model reset brackets the whole batch, so every BeginUpdate needs its
 * EndUpdate.
 */
#include "resulttablemodel.h"

#include "qtsjis.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Before any survey: the header and one empty row.
    m_rows.resize(2);
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, hence 0 under a valid parent. The header row is not counted: the
    // 2 rows stored at the start give 1 model row.
    return parent.isValid() ? 0 : RowCount() - 1;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumns;
}

Qt::Alignment ResultTableModel::ColumnAlignment(int column)
{
    return (column == 2 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
}

QString ResultTableModel::CharacterText(const std::string& label)
{
    if (const std::optional<std::string> utf8 = SjisToUtf8Exact(label)) {
        return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
    }
    QString bytes;
    for (const char c : label) {
        // The cast keeps bytes from 0x80 up positive where char is signed, and the width of 2 pads
        // small ones: 0x82 0x40 gives "8240", 0x0A gives "0A".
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
    case Qt::DisplayRole:
        if (index.column() == 2) {
            return CharacterText(Cell(index.column(), index.row() + 1));
        }
        return ToQString(Cell(index.column(), index.row() + 1));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row numbers start at 1, so the number shown equals the GridCells row.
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

int ResultTableModel::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

void ResultTableModel::SetRowCount(int rows)
{
    // The header row cannot be dropped: 0 or a negative count still stores 1 row, which the view
    // sees as an empty table.
    const auto size = static_cast<std::size_t>(rows < 1 ? 1 : rows);
    // BeginUpdate has already opened a reset here, so a second one must not be started inside it.
    if (m_updateDepth > 0) {
        m_rows.resize(size);
        return;
    }
    beginResetModel();
    m_rows.resize(size);
    endResetModel();
}

std::string ResultTableModel::Cell(int column, int row) const
{
    // Row 0 is refused like an index out of range: it reads as empty, and SetCell ignores writes
    // to it.
    if (column < 0 || column >= kGridColumns || row < 1 || row >= RowCount()) {
        return {};
    }
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ResultTableModel::SetCell(int column, int row, const std::string& text)
{
    if (column < 0 || column >= kGridColumns || row < 1 || row >= RowCount()) {
        return;
    }
    m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    if (m_updateDepth == 0) {
        const QModelIndex changed = index(row - 1, column);
        // Only the display role is named, since the alignment depends on the column alone.
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void ResultTableModel::SetRankColumnVisible(bool visible)
{
    emit rankColumnVisibilityRequested(visible);
}

void ResultTableModel::BeginUpdate()
{
    // Only the outermost call opens the reset; nested ones just raise the depth.
    if (m_updateDepth++ == 0) {
        beginResetModel();
    }
}

void ResultTableModel::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the depth cannot go below 0.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        endResetModel();
    }
}

}  // namespace kazoemi
