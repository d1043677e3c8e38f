// SPDX-License-Identifier: MIT
// The window on a desktop: a virtual X display with a real window manager (under_openbox.sh),
// where frames have title bars and the window manager places them. Where the window opens after
// a restart, a position that no screen shows, and the title and place of a message box.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <QTimer>

#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apppaths.h"
#include "messageboxes.h"
#include "qtsjis.h"
#include "shell/appsettings.h"
#include "startup.h"
#include "windowtestkit.h"

using namespace kazoemi;
using namespace kazoemi::testkit;

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name)
{
    xcb_connection_t* c = Connection();
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The bytes of property `name` of the X window `window`; empty when it has none.
QByteArray Property(xcb_window_t window, const char* name)
{
    xcb_connection_t* c = Connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The frame the window manager put around the X window `window`, as the X server has it: the
// window's topmost ancestor below the root. Empty while the window is not framed (its own
// geometry is then all there is).
QRect XFrame(xcb_window_t window)
{
    xcb_connection_t* c = Connection();
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr), &std::free);
        if (!tree) {
            return {};
        }
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        current = tree->parent;
    }
    if (current == window) {
        return {};
    }
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr), &std::free);
    if (!geometry) {
        return {};
    }
    return QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                 geometry->height + 2 * geometry->border_width);
}

// Waits (a loaded machine may take seconds) until the window manager has framed `window` and
// the frame has stopped moving, and Qt knows it too; gives the frame's geometry, or an empty
// one when that never happened.
QRect SettledFrame(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window, 20000)) {
        return {};
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!QTest::qWaitFor([&] { return !XFrame(id).isEmpty(); }, 20000)) {
        return {};
    }
    QRect last = XFrame(id);
    for (int unchanged = 0, rounds = 0; unchanged < 3 && rounds < 100; ++rounds) {
        QTest::qWait(100);
        const QRect now = XFrame(id);
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

// The settings file of a window whose settings live in `folder`.
QString SettingsPath(const QString& folder)
{
    return ComputeAppPaths(QCoreApplication::applicationFilePath(), folder).settingsPath;
}

void WriteSettings(const QString& folder, const QByteArray& ini)
{
    QFile file(SettingsPath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size()) {
        qFatal("cannot write the settings file");
    }
}

QPoint SavedCorner(const QString& folder)
{
    const AppSettings s = ReadSettings(PathBytes(SettingsPath(folder)));
    return {s.Left, s.Top};
}

}  // namespace

class WindowPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void positionStaysPutAcrossRestarts_data();
    void positionStaysPutAcrossRestarts();
    void farOffPositionIsBroughtOnScreen_data();
    void farOffPositionIsBroughtOnScreen();
    void messageBoxTitleAsGivenOverTheWindow();
    void windowResizesAndMaximizes();
    void everyControlIsOnTheScreen();
    void secondaryWindowsOpenOnTheScreen_data();
    void secondaryWindowsOpenOnTheScreen();

private:
    // Starts the window with the settings in `folder`, waits until the window manager has framed
    // it, and gives the frame's corner; the window is closed again, which saves the settings.
    QPoint startAndClose(const QString& folder, QRect* frameOut = nullptr);
};

void WindowPlaceTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || Connection() == nullptr) {
        QSKIP("needs an X display with a window manager: run through under_openbox.sh");
    }
    SetUpApplication(*qApp);
    // The window manager announces itself on the root window once it manages the screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
    if (!QTest::qWaitFor([&] { return !Property(root, "_NET_SUPPORTING_WM_CHECK").isEmpty(); }, 10000)) {
        QSKIP("no window manager came up on the display");
    }
}

QPoint WindowPlaceTest::startAndClose(const QString& folder, QRect* frameOut)
{
    WindowHarness h(folder, false);
    h.show();
    const QRect frame = SettledFrame(h.window());
    if (frame.isEmpty()) {
        qWarning("the window was not framed");
        return {INT_MIN, INT_MIN};
    }
    const QPoint corner = frame.topLeft();
    if (frameOut != nullptr) {
        *frameOut = frame;
    }
    if (!h.window().close()) {
        qWarning("the window did not close");
    }
    return corner;
}

