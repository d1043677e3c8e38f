// SPDX-License-Identifier: MIT
#include "filenamelistmodel.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "qtsjis.h"
#include "util/sjistext.h"

namespace kazoemi {

// Supplies a list view with file names, turned into text one row at a time when data() is asked.
// Names, encodings and paths are separate lists tied together only by row number. setNames()
// starts a new list and empties the others, so setEncodings() and setPaths() have to come after
// it; both keep the rows and only announce changed contents. Either list may be shorter than the
// names, since data() checks its length before using it.
FileNameListModel::FileNameListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileNameListModel::setNames(const std::vector<std::string>& names)
{
    beginResetModel();
    m_names.clear();
    m_readAs.clear();
    m_paths.clear();
    m_shared.clear();
    for (const std::string& name : names) {
        m_names.append(name);
    }
    endResetModel();
}

void FileNameListModel::setEncodings(std::vector<InputEncoding> readAs)
{
    m_readAs = std::move(readAs);
    // An empty model has no first or last row to name in the signal.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
    }
}

void FileNameListModel::setPaths(const std::vector<std::string>& paths)
{
    m_paths.clear();
    m_shared.assign(paths.size(), false);
    // Which names stand for more than one path's file: those rows show their folder as well.
    std::unordered_map<std::string_view, std::size_t> firstRow;
    // The map's keys are views into m_names, which must therefore stay unchanged during this loop.
    for (std::size_t row = 0; row < paths.size(); ++row) {
        m_paths.append(paths[row]);
        if (row >= m_names.lineCount()) {
            continue;
        }
        // For a repeated name emplace() adds nothing and returns the first row's entry. With one
        // name in rows 0, 2 and 5, row 2 marks 0 and 2, then row 5 marks 0 and 5.
        const auto [found, added] = firstRow.emplace(m_names.line(row), row);
        if (!added) {
            m_shared[found->second] = true;
            m_shared[row] = true;
        }
    }
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

int FileNameListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children.
    if (parent.isValid()) {
        return 0;
    }
    // A Qt model counts its rows in an int; names beyond that are held but never shown.
    return static_cast<int>(std::min<std::size_t>(m_names.lineCount(), INT_MAX));
}

QVariant FileNameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QVariant();
    }
    const auto row = static_cast<std::size_t>(index.row());
    const bool hasPath = row < m_paths.lineCount();
    if (role == Qt::ToolTipRole) {
        // The whole path, which a long name or a deep folder does not leave room for.
        return hasPath ? ToQString(PathText(m_paths.line(row))) : QVariant();
    }
    QString text = ToQString(m_names.line(row));
    if (hasPath && row < m_shared.size() && m_shared[row]) {
        const std::string_view path = m_paths.line(row);
        const std::size_t slash = path.rfind('/');
        // "a.txt" gives ".", "/a.txt" gives "/" and "/usr/a.txt" gives "/usr".
        const std::string_view folder = slash == std::string_view::npos ? std::string_view(".")
                                        : slash == 0                    ? std::string_view("/")
                                                                        : path.substr(0, slash);
        text += QStringLiteral("  [") + ToQString(PathText(folder)) + QLatin1Char(']');
    }
    if (row < m_readAs.size() && m_readAs[row] != InputEncoding::Auto) {
        const std::string_view name = EncodingName(m_readAs[row]);
        text += QStringLiteral("  (") + QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())) +
                QLatin1Char(')');
    }
    return text;
}

}  // namespace kazoemi
