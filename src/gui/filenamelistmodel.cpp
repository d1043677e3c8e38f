/*
 * Serves CP932 file names to a view as display text, decoding a row only when data() is asked for
 * it. Names and encodings are paired by row number alone, so setEncodings() has to follow the
 * setNames() call for the same list.
 */
#include "filenamelistmodel.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "qtsjis.h"

namespace kazoemi {

FileNameListModel::FileNameListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileNameListModel::setNames(const std::vector<std::string>& names)
{
    beginResetModel();
    m_names.clear();
    // Encodings kept from the previous list would be attached by row number to unrelated new
    // names.
    m_readAs.clear();
    for (const std::string& name : names) {
        m_names.append(name);
    }
    endResetModel();
}

void FileNameListModel::setEncodings(std::vector<InputEncoding> readAs)
{
    m_readAs = std::move(readAs);
    // An empty list has no last row: index(-1) would be invalid.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
    }
}

int FileNameListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    // A Qt model counts its rows in an int; names beyond that are held but never shown.
    return static_cast<int>(std::min<std::size_t>(m_names.lineCount(), INT_MAX));
}

QVariant FileNameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() ||
        role != Qt::DisplayRole) {
        return QVariant();
    }
    const auto row = static_cast<std::size_t>(index.row());
    QString text = ToQString(m_names.line(row));
    // The size test must come before the indexing, as there may be fewer encodings than names:
    // with 3 names and 2 encodings, row 2 shows its name alone.
    if (row < m_readAs.size() && m_readAs[row] != InputEncoding::Auto) {
        const std::string_view name = EncodingName(m_readAs[row]);
        text += QStringLiteral("  (") + QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())) +
                QLatin1Char(')');
    }
    return text;
}

}  // namespace kazoemi