void WindowPlaceTest::positionStaysPutAcrossRestarts_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QPoint>("corner");
    // The frame, title bar included, opens at the stored point, not its inside.
    QTest::newRow("no settings file: 10, 10") << QByteArray() << QPoint(10, 10);
    QTest::newRow("stored 200, 100") << QByteArray("[Opt]\r\nTop=100\r\nLeft=200\r\n") << QPoint(200, 100);
    QTest::newRow("stored at the screen's corner") << QByteArray("[Opt]\r\nTop=0\r\nLeft=0\r\n") << QPoint(0, 0);
}

void WindowPlaceTest::positionStaysPutAcrossRestarts()
{
    QFETCH(QByteArray, ini);
    QFETCH(QPoint, corner);
    QTemporaryDir folder;
    if (!ini.isEmpty()) {
        WriteSettings(folder.path(), ini);
    }
    // Every close saved the frame's corner and every start put the inside there, so the window
    // crept up by its title bar's height each run.
    for (int run = 1; run <= 3; ++run) {
        QCOMPARE(startAndClose(folder.path()), corner);
        QCOMPARE(SavedCorner(folder.path()), corner);
    }
}

void WindowPlaceTest::farOffPositionIsBroughtOnScreen_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("below the screen") << QByteArray("[Opt]\r\nTop=5000\r\nLeft=100\r\n");
    QTest::newRow("left of the screen") << QByteArray("[Opt]\r\nTop=100\r\nLeft=-3000\r\n");
    QTest::newRow("on a second monitor to the right") << QByteArray("[Opt]\r\nTop=200\r\nLeft=1500\r\n");
    QTest::newRow("half over the right edge") << QByteArray("[Opt]\r\nTop=200\r\nLeft=1000\r\n");
    QTest::newRow("Qt's largest") << QByteArray("[Opt]\r\nTop=2147483647\r\nLeft=2147483647\r\n");
    QTest::newRow("above the screen") << QByteArray("[Opt]\r\nTop=-400\r\nLeft=100\r\n");
}

void WindowPlaceTest::farOffPositionIsBroughtOnScreen()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir folder;
    WriteSettings(folder.path(), ini);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    QRect frame;
    const QPoint corner = startAndClose(folder.path(), &frame);
    // The whole frame, title bar and borders included.
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x()).arg(frame.y())
                                                    .arg(frame.width()).arg(frame.height())));
    QCOMPARE(SavedCorner(folder.path()), corner);
    // From there on it stays where it is.
    QCOMPARE(startAndClose(folder.path()), corner);
}

// The window manager lets the window be resized and maximized (the form's window had its least
// and largest size equal); the size it goes back to from maximized is the one saved.
void WindowPlaceTest::windowResizesAndMaximizes()
{
    QTemporaryDir folder;
    {
        WindowHarness h(folder.path(), false);
        h.show();
        QVERIFY(!SettledFrame(h.window()).isEmpty());
        QCOMPARE(h.window().size(), QSize(662, 471));
        h.window().resize(900, 650);
        QTRY_COMPARE_WITH_TIMEOUT(h.window().size(), QSize(900, 650), 10000);
        h.window().showMaximized();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(h.window().width() > screen.width() - 40, 10000);
        QVERIFY(h.window().isMaximized());
        h.window().showPage(1);
        QTRY_VERIFY(h.child<QWidget>("SgList")->width() > screen.width() - 260);
        QVERIFY(h.window().close());
    }
    const AppSettings s = ReadSettings(PathBytes(SettingsPath(folder.path())));
    QCOMPARE(QSize(s.Width, s.Height), QSize(900, 650));
}

// On whatever screen it opens (gui.windowplace_scale2 runs this on a 1280 x 800 screen at scale 2),
// the window's frame and its tool bar and status line are on the screen, and so is every button of
// each page, or within reach of its page's scroll bars.
void WindowPlaceTest::everyControlIsOnTheScreen()
{
    QTemporaryDir folder;
    WindowHarness h(folder.path(), false);
    h.show();
    const QRect native = SettledFrame(h.window());
    QVERIFY(!native.isEmpty());
    // The X server counts device pixels; the screen is given in the window's.
    const qreal scale = h.window().devicePixelRatioF();
    const QRect frame(QPoint(qFloor(native.x() / scale), qFloor(native.y() / scale)),
                      QSize(qCeil(native.width() / scale), qCeil(native.height() / scale)));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6").arg(frame.x()).arg(frame.y())
                                                    .arg(frame.width()).arg(frame.height())
                                                    .arg(screen.width()).arg(screen.height())));
    const auto onScreen = [&screen](QWidget* widget) {
        return screen.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    };
    for (const char* name : {"Sp_OpenFile", "Sp_LoadSurvey", "Sp_SaveSurvey", "Sp_Exit", "Sp_Cancel", "Sp_Help", "SBar"}) {
        QVERIFY2(onScreen(h.child<QWidget>(name)), name);
    }
    for (int page = 0; page < 4; ++page) {
        h.window().showPage(page);
        QApplication::processEvents();
        for (QAbstractButton* button : h.window().findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->window() != &h.window()) {
                continue;
            }
            // A control on a page that scrolls is within reach when its sheet is.
            QWidget* scrolled = button;
            while (scrolled != nullptr && qobject_cast<QScrollArea*>(scrolled) == nullptr) {
                scrolled = scrolled->parentWidget();
            }
            QWidget* shown = scrolled != nullptr ? static_cast<QScrollArea*>(scrolled)->viewport() : button;
            QVERIFY2(onScreen(shown), qPrintable(button->objectName()));
        }
    }
    QVERIFY(h.window().close());
}

