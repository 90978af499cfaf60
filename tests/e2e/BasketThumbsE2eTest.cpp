// The basket's thumbnails in the real program go on being built when Browse
// opens: a basket of big pictures given on the command line (batch mode on),
// Browse opened on a folder of its own while they are being built; every
// basket cell is seen drawn with its thumbnail, the ones shown at first and
// the ones at the end of the row, and the cache the program leaves holds
// them all.

#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr QRgb kRed = qRgb(230, 20, 20);
constexpr int kBasketItems = 24;
// Whole basket cells in the row of the program's first window.
constexpr int kCellsShown = 4;
// Each basket picture has a colour of its own, its channels from these
// levels: a pixel is near (within kTolerance in each channel) at most one.
constexpr int kLevels[] = {20, 90, 160, 230};
constexpr int kTolerance = 30;

// The basket pictures' colours, item by item: no grey (the program's own
// surfaces) and none near the browsed folder's red.
std::vector<QRgb> ItemColours() {
    std::vector<QRgb> colours;
    for (const int r : kLevels)
        for (const int g : kLevels)
            for (const int b : kLevels) {
                const bool grey = r == g && g == b;
                const bool red = r == qRed(kRed) && g == kLevels[0] && b == kLevels[0];
                if (!grey && !red && colours.size() < kBasketItems)
                    colours.push_back(qRgb(r, g, b));
            }
    return colours;
}

// The item whose colour the pixel is near; -1 for none.
int ItemOf(QRgb pixel, const std::vector<QRgb>& colours) {
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (std::abs(qRed(pixel) - qRed(colours[i])) <= kTolerance &&
            std::abs(qGreen(pixel) - qGreen(colours[i])) <= kTolerance &&
            std::abs(qBlue(pixel) - qBlue(colours[i])) <= kTolerance)
            return static_cast<int>(i);
    return -1;
}

// The items whose whole thumbnail the screenshot shows, left to right: runs
// of at least `minWidth` columns that each hold a patch of the item's colour
// at least `minHeight` pixels high.
std::vector<int> ShownItems(const QImage& shot, const std::vector<QRgb>& colours, int minWidth = 150,
                            int minHeight = 100) {
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    std::vector<int> items;
    int current = -1, width = 0;
    for (int x = 0; x <= rgb.width(); ++x) {
        // The item of the column's longest run of one item's colour, when
        // that run is high enough.
        int column = -1;
        int runItem = -1, run = 0, longest = 0;
        for (int y = 0; x < rgb.width() && y < rgb.height(); ++y) {
            const int item = ItemOf(rgb.pixel(x, y), colours);
            run = item >= 0 && item == runItem ? run + 1 : (item >= 0 ? 1 : 0);
            runItem = item;
            if (run > longest) {
                longest = run;
                column = longest >= minHeight ? item : column;
            }
        }
        if (column >= 0 && column == current) {
            ++width;
            continue;
        }
        if (current >= 0 && width >= minWidth)
            items.push_back(current);
        current = column;
        width = column >= 0 ? 1 : 0;
    }
    return items;
}

// A picture of one colour that takes a while to make a thumbnail of (big,
// without an embedded thumbnail), and little time to write: one palette
// entry for all its pixels.
bool SaveBigPicture(const QString& path, QRgb colour, QSize size) {
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable({colour});
    image.fill(0);
    return image.save(path, "PNG");
}

}  // namespace

TEST(BasketThumbnails, BrowseOpenedWhileTheBasketIsBuiltLeavesNoBasketCellWithoutItsThumbnail) {
    E2eSession session;
    const QString basket = session.Home() + QStringLiteral("/basket/");
    const QString browsed = session.Home() + QStringLiteral("/Pictures/Aaa/");
    ASSERT_TRUE(QDir().mkpath(basket));
    ASSERT_TRUE(QDir().mkpath(browsed));
    // The basket is still being built when Browse lists its folder.
    const std::vector<QRgb> colours = ItemColours();
    ASSERT_EQ(colours.size(), std::size_t{kBasketItems});
    QStringList items;
    for (int i = 0; i < kBasketItems; ++i) {
        items << basket + QStringLiteral("b%1.png").arg(i, 2, 10, QLatin1Char('0'));
        // The cells shown first are built first: theirs are the largest, so
        // that Browse lists before they are drawn even while other work
        // slows the test down.
        const QSize size = i < kCellsShown ? QSize(8000, 6000) : QSize(6000, 4000);
        ASSERT_TRUE(SaveBigPicture(items.back(), colours[static_cast<std::size_t>(i)], size));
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
    ASSERT_LT(ShownItems(atBrowse.copy(row), colours).size(), std::size_t{kCellsShown})
        << "the basket was built before Browse listed";

    // Every cell of the basket gets its thumbnail: the row is walked from
    // its first cells to its last, a wheel notch at a time (the notch turns
    // it a few cells sideways). Each view is waited for, whole cells all
    // drawn, before the next notch: notches sent at once could take the row
    // past cells that are never drawn.
    const auto shownItems = [&] { return ShownItems(session.Screenshot(window).copy(row), colours); };
    const QPoint inRow = row.center();
    ASSERT_TRUE(E2eSession::Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                                     QString::number(inRow.x()), QString::number(inRow.y())}));
    std::set<int> seen;
    std::vector<int> before;
    for (int notch = 0;; ++notch) {
        std::vector<int> shown;
        ASSERT_TRUE(E2eSession::WaitFor(
            [&] {
                shown = shownItems();
                return shown.size() >= std::size_t{kCellsShown} && shown != before;
            },
            60000))
            << "after notch " << notch << ": " << shown.size() << " cells drawn";
        seen.insert(shown.begin(), shown.end());
        if (shown.back() == kBasketItems - 1)
            break;
        ASSERT_LT(notch, kBasketItems) << "the row never reached its end";
        before = shown;
        ASSERT_TRUE(E2eSession::Xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    }
    EXPECT_EQ(seen.size(), std::size_t{kBasketItems}) << "the wheel took the row past cells";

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
