// SPDX-License-Identifier: MIT
#pragma once
// The result table as a Qt model: it holds the table's values (a ResultTable) and makes each
// cell's text only when the grid view SgList asks for it, so a rebuild costs no text at all and
// a paint converts only the cells on the screen. Model row r is the table's row r + 1 (No); the
// view's horizontal header shows the fixed captions.
#include <QAbstractTableModel>

#include <string>

#include "table/resulttable.h"

namespace kazoemi {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows `table` (reset once, one repaint) and asks the view to show or hide the rank column.
    // An empty table shows one empty row, as before any survey.
    void setTable(ResultTable table);
    const ResultTable& table() const { return m_table; }

    // CP932 text of the data cell in `column` of grid row `row` (1..); empty outside the table.
    std::string Cell(int column, int row) const;

    // What the character column (2) shows for a CP932 label: the character, or, for a code CP932
    // leaves unassigned (0x8240) or bytes that are no character, the bytes in hexadecimal between
    // angle brackets ("<8240>"), which no one takes for a character. Only the window shows this;
    // the exports keep the label's bytes as they are.
    static QString CharacterText(const std::string& label);

    // Alignment of the data cells of `column`: centred for the character, right otherwise.
    static Qt::Alignment ColumnAlignment(int column);

signals:
    // The view hides or shows the rank column (1).
    void rankColumnVisibilityRequested(bool visible);

private:
    ResultTable m_table;
};

}  // namespace kazoemi
