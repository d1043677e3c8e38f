// SPDX-License-Identifier: MIT
#include "startup.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QLibraryInfo>
#include <QTranslator>

#include "util/versiontext.h"

namespace kazoemi {

// Sets up what the program needs around its windows: the name, Qt's translation, the fonts, the
// picture and the answers given without a window. InfoOptionText works on plain strings and needs
// no QApplication, so it can be asked first. SetUpApplication then takes the application object
// and also installs the font substitutions. AppPicture draws with one of the substituted font
// names, so it gets the intended typeface only after that.
QString AppTitle()
{
    return QStringLiteral("かぞえみ");
}

void InstallFontSubstitutions()
{
    // The initializer of a local static runs once, however often the function is called. The keys
    // keep the full-width ＭＳ of the form's font names; a half-width spelling would not be mapped.
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        return true;
    }();
    (void)installed;
}

void SetUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("kazoemi"));
    // No application display name: Qt would add " — かぞえみ" to the title of every window that
    // does not already end with it, so a box titled "検索エラー" would read "検索エラー — かぞえみ"
    // (and a window manager then cuts the long title). The titles are used as given; the main
    // window's own caption carries the program's name, and AppTitle() is the caption of the
    // general error box.
    QApplication::setDesktopFileName(QStringLiteral("kazoemi"));
    // The application object owns the translator, because installTranslator does not take
    // ownership. When the translation cannot be loaded, it is not installed and Qt's own texts
    // stay untranslated.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }
    InstallFontSubstitutions();
}

std::optional<std::string> InfoOptionText(const std::vector<std::string>& arguments)
{
    // The first option that matches decides: "--version --help" gives the version. Other arguments
    // are passed over, so "a.txt --help" still gives the help, while "-- --help" gives nothing and
    // leaves --help to be a file name.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--version") {
            return VersionText("kazoemi") + "\n";
        }
        if (argument == "--help" || argument == "-h") {
            return "Usage: kazoemi [OPTION]... [FILE]...\n"
                   "Opens the kazoemi (かぞえみ) window, which surveys which characters Japanese\n"
                   "text files use. The FILEs (files or folders) are surveyed at start as if they\n"
                   "had been dropped on the window.\n"
                   "\n"
                   "  -h, --help     print this help and exit\n"
                   "      --version  print the version and the licence and exit\n"
                   "      --         the arguments after it are FILEs, even those beginning with -\n"
                   "Qt's own options (-platform, -display, -style...) are taken as well.\n"
                   "\n"
                   "An installed kazoemi keeps its settings in $XDG_CONFIG_HOME/kazoemi/kazoemi.ini\n"
                   "(~/.config/kazoemi/) and its progress log in $XDG_STATE_HOME/kazoemi/kazoemi.log\n"
                   "(~/.local/state/kazoemi/); a copy run from a folder of its own keeps both beside\n"
                   "it. KAZOEMI_CONFIG_DIR, when set, names the folder for both.\n"
                   "The survey without a window: kazoemi-cli --help. Manual: man kazoemi.\n";
        }
    }
    return std::nullopt;
}

QPixmap AppPicture(int size)
{
    QPixmap picture(size, size);
    // A new QPixmap has undefined contents; without this the corners outside the rounded box would
    // show them.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, QColor(0x4a, 0x7f, 0xd0));
    gradient.setColorAt(1, QColor(0x1c, 0x3f, 0x86));
    // Divided as floating point, so a size of 24 gives a margin of 1.5. At 64 the margin is 4, the
    // box 56 wide and the corner radius 8.
    const qreal margin = size / 16.0;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, size / 8.0, size / 8.0);
    QFont font(QStringLiteral("ＭＳ 明朝"));
    // Whole-number arithmetic: 64 gives 40 pixels and 16 gives 10. A size of 1 would give 0, which
    // is no valid font size.
    font.setPixelSize(size * 5 / 8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("数"));
    return picture;
}

}  // namespace kazoemi
