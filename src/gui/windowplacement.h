// SPDX-License-Identifier: MIT
#pragma once
// Where windows go on the screens there are: the main window's restored corner and size, and the
// secondary windows (charts, help, occurrences) opened on the screen the main window is on. Pure
// geometry over QScreen's free areas (availableGeometry: the screen less panels and docks).
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace kazoemi {

// What a window manager's frame may add to a window's inside: borders and a title bar. A window
// that has not been shown yet has no frame to measure, so this stands in for it.
inline constexpr QSize kFrameAllowance(16, 48);

// Where a window whose frame would be `frame` is put so that it is on a screen that exists:
// unchanged when some screen's free area holds it whole; otherwise moved into the screen that
// holds the most of it (the primary screen when none holds any).
QPoint OnScreenCorner(const QRect& frame);

// The frame `frame` (inside plus kFrameAllowance) made to fit `available`: no larger than it, not
// smaller than `least`, and moved so that it lies inside it. When `least` does not fit, the top left
// corner (and so the title bar) stays on the area.
QRect FitInside(const QRect& frame, const QRect& available, const QSize& least = QSize());

// The screen `window` is on: the one under its centre, else the primary screen (null with no
// screen at all).
QScreen* ScreenOf(const QWidget& window);

// After the settings have given the main window its corner and size: a size larger than the free
// area of its screen (saved on a larger monitor) shrunk to it, the corner brought onto a screen,
// and the frame's corner handed to the window system.
void PlaceRestoredWindow(QWidget& window);

// A secondary window about to be shown: sized and moved so that its frame lies within the free area
// of the screen `owner` is on (the primary screen without an owner). A window already shown keeps
// its place when it is on that area, so a window the user moved stays where they put it.
void PlaceOnOwnersScreen(QWidget& window, const QWidget* owner);

}  // namespace kazoemi
