// SPDX-License-Identifier: MIT
#pragma once
// The names in the input-file list Lb_InFiles as a Qt model. A list widget keeps an item object
// per name, some hundreds of bytes each, and lays every one out when filled; a survey may name a
// million files. Here the CP932 names are held once, in a LineStore, and converted only when the
// view asks for a row it shows. After a run outside Shift_JIS mode, each name is followed by the
// encoding its file was read in.
#include <QAbstractListModel>

#include <string>
#include <vector>

#include "engine/inputencoding.h"
#include "util/linestore.h"

namespace kazoemi {

class FileNameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileNameListModel(QObject* parent = nullptr);

    // Replaces every name (CP932) by `names`, in their order, with no encodings.
    void setNames(const std::vector<std::string>& names);
    // The encoding each file was read in, by row ("a.txt  (UTF-8)"); Auto for a file that was not
    // read, which shows its name alone, as does a row beyond the list.
    void setEncodings(std::vector<InputEncoding> readAs);
    // The full path (file-system bytes) of each row: the tooltip shows it, and a name that two
    // or more rows share is followed by its folder ("ls.1.txt  [/usr/share/man/ja/man1]").
    void setPaths(const std::vector<std::string>& paths);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The name of a row as text (broken bytes as U+FFFD), for the display role only.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    LineStore m_names;
    std::vector<InputEncoding> m_readAs;
    LineStore m_paths;
    std::vector<bool> m_shared;
};

}  // namespace kazoemi
