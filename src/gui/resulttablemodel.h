#pragma once
// The result table's cells as a Qt model. The table logic writes the cells through GridCells;
// the grid view SgList reads them through the model. Row r of GridCells (r >= 1) is model row
// r - 1; GridCells' header row 0 is the view's horizontal header with the fixed captions.
#include <QAbstractTableModel>

#include <array>
#include <string>
#include <vector>

#include "table/gridcells.h"

namespace kazoemi {

class ResultTableModel : public QAbstractTableModel, public GridCells {
    Q_OBJECT
public:
    explicit ResultTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // GridCells. Between BeginUpdate and EndUpdate the cells change without a signal and the
    // model is reset once at the end, so filling thousands of rows costs one repaint.
    int RowCount() const override;
    void SetRowCount(int rows) override;
    std::string Cell(int column, int row) const override;
    void SetCell(int column, int row, const std::string& text) override;
    void SetRankColumnVisible(bool visible) override;
    void BeginUpdate() override;
    void EndUpdate() override;

    // What the character column (2) shows for a CP932 label: the character, or, for a code CP932
    // leaves unassigned (0x8240) or bytes that are no character, the bytes in hexadecimal between
    // angle brackets ("<8240>"), which no one takes for a character. Only the window shows this;
    // the cells, and so the export, keep the label's bytes as they are.
    static QString CharacterText(const std::string& label);

    // Alignment of the data cells of `column`: centred for the character, right otherwise.
    static Qt::Alignment ColumnAlignment(int column);

signals:
    // The view hides or shows the rank column (1).
    void rankColumnVisibilityRequested(bool visible);

private:
    // Row 0 stands for the header row and stays empty; its captions are fixed.
    std::vector<std::array<std::string, kGridColumns>> m_rows;
    int m_updateDepth = 0;
};

}  // namespace kazoemi