void WindowPlaceTest::secondaryWindowsOpenOnTheScreen_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("main window at the top left") << QByteArray("[Opt]\r\nTop=0\r\nLeft=0\r\n");
    // Opened beside the main window, the larger windows would run off the right and the bottom.
    QTest::newRow("main window near the bottom right")
        << QByteArray("[Opt]\r\nTop=340\r\nLeft=600\r\nWidth=500\r\nHeight=360\r\n");
}

// The chart, help and occurrence windows, framed by the window manager, lie within the free area
// of the screen the main window is on (gui.windowplace_scale2 runs this on a 1280 x 800 screen at
// scale 2, smaller than every one of them).
void WindowPlaceTest::secondaryWindowsOpenOnTheScreen()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir folder;
    WriteSettings(folder.path(), ini);
    WindowHarness h(folder.path(), false);
    h.show();
    QVERIFY(!SettledFrame(h.window()).isEmpty());
    const qreal scale = h.window().devicePixelRatioF();
    const QRect screen = h.window().screen()->availableGeometry();
    const std::vector<QWidget*> windows = h.openSecondaryWindows();
    const char* names[] = {"chart", "help", "occurrences"};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QVERIFY2(windows[i] != nullptr, names[i]);
        const QRect native = SettledFrame(*windows[i]);
        QVERIFY2(!native.isEmpty(), names[i]);
        // The X server counts device pixels; the screen is given in the window's.
        const QRect frame(QPoint(qFloor(native.x() / scale), qFloor(native.y() / scale)),
                          QSize(qCeil(native.width() / scale), qCeil(native.height() / scale)));
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                                        .arg(QLatin1String(names[i]))
                                                        .arg(frame.x()).arg(frame.y())
                                                        .arg(frame.width()).arg(frame.height())
                                                        .arg(screen.width()).arg(screen.height())));
    }
    QVERIFY(h.window().close());
}

void WindowPlaceTest::messageBoxTitleAsGivenOverTheWindow()
{
    QTemporaryDir folder;
    WriteSettings(folder.path(), "[Opt]\r\nTop=60\r\nLeft=500\r\n");
    WindowHarness h(folder.path(), false);
    h.show();
    const QRect frame = SettledFrame(h.window());
    QVERIFY(!frame.isEmpty());
    QCOMPARE(QString::fromUtf8(Property(static_cast<xcb_window_t>(h.window().winId()), "_NET_WM_NAME")),
             Text("ことば勘定帳　かぞえみ"));

    QByteArray title;
    QPoint centre;
    QString failure;
    // Looks for the box once it is up (modal, inside show()), reads it, and closes it.
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        poll.stop();
        const QRect boxFrame = SettledFrame(*box);
        if (boxFrame.isEmpty()) {
            failure = QStringLiteral("the box was not framed in time");
        } else {
            title = Property(static_cast<xcb_window_t>(box->winId()), "_NET_WM_NAME");
            centre = boxFrame.center();
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QtMessageBoxes boxes(&h.window());
    boxes.show(Text("検索語が不正です"), Text("検索エラー"), mkError);

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Nothing added by Qt after the title, which a window manager would then cut.
    QCOMPARE(QString::fromUtf8(title), Text("検索エラー"));
    // Over the window rather than in the middle of the screen.
    QVERIFY2(frame.contains(centre),
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(h.window().close());
}

QTEST_MAIN(WindowPlaceTest)
#include "tst_windowplace.moc"
