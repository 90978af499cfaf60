// The basket's thumbnails in the real program go on being built when Browse
// opens: a basket of big pictures given on the command line (batch mode on),
// Browse opened on a folder of its own while they are being built; every
// basket cell gets its thumbnail in the end, the ones shown at first and the
// ones at the end of the row.

#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr QRgb kGreen = qRgb(30, 200, 40);
constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr int kBasketItems = 24;
// Whole basket cells in the row of the program's first window.
constexpr int kCellsShown = 4;

// The whole green thumbnails side by side in the screenshot: runs of at
// least `minWidth` columns that each hold a green patch at least
// `minHeight` pixels high.
int GreenCells(const QImage& shot, int minWidth = 150, int minHeight = 100) {
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    int cells = 0, width = 0;
    for (int x = 0; x <= rgb.width(); ++x) {
        int run = 0, longest = 0;
        for (int y = 0; x < rgb.width() && y < rgb.height(); ++y) {
            const QRgb p = rgb.pixel(x, y);
            const bool green = std::abs(qRed(p) - qRed(kGreen)) <= 40 && std::abs(qGreen(p) - qGreen(kGreen)) <= 40 &&
                               std::abs(qBlue(p) - qBlue(kGreen)) <= 40;
            run = green ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= minHeight) {
            ++width;
        } else {
            cells += width >= minWidth ? 1 : 0;
            width = 0;
        }
    }
    return cells;
}

}  // namespace

TEST(BasketThumbnails, BrowseOpenedWhileTheBasketIsBuiltLeavesNoBasketCellWithoutItsThumbnail) {
    E2eSession session;
    const QString basket = session.Home() + QStringLiteral("/basket/");
    const QString browsed = session.Home() + QStringLiteral("/Pictures/Aaa/");
    ASSERT_TRUE(QDir().mkpath(basket));
    ASSERT_TRUE(QDir().mkpath(browsed));
    // A big picture takes a while to make a thumbnail of (it has no embedded
    // one): the basket is still being built when Browse lists its folder.
    const QString big = session.Root() + QStringLiteral("/big.png");
    ASSERT_TRUE(SaveSolidPicture(big, kGreen, {6000, 4000}));
    QStringList items;
    for (int i = 0; i < kBasketItems; ++i) {
        items << basket + QStringLiteral("b%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(::link(QFile::encodeName(big).constData(), QFile::encodeName(items.back()).constData()), 0);
    }
    ASSERT_TRUE(SaveSolidPicture(browsed + QStringLiteral("one.png"), kRed));
    ASSERT_TRUE(session.WriteSettingsFile("[BROWSER]\nDEFAULT=" + QFile::encodeName(browsed) + "\n"));

    ASSERT_TRUE(session.Start(items));
    const unsigned long window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3"));
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();
    // Batch mode is on with a basket: Batch > Browse, which lists its folder.
    ASSERT_TRUE(
        session.SendKeysEach(window, {QStringLiteral("alt+b"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(E2eSession::WaitFor([&] { return session.FractionNearIn(window, kRed) > 0.001; }, 15000));
    const QImage atBrowse = session.Screenshot(window);
    const QRect row(0, atBrowse.height() * 2 / 3, atBrowse.width(), atBrowse.height() / 3);
    ASSERT_LT(GreenCells(atBrowse.copy(row)), kCellsShown) << "the basket was built before Browse listed";

    // Every cell of the basket gets its thumbnail: the row is walked from
    // its first cells to its last, a screenful at a time (the wheel turns it
    // sideways a cell a notch).
    const auto shownCells = [&] { return GreenCells(session.Screenshot(window).copy(row)); };
    const QPoint inRow = row.center();
    ASSERT_TRUE(E2eSession::Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                                     QString::number(inRow.x()), QString::number(inRow.y())}));
    for (int first = 0; first < kBasketItems; first += kCellsShown) {
        if (first > 0) {
            ASSERT_TRUE(E2eSession::Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                                             QString::number(kCellsShown), QStringLiteral("5")}));
        }
        ASSERT_TRUE(E2eSession::WaitFor([&] { return shownCells() >= kCellsShown; }, 60000))
            << "from item " << first << ": " << shownCells();
    }

    // The program saves its cache as it ends: a later run finds every basket
    // thumbnail there and builds none.
    session.CloseWindow(window);
    ASSERT_EQ(session.WaitForExit(30000), std::optional<int>(0));
    const std::optional<QByteArray> cached =
        E2eSession::RunTool(qEnvironmentVariable("VESPERA_BENCH"),
                            {QStringLiteral("thumbs-cached"), basket,
                             session.CacheHome() + QStringLiteral("/ORVEK/ORVEK Vespera/QVIMGBRW_QZTHM")},
                            {}, 120000);
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->contains(QByteArray(" rebuilt=0"))) << cached->toStdString();
}
