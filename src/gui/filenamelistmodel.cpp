#include "filenamelistmodel.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "qtsjis.h"

namespace kazoemi {

FileNameListModel::FileNameListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileNameListModel::setNames(const std::vector<std::string>& names)
{
    beginResetModel();
    m_names.clear();
    for (const std::string& name : names) {
        m_names.append(name);
    }
    endResetModel();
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
    return ToQString(m_names.line(static_cast<std::size_t>(index.row())));
}

}  // namespace kazoemi
