// SPDX-License-Identifier: MIT
#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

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

// `programPath`'s file name with `extension`, in `folder`, which is created.
QString FileIn(const QString& folder, const QString& programPath, const QString& extension)
{
    QDir().mkpath(folder);
    return ReplaceExtension(QDir(folder).filePath(QFileInfo(programPath).fileName()), extension);
}

AppPaths PathsIn(const QString& folder, const QString& programPath)
{
    return {FileIn(folder, programPath, QStringLiteral(".ini")), FileIn(folder, programPath, QStringLiteral(".log"))};
}

// $XDG_STATE_HOME, or ~/.local/state when it is unset or not absolute (the XDG base directory
// rules); Qt 6.4 has no standard location for it.
QString StateHome()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state)) {
        return state;
    }
    return QDir::home().filePath(QStringLiteral(".local/state"));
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
    // A read-only settings or log file of a portable copy keeps its place: the user's settings
    // are read from there, and a save that fails says so rather than going elsewhere unseen.
    if (folderWritable && !InstallFolder(QFileInfo(programPath).absolutePath())) {
        return beside;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The log records past runs, which the XDG rules keep in the state folder, apart from the
    // settings.
    const AppPaths moved{FileIn(QDir(config).filePath(QStringLiteral("kazoemi")), programPath, QStringLiteral(".ini")),
                         FileIn(QDir(StateHome()).filePath(QStringLiteral("kazoemi")), programPath, QStringLiteral(".log"))};
    // Settings left next to the program (by whoever installed it) are still the ones read: they
    // become the first copy in the config folder, which the saves then keep up to date.
    if (QFileInfo(beside.settingsPath).isFile() && !QFileInfo::exists(moved.settingsPath) &&
        QFile::copy(beside.settingsPath, moved.settingsPath)) {
        QFile::setPermissions(moved.settingsPath, QFile::permissions(moved.settingsPath) |
                                                      QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return moved;
}

bool InstallFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
                               QStringLiteral("/opt"), QDir::cleanPath(QDir::home().filePath(QStringLiteral(".local")))};
    for (const QString& prefix : prefixes) {
        if (clean == prefix || clean.startsWith(prefix + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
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
