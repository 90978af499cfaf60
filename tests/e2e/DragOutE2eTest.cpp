// A thumbnail of the Browse window dragged onto another program's window:
// the drop target (a window of this test process, a separate X client)
// receives the file's path. On X11 the target asks for the data after the
// drop, when the program's drag loop has already ended.

#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRasterWindow>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr QRgb kBlue = qRgb(20, 20, 230);

// Takes any file drop and keeps the paths it was given.
class DropTarget : public QRasterWindow {
public:
    bool entered = false;
    bool dropped = false;
    QStringList paths;

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            entered = true;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            for (const QUrl& url : drop->mimeData()->urls())
                paths.append(QFileInfo(url.toLocalFile()).canonicalFilePath());
            dropped = true;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            return QRasterWindow::event(event);
        }
    }
};

bool RunXdotool(const QStringList& arguments) {
    // Through RunTool: this process answers the drag's messages meanwhile.
    return E2eSession::RunTool(QStringLiteral("xdotool"), arguments).has_value();
}

}  // namespace

TEST(DragOut, AThumbnailDroppedOnAnotherProgramDeliversItsPath) {
    E2eSession session;
    const QString pictures = session.Home() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Aaa")));
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Shots")));
    const QString picture = pictures + QStringLiteral("/Shots/one.png");
    ASSERT_TRUE(SaveSolidPicture(picture, kRed));
    const QString document = session.Home() + QStringLiteral("/blue.png");
    ASSERT_TRUE(SaveSolidPicture(document, kBlue));
    ASSERT_TRUE(
        session.WriteSettingsFile("[BROWSER]\nDEFAULT=" + QFile::encodeName(pictures + QStringLiteral("/Aaa")) + "\n"));

    ASSERT_TRUE(session.Start({document}));
    const unsigned long window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3 - blue\\.png$"));
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();
    ASSERT_TRUE(session.OpenBrowseWindow(window)) << session.WindowName(window).toStdString();
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Down")));
    std::optional<QPoint> thumbnail;
    ASSERT_TRUE(E2eSession::WaitFor(
        [&] {
            thumbnail = CentreNear(session.Screenshot(window), kRed, 40);
            return thumbnail.has_value();
        },
        15000));

    // The other program's window, above the program's (no window manager).
    DropTarget target;
    target.setGeometry(900, 650, 300, 300);
    target.show();
    ASSERT_TRUE(E2eSession::WaitFor([&] { return target.isExposed(); }, 10000));
    const QPoint over = target.geometry().center();

    ASSERT_TRUE(RunXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                            QString::number(window), QString::number(thumbnail->x()), QString::number(thumbnail->y()),
                            QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(RunXdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("8"), QStringLiteral("8")}));
    // Moved over the target until it has taken the drag.
    int wiggle = 0;
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] {
            RunXdotool(
                {QStringLiteral("mousemove"), QString::number(over.x() + (++wiggle % 5)), QString::number(over.y())});
            return target.entered;
        },
        10000));
    ASSERT_TRUE(RunXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    ASSERT_TRUE(E2eSession::WaitFor([&] { return target.dropped; }, 10000));
    EXPECT_EQ(target.paths.join(u'\n').toStdString(), QFileInfo(picture).canonicalFilePath().toStdString());
    target.hide();

    ASSERT_TRUE(session.CloseWindow(window));
    EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}
