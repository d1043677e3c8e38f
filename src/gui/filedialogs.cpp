#include "filedialogs.h"

#include <QFileDialog>

namespace kazoemi {

QStringList NameFiltersFromEntries(const QStringList& entries)
{
    const QStringList parts = entries.join(QLatin1Char('|')).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.trimmed().endsWith(suffix)) {
            filters << description.trimmed();
        } else {
            filters << description.trimmed() + QLatin1Char(' ') + suffix;
        }
    }
    return filters;
}

std::optional<OpenChoice> QtFileDialogs::openFiles(QWidget* parent, const QStringList& nameFilters,
                                                   int filterIndex)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    OpenChoice choice;
    choice.files = dialog.selectedFiles();
    const qsizetype selected = nameFilters.indexOf(dialog.selectedNameFilter());
    choice.filterIndex = selected >= 0 ? static_cast<int>(selected) + 1 : filterIndex;
    return choice;
}

std::optional<QString> QtFileDialogs::saveFile(QWidget* parent, const QString& initialPath)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!initialPath.isEmpty()) {
        dialog.selectFile(initialPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

}  // namespace kazoemi
