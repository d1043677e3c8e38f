// SPDX-License-Identifier: MIT
#pragma once
// The open dialog (OpenDlg), the save dialog (SaveDlg) and the dialogs of a saved survey, behind
// an interface so the window tests can answer them.
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kazoemi {

struct OpenChoice {
    QStringList files;     // full paths, in the order the dialog gives them
    int filterIndex = 1;   // 1-based number of the filter selected when the dialog closed
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Several existing files may be chosen. `nameFilters` are Qt name filters ("desc (*.txt)"),
    // shown by their descriptions only; `filterIndex` (1-based) is preselected. Nothing when the
    // user cancels.
    virtual std::optional<OpenChoice> openFiles(QWidget* parent, const QStringList& nameFilters,
                                                int filterIndex) = 0;
    // One existing folder, starting in `folder` (empty: where the dialogs last were). Nothing when
    // the user cancels.
    virtual std::optional<QString> openFolder(QWidget* parent, const QString& folder) = 0;
    // No filter, no default extension and no overwrite question; starts at `initialPath`.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& initialPath) = 0;
    // One existing file, shown as saved surveys (SurveyNameFilter) or as every file; starts in
    // `folder` (empty: where the dialogs last were). Nothing when the user cancels.
    virtual std::optional<QString> openSurvey(QWidget* parent, const QString& folder) = 0;
    // Where a survey goes, proposing `initialPath`: saved surveys only, ".kzs" added to a name
    // typed without a suffix, no overwrite question (the window asks). Nothing when the user
    // cancels.
    virtual std::optional<QString> saveSurvey(QWidget* parent, const QString& initialPath) = 0;
    // The size in pixels a picture is saved at, proposing `proposed` (the chart as it is shown).
    // Nothing when the user cancels.
    virtual std::optional<QSize> pictureSize(QWidget* parent, const QSize& proposed) = 0;
};

class QtFileDialogs : public FileDialogs {
public:
    std::optional<OpenChoice> openFiles(QWidget* parent, const QStringList& nameFilters,
                                        int filterIndex) override;
    std::optional<QString> openFolder(QWidget* parent, const QString& folder) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& initialPath) override;
    std::optional<QString> openSurvey(QWidget* parent, const QString& folder) override;
    std::optional<QString> saveSurvey(QWidget* parent, const QString& initialPath) override;
    std::optional<QSize> pictureSize(QWidget* parent, const QSize& proposed) override;
};

// The sizes a picture may be saved at, each side in pixels.
inline constexpr int kLeastPictureSide = 100;
inline constexpr int kLargestPictureSide = 10000;

// The suffix of a saved survey, without the dot, and the file type its dialogs show:
// "かぞえみ調査 (*.kzs)".
inline constexpr char kSurveySuffix[] = "kzs";
QString SurveyNameFilter();

// The open dialog's filters from the filter entries of the settings page. The entries are joined
// with "|" and the joined text is read as alternating descriptions and patterns, so an entry
// without "|" shifts the pairing of every entry after it; a description left without a pattern
// at the end is dropped. Each filter is the description as written followed by its patterns in
// Qt's form, "(*.txt *.doc)" (";" or blanks between them in the entry; "*.*" read as "*", every
// file). The open dialog shows only the description (QFileDialog::HideNameFilterDetails).
QStringList NameFiltersFromEntries(const QStringList& entries);

// The patterns of one filter NameFiltersFromEntries made ("テキスト (*.txt *.text)" gives "*.txt"
// and "*.text"); none for a filter without parentheses.
QStringList PatternsOfNameFilter(const QString& filter);

}  // namespace kazoemi
