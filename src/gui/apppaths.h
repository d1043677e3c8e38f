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
// program. When `configDir` is given (tests, KAZOEMI_CONFIG_DIR) both go there under the program's
// name instead. When the program's folder cannot be written (an installed program), both go to
// $XDG_CONFIG_HOME/kazoemi (~/.config/kazoemi), created as needed, so that closing the window
// can always save the settings.
AppPaths ComputeAppPaths(const QString& programPath, const QString& configDir);

// "kazoemi.html" in the program's folder (the build tree), or else in share/doc/kazoemi/ beside
// the program's bin/ folder (an installed program); the name is fixed whatever the program file
// is called. When neither exists, the one beside the program, for the message that names it.
QString DefaultHelpPath(const QString& programPath);

}  // namespace kazoemi
