// SPDX-License-Identifier: MIT
#pragma once
// Program-wide set-up shared by the program and the window tests.
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace kazoemi {

// "かぞえみ": the application's title, also the caption of the general error box.
QString AppTitle();

// The form names Windows fonts ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "Times New Roman");
// they are mapped to the IPA and Liberation fonts so the same names give the same look, with
// a monospaced Japanese font wherever the reports line columns up by bytes. Idempotent.
void InstallFontSubstitutions();

// Application name "kazoemi" (window class, desktop file), no display name (window titles stay
// as given), and Qt's own dialogs in Japanese (Qt's qtbase_ja translation, from Debian's
// qt6-translations-l10n) to match the rest of the window, whatever the locale.
void SetUpApplication(QApplication& app);

// What the program answers without opening a window: the text of --help (-h) or --version, with
// its final line end, when one of them is among the command-line `arguments` (argv[1] on) before
// a "--"; nothing otherwise. Asked before QApplication exists, which needs a display.
std::optional<std::string> InfoOptionText(const std::vector<std::string>& arguments);

}  // namespace kazoemi

class QPixmap;

namespace kazoemi {

// The program's picture (the version box, the window icon), drawn rather than shipped as a file.
QPixmap AppPicture(int size);

}  // namespace kazoemi
