// SPDX-License-Identifier: MIT
#pragma once
// Where the settings file, the progress log file and the help page live.
#include <QString>

namespace kazoemi {

struct AppPaths {
    QString settingsPath;  // SettingsPath: "<program>.ini"
    QString logPath;       // LogPath: "<program>.log"
};

// `path` with the extension of its file name replaced by `extension` (".ini"); a name without
// an extension gets it added.
QString ReplaceExtension(const QString& path, const QString& extension);

// The settings and log paths for the program file `programPath`.
//
// A portable copy, run from a folder of its own that can take new files and is no install
// folder, keeps both next to the program, also when those files are read-only (a save then fails
// and says so). An installed program, one in an install folder (InstallFolder) or in a folder
// that cannot take new files, keeps its settings in $XDG_CONFIG_HOME/kazoemi (~/.config/kazoemi) and its log in
// $XDG_STATE_HOME/kazoemi (~/.local/state/kazoemi), created as needed: a program in /usr/bin run
// as root must not write beside itself, where the files would outlive the package. A settings
// file next to an installed program is copied to the config folder when that has none yet, so it
// is still the one read. When `configDir` is given (tests, KAZOEMI_CONFIG_DIR) both go there
// under the program's name instead.
AppPaths ComputeAppPaths(const QString& programPath, const QString& configDir);

// ComputeAppPaths with the answer to "can files be made in the program's folder" given.
AppPaths ChooseAppPaths(const QString& programPath, const QString& configDir, bool folderWritable);

// Whether the absolute `folder` is, or lies under, a prefix where programs are installed rather
// than copied: those of packages and administrators for every user, /usr (with /usr/local),
// /bin, /sbin and /opt, and the user's own ~/.local (cmake --install --prefix ~/.local).
bool InstallFolder(const QString& folder);

// "kazoemi.html" in the program's folder (the build tree), or else in share/doc/kazoemi/ beside
// the program's bin/ folder (an installed program); the name is fixed whatever the program file
// is called. When neither exists, the one beside the program, for the message that names it.
QString DefaultHelpPath(const QString& programPath);

}  // namespace kazoemi
