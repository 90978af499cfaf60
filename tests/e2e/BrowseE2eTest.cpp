// The Browse window of the real program: batch mode on, Browse opened over
// the preview, a folder selected in the tree with the keys shows its
// thumbnails, a picture copied into it from outside appears, the folder is
// renamed in the tree, and closing Browse brings the preview back; a folder
// deleted in the tree goes to the trash.

#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr QRgb kGreen = qRgb(20, 200, 20);
constexpr QRgb kBlue = qRgb(20, 20, 230);

// Removes what its paths' bytes name when it goes: names that are not UTF-8,
// which the session's own removal cannot reach.
struct RemovedAtEnd {
    std::vector<QByteArray> paths;
    ~RemovedAtEnd() {
        for (const QByteArray& path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path.toStdString(), ignored);
        }
    }
};

}  // namespace

TEST(Browse, TreeSelectionThumbnailsOutsideChangeRenameAndBackToThePreview) {
    E2eSession session;
    const QString pictures = session.Home() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Aaa")));
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Shots")));
    ASSERT_TRUE(SaveSolidPicture(pictures + QStringLiteral("/Shots/one.png"), kRed));
    ASSERT_TRUE(SaveSolidPicture(pictures + QStringLiteral("/Shots/two.png"), kRed));
    const QString document = session.Home() + QStringLiteral("/blue.png");
    ASSERT_TRUE(SaveSolidPicture(document, kBlue));
    QDir().mkpath(QFileInfo(session.SettingsFile()).path());
    {
        QFile settings(session.SettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[BROWSER]\nDEFAULT=" + QFile::encodeName(pictures + QStringLiteral("/Aaa")) + "\n");
    }

    ASSERT_TRUE(session.Start({document}));
    const unsigned long window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3 - blue\\.png$"));
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kBlue) > 0.02; }, 15000));

    // Batch mode, then Browse: the caption loses the document's name.
    ASSERT_TRUE(session.OpenBrowseWindow(window)) << session.WindowName(window).toStdString();
    // The Browse window covers the preview; the empty start folder shows no thumbnail.
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kBlue) < 0.005; }, 10000));
    EXPECT_LT(session.FractionNearIn(window, kRed), 0.0005);

    // The next folder in the tree: its two thumbnails.
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Down")));
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kRed) > 0.003; }, 15000))
        << session.FractionNearIn(window, kRed);

    // A picture copied in from outside appears.
    EXPECT_LT(session.FractionNearIn(window, kGreen), 0.0005);
    ASSERT_TRUE(SaveSolidPicture(session.Root() + QStringLiteral("/green.png"), kGreen));
    ASSERT_TRUE(
        QFile::copy(session.Root() + QStringLiteral("/green.png"), pictures + QStringLiteral("/Shots/green.png")));
    EXPECT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kGreen) > 0.0015; }, 15000))
        << session.FractionNearIn(window, kGreen);

    // Renamed in the tree: F2, the new name, Enter.
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("F2")));
    ASSERT_TRUE(E2eSession::Xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Holiday")}));
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Return")));
    EXPECT_TRUE(E2eSession::WaitFor([&] { return QFileInfo(pictures + QStringLiteral("/Holiday")).isDir(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/Shots")));
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/Holiday/green.png")));

    // Browse again closes it: the preview and the caption come back.
    ASSERT_TRUE(session.SendKeysEach(window, {"alt+b", "Down", "Return"}));
    ASSERT_TRUE(E2eSession::WaitFor(
        [&] { return session.WindowName(window) == QStringLiteral("ORVEK Vespera 3 - blue.png"); }, 10000))
        << session.WindowName(window).toStdString();
    EXPECT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kBlue) > 0.02; }, 10000));
    EXPECT_LT(session.FractionNearIn(window, kRed), 0.0005);

    ASSERT_TRUE(session.CloseWindow(window));
    EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

// Delete on a folder of the tree whose name is not UTF-8: the folder goes to
// the trash under its own bytes after one question, and its info file names
// where it was, byte for byte.
TEST(Browse, DeleteInTheTreeMovesAFolderNamedInLatin1ToTheTrash) {
    E2eSession session;
    const QString pictures = session.Home() + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Aaa")));
    const std::unique_ptr<char, decltype(&std::free)> canonical(
        ::realpath(QFile::encodeName(pictures).constData(), nullptr), &std::free);
    ASSERT_NE(canonical, nullptr);
    const QByteArray folder = QByteArray(canonical.get()) + "/caf\xE9";
    const QByteArray trash = QFile::encodeName(session.DataHome()) + "/Trash";
    const RemovedAtEnd removed{{folder, trash}};
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(SaveSolidPicture(session.Root() + QStringLiteral("/red.png"), kRed));
    ASSERT_EQ(::rename(QFile::encodeName(session.Root() + QStringLiteral("/red.png")).constData(),
                       (folder + "/r\xE9.png").constData()),
              0);
    ASSERT_TRUE(
        session.WriteSettingsFile("[BROWSER]\nDEFAULT=" + QFile::encodeName(pictures + QStringLiteral("/Aaa")) + "\n"));
    const QString document = session.Home() + QStringLiteral("/blue.png");
    ASSERT_TRUE(SaveSolidPicture(document, kBlue));

    ASSERT_TRUE(session.Start({document}));
    const unsigned long window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3 - blue\\.png$"));
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();
    ASSERT_TRUE(session.OpenBrowseWindow(window)) << session.WindowName(window).toStdString();
    // The folder after Aaa in the tree: its thumbnail shows that it is the one selected.
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Down")));
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kRed) > 0.0015; }, 15000))
        << session.FractionNearIn(window, kRed);

    const qsizetype windows = session.VisibleWindows().size();
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Delete")));
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.VisibleWindows().size() > windows; }, 10000));
    ASSERT_TRUE(E2eSession::PressKeys({QStringLiteral("y")}));  // "Move ... to the trash?"

    struct stat status {};
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] { return ::lstat((trash + "/files/caf\xE9/r\xE9.png").constData(), &status) == 0; }, 10000));
    EXPECT_NE(::lstat(folder.constData(), &status), 0);
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> infoFile(
        std::fopen((trash + "/info/caf\xE9.trashinfo").constData(), "rb"), &std::fclose);
    ASSERT_NE(infoFile, nullptr);
    char text[512] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, infoFile.get());
    const QList<QByteArray> lines = QByteArray(text, static_cast<qsizetype>(got)).split('\n');
    EXPECT_TRUE(lines.size() >= 2 && QByteArray::fromPercentEncoding(lines[1]) == "Path=" + folder)
        << lines.join('\n').toStdString();

    ASSERT_TRUE(session.CloseWindow(window));
    EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

