// SPDX-License-Identifier: MIT
#pragma once
// The 比較 page of the main window: the survey shown (the study) against a reference survey
// loaded from a saved survey (参照の読込), character by character. The keyness columns fill a
// table view whose G² and 対数比 headers sort it, under the display filters of the table and a
// least significance of the page's own; a diverging bar chart shows by Log Ratio the characters
// the study uses most over and most under the reference (the largest G² of each side). The page
// exports in the table's layouts.
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "engine/charcatalogue.h"
#include "table/displaylist.h"
#include "table/kanjilevels.h"
#include "table/keyness.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace kazoemi {

class CompareTableModel;
class FileDialogs;
class MessageBoxes;

class ComparePage : public QWidget {
    Q_OBJECT
public:
    // How many characters of each side the chart shows at most.
    static constexpr int kChartSide = 10;

    // `dialogs` asks for the reference survey and the export file, `boxes` shows a failure to
    // read or write one; both must outlive the page. `labelFont` is the chart's font.
    ComparePage(FileDialogs& dialogs, MessageBoxes& boxes, const QFont& labelFont, QWidget* parent = nullptr);
    ~ComparePage() override;

    // The study: the counts of `study` (a survey of `files` files) are copied, since the survey
    // may run again meanwhile; its rows are those `filter` lets through, with KANJIDIC's `levels`
    // (may be null; must outlive the page otherwise). A catalogue that counted nothing leaves the
    // page empty until the next study.
    void setStudy(const CharCatalogue& study, std::int64_t files, const DisplayFilter& filter,
                  const KanjiLevels* levels);

    // 参照の読込 with the file chosen: the saved survey at `path` becomes the reference. False,
    // after the 読込エラー box, when it cannot be read; the reference before it then stays.
    bool loadReference(const QString& path);

    // The order of the rows: by G² or by Log Ratio, the largest first, as the headers sort them.
    void sortBy(KeynessSort sort);

    const KeynessTable& table() const;
    QTableView* tableView() const { return m_view; }
    QChartView* chartView() const { return m_chartView; }

private:
    void Bt_SansyouClick();
    void Bt_HikakuSyuturyokuClick();
    // The table and the chart made again from the study, the reference and the page's choices.
    void refresh();
    void buildChart();

    FileDialogs& m_dialogs;
    MessageBoxes& m_boxes;
    QFont m_font;
    std::unique_ptr<CharCatalogue> m_study;
    std::unique_ptr<CharCatalogue> m_reference;
    std::unique_ptr<CharCatalogue> m_either;  // the rows point into it
    bool m_hasReference = false;
    std::int64_t m_referenceFiles = 0;
    std::int64_t m_studyFiles = 0;
    DisplayFilter m_filter;
    const KanjiLevels* m_levels = nullptr;
    KeynessSort m_sort = KeynessSort::G2;
    QString m_lastFolder;
    QString m_lastExport;

    QPushButton* m_load = nullptr;
    QLabel* m_referenceLabel = nullptr;
    QComboBox* m_least = nullptr;
    QComboBox* m_format = nullptr;
    QLabel* m_status = nullptr;
    QTableView* m_view = nullptr;
    CompareTableModel* m_model = nullptr;
    QChartView* m_chartView = nullptr;
};

}  // namespace kazoemi
