// What the tree paints, read back from grabs. These tests are not run under
// ThreadSanitizer: Qt's raster engine fills large areas on its own thread
// pool, whose synchronisation in the uninstrumented Qt library the sanitizer
// cannot see, so every such paint reads as a race inside Qt.
#include "TreeFixtures.h"

#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <utility>

// A name wider than the pane is not cut: the column takes the names' width
// and the tree scrolls sideways, so that the end of the name, scrolled to,
// shows as it does in a pane wide enough for it.
TEST_F(TreeTest, ALongFolderNameScrollsSidewaysAndShowsWhole) {
    const char* name = "Holiday pictures of the long summer by the lake, all cameras, cams";
    ASSERT_TRUE(QDir().mkpath(H("Pictures/") + QLatin1String(name)));
    ShellTreeItem* item = Find({"Home", "Pictures", name});
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(tree->RootItem());
    auto grabRowEnd = [&](int width) {
        tree->resize(width, 400);
        QApplication::processEvents();
        tree->scrollToItem(item);
        QScrollBar* across = tree->horizontalScrollBar();
        across->setValue(across->maximum());
        const QRect row = tree->visualItemRect(item);
        // The last 120 pixels of the row in content coordinates, which stay
        // where they are whatever the pane's width.
        const QRect end(row.right() - 120, row.top(), 120, row.height());
        return std::make_pair(tree->viewport()->grab(end).toImage().convertToFormat(QImage::Format_RGB32),
                              across->maximum());
    };
    const auto [wide, wideScroll] = grabRowEnd(900);
    EXPECT_EQ(wideScroll, 0);
    const auto [narrow, narrowScroll] = grabRowEnd(185);
    EXPECT_GT(narrowScroll, 0);
    ASSERT_EQ(narrow.size(), wide.size());
    EXPECT_TRUE(narrow == wide) << "the end of the name differs from its whole rendering";
}

namespace {

// How much of the item's row is painted near the tree's selection colour
// (the style may shade it).
double HighlightedPart(CShellTree& tree, const QTreeWidgetItem* item) {
    const QImage shot =
        tree.viewport()->grab(tree.visualItemRect(item)).toImage().convertToFormat(QImage::Format_RGB32);
    const auto isNear = [](QRgb a, QRgb b) {
        constexpr int kTolerance = 40;
        return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
    };
    const QRgb active = tree.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb inactive = tree.palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
    qint64 marked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            marked += isNear(shot.pixel(x, y), active) || isNear(shot.pixel(x, y), inactive);
    }
    return shot.isNull() ? 0.0 : double(marked) / (double(shot.width()) * shot.height());
}

}  // namespace

// A new user's Desktop, the tree's top, is not made yet. Clicked, it stays
// selected and shown so through the two-second look, and once the folder is
// made; a Desktop that was there and goes is dropped from the selection as
// any vanished folder is.
TEST_F(TreeTest, TheDesktopNotMadeYetStaysSelectedBeforeAndAfterItIsMade) {
    ASSERT_TRUE(QDir(H("Desktop")).removeRecursively());
    tree.reset();
    MakeTree();
    ShellTreeItem* desktop = tree->RootItem();
    Click(Find({"Home", "Documents"}));
    ASSERT_LT(HighlightedPart(*tree, desktop), 0.1);
    Click(desktop);
    ASSERT_EQ(owner.Last(), "0," + H("Desktop"));
    const struct {
        const char* step;
        std::function<bool()> change;
        bool selected;
    } steps[] = {
        {"not made yet", [] { return true; }, true},
        {"made", [&] { return QDir().mkpath(H("Desktop")); }, true},
        {"removed again", [&] { return QDir(H("Desktop")).removeRecursively(); }, false},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(s.change()) << s.step;
        tree->CheckSelectedFolder();
        QApplication::processEvents();
        EXPECT_EQ(tree->CurrentShellItem() == desktop, s.selected) << s.step;
        EXPECT_EQ(desktop->isSelected(), s.selected) << s.step;
        if (s.selected) {
            EXPECT_GT(HighlightedPart(*tree, desktop), 0.5) << s.step;
        } else {
            EXPECT_LT(HighlightedPart(*tree, desktop), 0.1) << s.step;
        }
    }
}
