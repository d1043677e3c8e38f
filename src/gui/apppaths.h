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

// The settings and log paths for the program file `programPath`. Normally they lie next to the
// program, also when those files are read-only (a save then fails and says so). When `configDir`
// is given (tests, KAZOEMI_CONFIG_DIR) both go there under the program's name instead. When no
// file can be made in the program's folder (an installed program), both go to
// $XDG_CONFIG_HOME/kazoemi (~/.config/kazoemi), created as needed, so that closing the window
// can always save the settings; a settings file next to such a program is copied there first
// when the config folder has none yet, so it is still the one read.
AppPaths ComputeAppPaths(const QString& programPath, const QString& configDir);

// ComputeAppPaths with the answer to "can files be made in the program's folder" given.
AppPaths ChooseAppPaths(const QString& programPath, const QString& configDir, bool folderWritable);

// "kazoemi.html" in the program's folder (the build tree), or else in share/doc/kazoemi/ beside
// the program's bin/ folder (an installed program); the name is fixed whatever the program file
// is called. When neither exists, the one beside the program, for the message that names it.
QString DefaultHelpPath(const QString& programPath);

}  // namespace kazoemi