namespace {

constexpr int kShots = 80;

// Each shot's own colour: the first one's hue lies far from all others, so
// that it is found alone.
QRgb ShotColour(int index) {
    const int hue = index == 0 ? 320 : (index - 1) * 270 / (kShots - 2);
    return QColor::fromHsv(hue, 255, 210).rgb();
}

// A picture that is white but for a square of its own colour in the middle.
bool SaveShot(const QString& path, int index) {
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(80, 50, 80, 80, QColor(ShotColour(index)));
    painter.end();
    return image.save(path, "JPEG", 95);
}

// The pixels of two pictures of one size that differ by more than `tolerance`
// in a channel, as a fraction.
double FractionDiffering(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if (std::abs(qRed(p[column]) - qRed(q[column])) > tolerance ||
                std::abs(qGreen(p[column]) - qGreen(q[column])) > tolerance ||
                std::abs(qBlue(p[column]) - qBlue(q[column])) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

// Opens `picture` in the program, Alt+W, Batch Mode, Browse on the folder of
// shots, a click on the first thumbnail and End: the window then, once it shows the
// last thumbnail and stays as it is.
QImage BrowseToTheEnd(E2eSession& session, const QString& picture, QRgb pictureColour) {
    QImage shown;
    const QString name = QFileInfo(picture).fileName();
    if (!session.Start({picture})) {
        ADD_FAILURE() << "the program did not start";
        return shown;
    }
    const unsigned long window =
        session.FindWindow(QStringLiteral("^ORVEK Vespera 3 - %1$").arg(QRegularExpression::escape(name)));
    if (window == 0) {
        ADD_FAILURE() << session.ErrorOutput().toStdString();
        return shown;
    }
    EXPECT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, pictureColour, 8) > 0.1; }, 20000));
    // The width field is reached with its key first, as a user who sets the
    // size does: from then on the window shows keyboard focus.
    EXPECT_TRUE(session.SendKeys(window, QStringLiteral("alt+w")));
    EXPECT_TRUE(session.OpenBrowseWindow(window)) << session.WindowName(window).toStdString();
    std::optional<QPoint> first;
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] { return (first = CentreNear(session.Screenshot(window), ShotColour(0), 6)).has_value(); }, 20000));
    if (!first)
        return shown;
    // The pointer leaves the spot first: a move onto where it already is
    // never ends.
    EXPECT_TRUE(E2eSession::Xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_TRUE(E2eSession::ClickAt(window, *first));
    EXPECT_TRUE(session.SendKeys(window, QStringLiteral("End")));
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] { return CentreNear(session.Screenshot(window), ShotColour(kShots - 1), 6).has_value(); }, 20000));
    // The same picture twice in a row: every thumbnail and caption is drawn.
    QImage last;
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] {
            shown = session.Screenshot(window);
            const bool settled = !last.isNull() && shown == last;
            last = shown;
            return settled;
        },
        20000));
    EXPECT_TRUE(session.CloseWindow(window));
    EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
    return shown;
}

}  // namespace

