// SPDX-License-Identifier: MIT
#pragma once
// Pictures of every page of the window, for checking the layout without a person at a screen.
#include <QString>
#include <QStringList>

namespace kazoemi {

class TFmMain;

// Brings each page (and each side page of the table) to the front in turn and saves a PNG of the
// whole window into `folder`, created when missing; then opens the chart window and saves each of
// its pages, when the table has rows to draw. Returns the files written.
QStringList SaveScreenshots(TFmMain& window, const QString& folder);

}  // namespace kazoemi
