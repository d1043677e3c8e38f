// SPDX-License-Identifier: MIT
#pragma once
// The program's help window: the HTML help page shown in a browser window of its own.
#include <QTextBrowser>

namespace kazoemi {

class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the page at `path` (a local file) at its section `anchor` (an element's id; empty: the
    // top) and brings the window to the front.
    void showPage(const QString& path, const QString& anchor = QString());
};

}  // namespace kazoemi
