// SPDX-License-Identifier: MIT
#include "screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>

#include "chartwindow.h"
#include "fmmain.h"

namespace kazoemi {

// Steps the live main window through its pages, saving a PNG of each into `folder`, then opens the
// chart window by its button and does the same there. The list returned holds just the paths that
// were saved, so a failed save shows up as a missing entry and does not stop the run.
QStringList SaveScreenshots(TFmMain& window, const QString& folder)
{
    struct Shot {
        const char* file;
        int page;
        int sidePage;
    };
    // A `sidePage` of -1 leaves PageControl2 as it is.
    static constexpr Shot kShots[] = {
        {"1-file-info.png", 0, -1},
        {"2-table-conditions.png", 1, 0},
        {"3-table-search.png", 1, 1},
        {"4-table-export.png", 1, 2},
        {"5-progress-log.png", 2, -1},
        {"6-settings.png", 3, -1},
    };
    QDir().mkpath(folder);
    QStringList written;
    for (const Shot& shot : kShots) {
        window.showPage(shot.page, shot.sidePage);
        // Handles the events queued by the page change, so that the grab shows the new page.
        QCoreApplication::processEvents();
        const QString path = QDir(folder).filePath(QString::fromLatin1(shot.file));
        if (window.grab().save(path, "PNG")) {
            written << path;
        }
    }
    window.showPage(0, 0);

    // The chart window as Bt_Graph opens it, page by page; none when the table is empty.
    struct ChartShot {
        const char* file;
        ChartWindow::Page page;
    };
    static constexpr ChartShot kChartShots[] = {
        {"7-chart-coverage.png", ChartWindow::CoveragePage},
        {"8-chart-top.png", ChartWindow::TopPage},
        {"9-chart-categories.png", ChartWindow::CategoriesPage},
    };
    if (auto* graph = window.findChild<QPushButton*>(QStringLiteral("Bt_Graph"))) {
        graph->click();
    }
    // The page keeps its chart window once created, so a non-null pointer alone does not mean it
    // is on the screen.
    if (ChartWindow* chart = window.chartWindow(); chart != nullptr && chart->isVisible()) {
        for (const ChartShot& shot : kChartShots) {
            chart->showPage(shot.page);
            QCoreApplication::processEvents();
            const QString path = QDir(folder).filePath(QString::fromLatin1(shot.file));
            if (chart->grab().save(path, "PNG")) {
                written << path;
            }
        }
        chart->close();
    }
    return written;
}

}  // namespace kazoemi
