#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kazoemi {
namespace {

// Whether new files can be made in `folder`: the settings are saved by writing a new file next
// to the old one and renaming it, so this, not whether the files themselves can be written, is
// what decides whether the program's folder can hold them.
bool CanCreateFilesIn(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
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
    return ChooseAppPaths(programPath, configDir,
                          CanCreateFilesIn(QFileInfo(programPath).absolutePath()));
}

AppPaths ChooseAppPaths(const QString& programPath, const QString& configDir, bool folderWritable)
{
    if (!configDir.isEmpty()) {
        return PathsIn(configDir, programPath);
    }
    const AppPaths beside{ReplaceExtension(programPath, QStringLiteral(".ini")),
                          ReplaceExtension(programPath, QStringLiteral(".log"))};
    // A read-only settings or log file keeps its place: the user's settings are read from
    // there, and a save that fails says so rather than going elsewhere unseen.
    if (folderWritable) {
        return beside;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const AppPaths moved = PathsIn(QDir(config).filePath(QStringLiteral("kazoemi")), programPath);
    // Settings left next to the program (by whoever installed it) are still the ones read: they
    // become the first copy in the config folder, which the saves then keep up to date.
    if (QFileInfo(beside.settingsPath).isFile() && !QFileInfo::exists(moved.settingsPath) &&
        QFile::copy(beside.settingsPath, moved.settingsPath)) {
        QFile::setPermissions(moved.settingsPath, QFile::permissions(moved.settingsPath) |
                                                      QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return moved;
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
