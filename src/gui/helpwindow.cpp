// SPDX-License-Identifier: MIT
#include "helpwindow.h"

#include <QUrl>

namespace kazoemi {

HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent)
{
    setWindowFlag(Qt::Window);
    // The help window never keeps the program alive after its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("かぞえみ ヘルプ"));
    setOpenExternalLinks(true);
    resize(640, 560);
}

void HelpWindow::showPage(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (source() != url) {
        setSource(url);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace kazoemi
