/*
 * Builds the end-to-end session: a temporary sandbox of private HOME, XDG and TMPDIR folders, a
 * child process for the program and an optional one for openbox, and helpers that drive the X
 * display through xdotool and xclip subprocesses and through this process's own xcb connection.
 * Waits go through WaitFor, which keeps this process's event loop turning, so its windows,
 * clipboard and drags are still served while a condition is polled. Screenshots are judged by
 * pixel scans (FractionNear, CentreNear). SetAddressSpaceLimit and StartWindowManager take effect
 * only when called before Start; the destructor ends whatever processes remain.
 */
#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Interns the atom with only_if_exists 0, so it is created when absent; XCB_ATOM_NONE when no
// reply came. The reply is allocated by xcb and released with free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Each colour channel is compared on its own and alpha is ignored: pixel (220, 30, 10) against
// (230, 20, 20) at tolerance 40 differs by 10 in every channel, so it is near.
bool IsNear(QRgb pixel, QRgb colour, int tolerance) {
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

}  // namespace

// XDG_RUNTIME_DIR must be owner-only (0700) under the XDG base directory specification, hence the
// permissions on runtime; the mkpath results are not checked.
E2eSession::E2eSession() {
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"})
        QDir().mkpath(dir_.path() + u'/' + QLatin1String(sub));
    QFile::setPermissions(dir_.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The program is killed outright, while the window manager is first asked to terminate and only
// killed after five seconds.
E2eSession::~E2eSession() {
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(5000);
    }
    // The next session's display has no window manager, as it had none.
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        if (!windowManager_.waitForFinished(5000)) {
            windowManager_.kill();
            windowManager_.waitForFinished(5000);
        }
    }
}

QString E2eSession::SettingsFile() const { return ConfigHome() + QStringLiteral("/ORVEK/ORVEK Vespera.conf"); }

bool E2eSession::WriteSettingsFile(const QByteArray& ini) const {
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QFile file(SettingsFile());
    // True only when every byte went out; an empty ini writes nothing and still counts as written.
    return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
}

namespace {

// A window manager manages the screen: the root window names its check
// window, and that window exists (one left by a window manager that has
// gone does not).
bool WindowManagerRuns() {
    // Uses this test process's own X connection, so it is false when the process is not a Qt GUI
    // application on xcb.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Reads one 32-bit item of type WINDOW from the first screen's root window.
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, screen->root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    xcb_window_t check = XCB_WINDOW_NONE;
    // At least four bytes are required so that a whole window id is read.
    if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
        check = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (check == XCB_WINDOW_NONE)
        return false;
    // A window id that no longer names a window yields no geometry reply, which tells a stale
    // check window from a live one.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, check), nullptr);
    const bool exists = geometry != nullptr;
    std::free(geometry);
    return exists;
}

}  // namespace

bool E2eSession::StartWindowManager() {
    // An already started window manager is not started twice; the call only reports whether it
    // still manages the screen.
    if (windowManager_.state() != QProcess::NotRunning)
        return WindowManagerRuns();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), Home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), CacheHome());
    windowManager_.setProcessEnvironment(environment);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    // It gets the same sandbox folders as the program; its standard output is discarded and its
    // errors go to the test's.
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(10000))
        return false;
    // Having started is not enough: the process must still run and its check window must exist,
    // within ten seconds.
    return WaitFor([&] { return windowManager_.state() == QProcess::Running && WindowManagerRuns(); }, 10000);
}

bool E2eSession::Start(const QStringList& arguments) {
    // An unset VESPERA_PROGRAM gives an empty path, which StartProgram refuses.
    return StartProgram(qEnvironmentVariable("VESPERA_PROGRAM"), arguments);
}

bool E2eSession::StartProgram(const QString& program, const QStringList& arguments) {
    if (program.isEmpty())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), Home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), CacheHome());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root() + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("TMPDIR"), Root() + QStringLiteral("/tmp"));
    // Forces the X11 backend so that xdotool, the screenshots and the close request reach the
    // program's windows.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    // The modifier runs in the child between fork and exec, setting soft and hard limits alike;
    // for example 3584 << 20 allows 3 758 096 384 bytes.
    if (addressSpaceLimit_ > 0) {
        const auto bytes = static_cast<rlim_t>(addressSpaceLimit_);
        program_.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    }
    program_.start(program, arguments);
    return program_.waitForStarted(10000);
}

bool E2eSession::IsRunning() const { return program_.state() == QProcess::Running; }

// An exit code is reported only for a normal exit; a time-out or a crash both give nothing.
std::optional<int> E2eSession::WaitForExit(int timeoutMs) {
    if (!program_.waitForFinished(timeoutMs))
        return std::nullopt;
    if (program_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return program_.exitCode();
}

QString E2eSession::ErrorOutput() {
    // Reading standard error drains Qt's buffer, so the text is kept in errors_ and each call
    // returns everything so far.
    errors_ += program_.readAllStandardError();
    return QString::fromLocal8Bit(errors_);
}

// The condition is checked before the deadline, so one that already holds succeeds even with a
// zero time-out; each round pumps events for up to 10 ms and then sleeps 50 ms, so the deadline
// may be passed by one round.
bool E2eSession::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(50);
    }
}

// Blocks without running this process's event loop, unlike RunTool; any non-zero exit counts as
// failure, and the output is trimmed so a single window id carries no newline.
std::optional<QString> E2eSession::Xdotool(const QStringList& arguments, int timeoutMs) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(timeoutMs) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

bool E2eSession::ClickAt(unsigned long window, QPoint point, int button) {
    // --sync waits until the pointer has arrived before clicking; the point is relative to the
    // window.
    return Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                    QString::number(window), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QString::number(button)})
        .has_value();
}

