// What the tree paints, read back from grabs. These tests are not run under
// ThreadSanitizer: Qt's raster engine fills large areas on its own thread
// pool, whose synchronisation in the uninstrumented Qt library the sanitizer
// cannot see, so every such paint reads as a race inside Qt.
#include "TreeFixtures.h"

#include <QImage>
#include <QScrollBar>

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
