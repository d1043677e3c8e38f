// SPDX-License-Identifier: MIT
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kazoemi {

QPoint OnScreenCorner(const QRect& frame)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        if (available.contains(frame)) {
            return frame.topLeft();
        }
        const QRect common = available.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best == nullptr) {
        best = QGuiApplication::primaryScreen();
    }
    if (best == nullptr) {
        return frame.topLeft();  // no screen at all: nothing to be on
    }
    const QRect available = best->availableGeometry();
    // Moved, it is given room for a title bar and borders as well, which the window manager has
    // not drawn yet. A window larger than the screen keeps its top left corner, and so its title
    // bar, on it.
    const QSize size = frame.size() + kFrameAllowance;
    const int x = std::clamp(frame.left(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(frame.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

QRect FitInside(const QRect& frame, const QRect& available, const QSize& least)
{
    const int width = std::max(std::min(frame.width(), available.width()), least.width());
    const int height = std::max(std::min(frame.height(), available.height()), least.height());
    const int x = std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() + 1 - width));
    const int y = std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() + 1 - height));
    return {x, y, width, height};
}

QScreen* ScreenOf(const QWidget& window)
{
    const QRect frame = window.isVisible() ? window.frameGeometry() : window.geometry();
    if (QScreen* screen = QGuiApplication::screenAt(frame.center())) {
        return screen;
    }
    if (QScreen* screen = QGuiApplication::screenAt(frame.topLeft())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

void PlaceRestoredWindow(QWidget& window)
{
    // Top and Left are the corner of the frame, as they are saved (x() and y() of a window).
    QScreen* screen = QGuiApplication::screenAt(window.pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QSize room = screen->availableGeometry().size() - kFrameAllowance;
        window.resize(std::max(std::min(window.width(), room.width()), window.minimumWidth()),
                      std::max(std::min(window.height(), room.height()), window.minimumHeight()));
    }
    // The window is on no screen yet, so its frame's size is not known; its inside's size stands
    // in for it, which can only make the test stricter than the frame.
    const QPoint corner = OnScreenCorner(QRect(window.pos(), window.size()));
    window.move(corner);
    // The native window exists by now, and move() would then put the inside of the frame at the
    // corner: the frame would open 20-odd pixels higher than it was saved, and a little more
    // each run. The window system is asked to place the frame's corner instead.
    if (QWindow* handle = window.windowHandle()) {
        handle->setFramePosition(corner);
    }
}

void PlaceOnOwnersScreen(QWidget& window, const QWidget* owner)
{
    QScreen* screen = owner != nullptr ? ScreenOf(*owner) : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame as the window manager has drawn it once the window has been shown; before that,
    // the inside with room for a frame.
    const bool framed = window.isVisible() && window.frameGeometry() != window.geometry();
    const QSize frameExtra = framed ? window.frameGeometry().size() - window.size() : kFrameAllowance;
    QRect frame(window.isVisible() ? window.frameGeometry().topLeft() : window.pos(), window.size() + frameExtra);
    if (!window.isVisible() && owner != nullptr) {
        // A new window opens a little below and right of the owner's corner, as dialogs do.
        const QPoint ownerCorner = owner->isVisible() ? owner->frameGeometry().topLeft() : owner->pos();
        frame.moveTopLeft(ownerCorner + QPoint(40, 40));
    }
    if (window.isVisible() && available.contains(frame)) {
        return;
    }
    const QSize least = window.minimumSize() + frameExtra;
    const QRect fitted = FitInside(frame, available, least.boundedTo(available.size()));
    window.resize(fitted.size() - frameExtra);
    window.move(fitted.topLeft());
    // Once the native window exists, move() places its inside; the frame's corner is meant.
    if (QWindow* handle = window.windowHandle()) {
        handle->setFramePosition(fitted.topLeft());
    }
}

}  // namespace kazoemi