// Waits through WaitFor rather than blocking, because the tool may ask this very process for data
// (a clipboard it owns, a drag's messages). On time-out the tool is killed and nothing is
// returned.
std::optional<QByteArray> E2eSession::RunTool(const QString& program, const QStringList& arguments,
                                              const QByteArray& input, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!input.isEmpty())
        process.write(input);
    // The write channel is closed even with no input, so a tool reading standard input sees its
    // end.
    process.closeWriteChannel();
    if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool E2eSession::PressKeys(const QStringList& keys) {
    return Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys).has_value();
}

bool E2eSession::TypeText(const QString& text) {
    return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}).has_value();
}

QString E2eSession::ClipboardText() {
    const std::optional<QByteArray> text =
        RunTool(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, {}, 5000);
    // A failed read and an empty clipboard both give an empty string.
    return text ? QString::fromUtf8(*text).trimmed() : QString();
}

std::optional<QString> E2eSession::CopyTextAt(unsigned long window, QPoint at) {
    const QString id = QString::number(window);
    // The results of the click and the keys are ignored; only the clipboard read decides. The
    // clipboard is read at once after Ctrl+C, so callers poll.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    Xdotool(
        {QStringLiteral("key"), QStringLiteral("--window"), id, QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    const std::optional<QByteArray> bytes = ClipboardAs(QStringLiteral("UTF8_STRING"));
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<QByteArray> E2eSession::ClipboardAs(const QString& target) {
    return RunTool(
        QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target},
        {}, 5000);
}

unsigned long E2eSession::FindWindow(const QString& caption, int timeoutMs) {
    unsigned long found = 0;
    WaitFor(
        [&] {
            const auto out =
                Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), caption});
            if (!out || out->isEmpty())
                return false;
            // Only the first matching id is taken; a line that does not parse gives 0, and polling
            // goes on.
            found = out->split(u'\n').front().toULong();
            return found != 0;
        },
        timeoutMs);
    return found;
}

bool E2eSession::WaitForWindowGone(const QString& caption, int timeoutMs) {
    return WaitFor(
        [&] {
            const auto out =
                Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), caption});
            // A failing xdotool counts as gone as well as an empty search.
            return !out || out->isEmpty();
        },
        timeoutMs);
}

QStringList E2eSession::VisibleWindows() const {
    // Searches by the program's process id; before any start that id is 0.
    const auto out = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                              QString::number(program_.processId())});
    if (!out || out->isEmpty())
        return {};
    return out->split(u'\n', Qt::SkipEmptyParts);
}

QString E2eSession::WindowName(unsigned long window) const {
    return Xdotool({QStringLiteral("getwindowname"), QString::number(window)}).value_or(QString());
}

QImage E2eSession::Screenshot(unsigned long window) const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    // Grabs a foreign window by its X id through the primary screen; an empty image when there is
    // no screen.
    return screen->grabWindow(static_cast<WId>(window)).toImage();
}

bool E2eSession::SendKeys(unsigned long window, const QString& keys) {
    // A window manager is asked to activate the window; without one the
    // focus is given directly. Keys then go through the X test extension
    // like a real keyboard's.
    const QString focus =
        windowManager_.state() == QProcess::Running ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    // --sync makes xdotool wait until the focus or activation has taken effect before the keys
    // follow.
    if (!Xdotool({focus, QStringLiteral("--sync"), QString::number(window)}))
        return false;
    return Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}).has_value();
}

bool E2eSession::SendKeysEach(unsigned long window, const QStringList& keys) {
    for (const QString& key : keys)
        if (!SendKeys(window, key))
            return false;
    return true;
}

bool E2eSession::OpenBrowseWindow(unsigned long window) {
    // Each key goes separately so that the menu can open between them; afterwards the caption must
    // become exactly the bare application name within ten seconds.
    if (!SendKeysEach(window, {QStringLiteral("alt+b"), QStringLiteral("Return")}) ||
        !SendKeysEach(window, {QStringLiteral("alt+b"), QStringLiteral("Down"), QStringLiteral("Return")}))
        return false;
    return WaitFor([&] { return WindowName(window) == QStringLiteral("ORVEK Vespera 3"); }, 10000);
}

double E2eSession::FractionNearIn(unsigned long window, QRgb colour, int tolerance) const {
    return FractionNear(Screenshot(window), colour, tolerance);
}

bool E2eSession::CloseWindow(unsigned long window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent with an empty event mask, goes
    // to the client that created the window, as a window manager's close button sends it.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = Atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // True when the flush succeeded; whether the window then closes is not checked here.
    return xcb_flush(connection) > 0;
}

double FractionNear(const QImage& image, QRgb colour, int tolerance) {
    if (image.isNull())
        return 0.0;
    // Converting to RGB32 lets each scanline be read as an array of QRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 near = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (IsNear(row[x], colour, tolerance))
                ++near;
        }
    }
    // For a 240 x 180 image with 10 800 near pixels: 10 800 / 43 200 = 0.25.
    return double(near) / (double(rgb.width()) * rgb.height());
}

std::optional<QPoint> CentreNear(const QImage& image, QRgb colour, int tolerance) {
    if (image.isNull())
        return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (IsNear(row[x], colour, tolerance)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count == 0)
        return std::nullopt;
    // Integer division truncates: near pixels at x 10 to 19 on rows 5 and 6 sum to x 290 and y 110
    // over 20 pixels, giving (14, 5).
    return QPoint(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

bool SaveSolidPicture(const QString& path, QRgb colour, QSize size, const char* format, int quality) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A quality of -1 leaves the format's own default.
    return image.save(path, format, quality);
}
