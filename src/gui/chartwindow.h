// SPDX-License-Identifier: MIT
#pragma once
// The chart window FmChart: the table of the main window drawn as three charts, each of which can
// be saved as a PNG or an SVG picture.
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "engine/tallies.h"
#include "table/displaylist.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QPainter;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace kazoemi {

class FileDialogs;
class MessageBoxes;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // The pages of the tab widget, in order.
    enum Page { CoveragePage = 0, TopPage = 1, CategoriesPage = 2 };

    // `dialogs` asks for the file a chart is saved to and `boxes` shows a failure to write it;
    // both must outlive the window. `labelFont` is the font every text of the charts is drawn in.
    ChartWindow(FileDialogs& dialogs, MessageBoxes& boxes, const QFont& labelFont, QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Rebuilds the three charts: the coverage curve and the top characters from the rows of
    // `list` (nothing of the list is kept, so it may change afterwards), the categories from the
    // run's totals `half` and `full`.
    void showData(const DisplayList& list, const HalfWidthTally& half, const FullWidthTally& full);

    // Saves the chart of the page in front as a PNG (`svg` false) or an SVG picture, asking the
    // file dialog for the name; a name without an extension gets ".png" or ".svg". True when a
    // file was written; a failure to write shows the error box.
    bool saveCurrentChart(bool svg);

    QChartView* chartView(Page page) const;
    // Brings `page` to the front.
    void showPage(Page page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One row of the table: its character as shown and its count.
    struct RankedChar {
        QString text;
        std::int64_t count;
    };

    void buildCoverageChart(const DisplayList& list);
    void buildTopChart();
    // The top chart's width for its labels: each label whole and apart from the next, the chart
    // made wider than its page (which then scrolls) when they do not fit it.
    void layOutTopChart();
    // Draws the chart of `view` into `painter` laid out at `size` pixels.
    static void renderAtSize(QChartView& view, QPainter& painter, const QSize& size);
    void buildCategoriesChart(const HalfWidthTally& half, const FullWidthTally& full);
    // A new chart in the label font, replacing the one `view` shows.
    QChart* newChart(QChartView* view, const QString& title);
    // Adds `axis` to `chart` in the label font and attaches it to every series of the chart.
    void addAxis(QChart* chart, QAbstractAxis* axis, Qt::Alignment alignment);

    FileDialogs& m_dialogs;
    MessageBoxes& m_boxes;
    QFont m_font;
    QTabWidget* m_tabs = nullptr;
    QChartView* m_coverage = nullptr;
    QChartView* m_top = nullptr;
    QChartView* m_categories = nullptr;
    QSpinBox* m_topCount = nullptr;
    QScrollArea* m_topScroll = nullptr;
    int m_topLabelWidth = 0;  // the widest character label of the top chart, pixels
    int m_topCountWidth = 0;  // the widest count over its bars, pixels
    // The rows of the last list, the most frequent first (equal counts in code order), kept so
    // that the top chart can follow the spin box without the list.
    std::vector<RankedChar> m_ranked;
    QString m_lastSaveFolder;
};

}  // namespace kazoemi
