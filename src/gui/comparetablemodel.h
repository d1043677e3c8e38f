// SPDX-License-Identifier: MIT
#pragma once
// The compare table as a Qt model for the 比較 page: it holds the rows' values (a KeynessTable)
// and makes a cell's text from them only when the view asks, under the captions of
// KeynessColumns(). The character column shows a character CP932 cannot hold as itself.
#include <QAbstractTableModel>

#include "table/keyness.h"

namespace kazoemi {

class CompareTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CompareTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows `table` (one reset). Its rows point into a catalogue the caller keeps.
    void setTable(KeynessTable table);
    const KeynessTable& table() const { return m_table; }

private:
    KeynessTable m_table;
};

}  // namespace kazoemi
