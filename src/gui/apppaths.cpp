#include "apppaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kazoemi {
namespace {

bool CanWriteIn(const QString& folder, const QString& file)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isWritable()) {
        return false;
    }
    const QFileInfo fileInfo(file);
    return !fileInfo.exists() || fileInfo.isWritable();
}

AppPaths PathsIn(const QString& folder, const QString& programPath)
{
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(QFileInfo(programPath).fileName());
    return {ReplaceExtension(base, QStringLiteral(".ini")), ReplaceExtension(base, QStringLiteral(".log"))};
}

}  // namespace

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1) {
        return path.left(dot) + extension;
    }
    return path + extension;
}

AppPaths ComputeAppPaths(const QString& programPath, const QString& configDir)
{
    if (!configDir.isEmpty()) {
        return PathsIn(configDir, programPath);
    }
    AppPaths paths{ReplaceExtension(programPath, QStringLiteral(".ini")),
                   ReplaceExtension(programPath, QStringLiteral(".log"))};
    const QString folder = QFileInfo(programPath).absolutePath();
    if (CanWriteIn(folder, paths.settingsPath) && CanWriteIn(folder, paths.logPath)) {
        return paths;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return PathsIn(QDir(config).filePath(QStringLiteral("kazoemi")), programPath);
}

QString DefaultHelpPath(const QString& programPath)
{
    const QDir folder = QFileInfo(programPath).absoluteDir();
    const QString beside = folder.filePath(QStringLiteral("kazoemi.html"));
    // Installed, the program is <prefix>/bin/kazoemi and the page <prefix>/share/doc/kazoemi/
    // (cmake/install.cmake); the build tree has it beside the program.
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral("../share/doc/kazoemi/kazoemi.html")));
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

}  // namespace kazoemi
