// SPDX-License-Identifier: MIT
#include "filedialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace kazoemi {

// Asks the user for folders, files and a picture size through modal Qt dialogs, and translates
// filter entries into the form Qt reads. Each dialog lives only for its call, and a cancelled one
// gives nullopt. Filter entries are pairs of description and patterns; they become Qt name filters
// here, and PatternsOfNameFilter() takes the patterns out again. Filter positions passed in and
// out count from 1, while the lists count from 0.
QStringList NameFiltersFromEntries(const QStringList& entries)
{
    // Joining first makes the split independent of how the pairs are spread: "Text|*.txt;*.log" as
    // one entry or as two gives the same parts.
    const QStringList parts = entries.join(QLatin1Char('|')).split(QLatin1Char('|'));
    QStringList filters;
    // Steps by pairs, so a last description without patterns is dropped. An empty list splits into
    // one empty part and gives no filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                                  Qt::SkipEmptyParts);
        // "*.*" means every file, as it does on Windows; read literally it would hide every
        // name without a dot (README, Makefile, most files on Linux).
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*")) {
                pattern = QStringLiteral("*");
            }
        }
        // "*.*;*" has become "*" twice by now and is cut to one.
        patterns.removeDuplicates();
        // The patterns always go in the parentheses Qt reads them from; the dialog shows only what
        // stands before them (HideNameFilterDetails), so the description reads as it was written.
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QStringList PatternsOfNameFilter(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    // A missing parenthesis gives -1, so this also covers a filter with "(" but no ")".
    if (open < 0 || close < open) {
        return {};
    }
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::optional<QString> QtFileDialogs::openFolder(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowTitle(QStringLiteral("フォルダーを開く"));
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    // The second test keeps first() from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

std::optional<OpenChoice> QtFileDialogs::openFiles(QWidget* parent, const QStringList& nameFilters,
                                                   int filterIndex)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // Position 2 selects nameFilters[1]; a position outside the list falls back to the first
        // filter.
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    OpenChoice choice;
    choice.files = dialog.selectedFiles();
    const qsizetype selected = nameFilters.indexOf(dialog.selectedNameFilter());
    // Back to counting from 1. When the dialog's filter is not in the list, as with no filters at
    // all, the caller's position is returned unchanged.
    choice.filterIndex = selected >= 0 ? static_cast<int>(selected) + 1 : filterIndex;
    return choice;
}

std::optional<QString> QtFileDialogs::saveFile(QWidget* parent, const QString& initialPath)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is accepted without a question, so the returned path may name one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!initialPath.isEmpty()) {
        dialog.selectFile(initialPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

QString SurveyNameFilter()
{
    // The pattern supplies the dot, so kSurveySuffix is written without it.
    return QStringLiteral("かぞえみ調査 (*.%1)").arg(QLatin1String(kSurveySuffix));
}

std::optional<QString> QtFileDialogs::openSurvey(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Every file as well: a survey copied under another name can still be read, and a file that
    // is none is refused with a message of its own.
    dialog.setNameFilters({SurveyNameFilter(), QStringLiteral("すべてのファイル (*)")});
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

std::optional<QString> QtFileDialogs::saveSurvey(QWidget* parent, const QString& initialPath)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({SurveyNameFilter()});
    // Qt adds this to a name typed without a suffix, so the returned path already carries it.
    dialog.setDefaultSuffix(QLatin1String(kSurveySuffix));
    // The window asks before a file is replaced, after its own checks of the name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!initialPath.isEmpty()) {
        dialog.selectFile(initialPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

// Both sides are free of each other: changing the width does not adjust the height.
std::optional<QSize> QtFileDialogs::pictureSize(QWidget* parent, const QSize& proposed)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("画像の大きさ"));
    auto* form = new QFormLayout(&dialog);
    const auto side = [&dialog](int value) {
        auto* box = new QSpinBox(&dialog);
        // Set before the value, because a spin box clamps to its current range: under the default
        // maximum of 99 a proposed 1200 would become 99. A proposal outside the limits starts at
        // the nearer one.
        box->setRange(kLeastPictureSide, kLargestPictureSide);
        box->setSuffix(QStringLiteral(" ピクセル"));
        box->setValue(value);
        return box;
    };
    QSpinBox* width = side(proposed.width());
    QSpinBox* height = side(proposed.height());
    width->setObjectName(QStringLiteral("Sp_PictureWidth"));
    height->setObjectName(QStringLiteral("Sp_PictureHeight"));
    form->addRow(QStringLiteral("幅(&W)"), width);
    form->addRow(QStringLiteral("高さ(&H)"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Only the caption changes; the button keeps its role, so accepted() is still emitted.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The boxes are children of the dialog, so their values are read before it goes out of scope.
    return QSize(width->value(), height->value());
}

}  // namespace kazoemi