// A camera picture open at its own size scrolls in the preview. Browse takes
// the preview's place: after a click on a thumbnail and End the window shows
// the last row whole with its captions and the thumbnails' own scroll bar at
// the right, just as over a small picture that does not scroll; nothing of
// the preview (its scroll bars) lies over the Browse window, and nothing
// tints the thumbnails. Under a window manager, as on a desktop.
TEST(Browse, OverAPreviewThatScrollsTheLastRowShowsWholeAsOverOneThatDoesNot) {
    E2eSession session;
    ASSERT_TRUE(session.StartWindowManager());
    const QString shots = session.Home() + QStringLiteral("/Pictures/Shots");
    ASSERT_TRUE(QDir().mkpath(shots));
    for (int i = 0; i < kShots; ++i)
        ASSERT_TRUE(SaveShot(shots + QStringLiteral("/shot%1.jpg").arg(i + 1, 2, 10, QChar(u'0')), i));
    ASSERT_TRUE(session.WriteSettingsFile("[BROWSER]\nDEFAULT=" + QFile::encodeName(shots) + "\n"));
    const QString documents = session.Home() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    constexpr QRgb kSmall = qRgb(200, 120, 40);
    constexpr QRgb kCamera = qRgb(60, 110, 50);
    ASSERT_TRUE(SaveSolidPicture(documents + QStringLiteral("/small.jpg"), kSmall, {640, 480}, "JPEG", 95));
    ASSERT_TRUE(SaveSolidPicture(documents + QStringLiteral("/camera.jpg"), kCamera, {6000, 4000}, "JPEG", 90));

    const QImage overSmall = BrowseToTheEnd(session, documents + QStringLiteral("/small.jpg"), kSmall);
    const QImage overCamera = BrowseToTheEnd(session, documents + QStringLiteral("/camera.jpg"), kCamera);
    ASSERT_FALSE(overSmall.isNull());
    ASSERT_FALSE(overCamera.isNull());
    if (const QString folder = qEnvironmentVariable("VESPERA_E2E_SCREENSHOTS"); !folder.isEmpty()) {
        overSmall.save(folder + QStringLiteral("/browse-end-over-small.png"));
        overCamera.save(folder + QStringLiteral("/browse-end-over-camera.png"));
    }
    // The last thumbnail is on the screen, the white of the shots is white
    // (no tint over the thumbnails), and the two windows are one (thumbnails
    // read back from the disk cache the second time may differ by a
    // rounding).
    EXPECT_TRUE(CentreNear(overCamera, ShotColour(kShots - 1), 6).has_value());
    EXPECT_GT(FractionNear(overCamera, qRgb(255, 255, 255), 0), 0.25);
    EXPECT_LT(FractionDiffering(overSmall, overCamera, 24), 0.0005);
}
