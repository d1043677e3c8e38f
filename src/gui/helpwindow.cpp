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

void HelpWindow::showPage(const QString& path, const QString& anchor)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty()) {
        url.setFragment(anchor);
    }
    if (source() != url) {
        setSource(url);
    }
    if (!anchor.isEmpty()) {
        // Also when the page was already there at this section but scrolled away from it.
        scrollToAnchor(anchor);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace kazoemi
