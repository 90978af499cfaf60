// The Browse window when folders cannot be watched: the user's inotify
// watches used up (each folder's watch fails) or no inotify instance at all
// (the folder monitor cannot start). The pictures are listed all the same;
// only later changes go unseen. A folder not made yet is watched once it is.
#include "browser/browse/BrowseFixtures.h"

#include "platform/shellns/ShellNamespace.h"
#include "support/FailingWatch.h"
#include "support/FifoFixtures.h"

namespace {

using namespace failingwatch;

class UnwatchableFolders : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        for (const char* name : {"Pictures/Trip/a.jpg", "Pictures/Trip/b.jpg", "Documents/doc.jpg"})
            ASSERT_TRUE(WriteBytes(H(name), SolidJpeg(64, 48, kRed)));
    }
};

TEST_F(UnwatchableFolders, FoldersAreListedWhenNoWatchCanBeAdded) {
    const ScopedWatchCalls noWatches({nullptr, OutOfWatches});
    OpenWindow();
    EXPECT_TRUE(WaitForListing({"a.jpg", "b.jpg"}));
    EXPECT_EQ(Browser().m_strFolder, H("Pictures/Trip"));
    Click(Find({"Home", "Documents"}));
    EXPECT_TRUE(WaitForListing({"doc.jpg"}));
    EXPECT_EQ(Browser().m_strFolder, H("Documents"));
}

TEST_F(UnwatchableFolders, FoldersAreListedWhenTheMonitorCannotStart) {
    const ScopedWatchCalls noInstances({OutOfInstances, nullptr});
    OpenWindow();
    EXPECT_EQ(Browser().Monitor(), nullptr);
    EXPECT_TRUE(WaitForListing({"a.jpg", "b.jpg"}));
    Click(Find({"Home", "Documents"}));
    EXPECT_TRUE(WaitForListing({"doc.jpg"}));
    EXPECT_EQ(Browser().m_strFolder, H("Documents"));
    Click(Find({"Home", "Pictures", "Trip"}));
    EXPECT_TRUE(WaitForListing({"a.jpg", "b.jpg"}));
}

// A new user's Desktop, the tree's top, does not exist yet: it is listed
// empty, the log names it once however often it is chosen and the window
// opened, and a picture put there once it is made shows.
TEST_F(UnwatchableFolders, AMissingDesktopIsNamedOnceAndListedOnceItIsMade) {
    const QString desktop = platform::shellns::DesktopFolderPath();
    ASSERT_TRUE(desktop.startsWith(H()));
    ASSERT_FALSE(QFileInfo::exists(desktop));
    const fifotests::LogCapture log;
    for (int window = 0; window < 3; ++window) {
        OpenWindow();
        for (int choice = 0; choice < 2; ++choice) {
            Click(Find({"Home", "Documents"}));
            ASSERT_TRUE(WaitForListing({"doc.jpg"}));
            Click(Tree().RootItem());
            ASSERT_TRUE(QTest::qWaitFor([&] { return Browser().m_strFolder == desktop; }));
            ASSERT_TRUE(WaitForListing({}));
        }
        if (window < 2)
            CloseWindow();
    }
    EXPECT_EQ(log.Count(desktop), 1) << log.Lines().join(u'\n').toStdString();
    ASSERT_TRUE(QDir().mkpath(desktop));
    ASSERT_TRUE(WriteBytes(desktop + QStringLiteral("/pasted.jpg"), SolidJpeg(64, 48, kRed)));
    EXPECT_TRUE(WaitForListing({"pasted.jpg"}));
}

}  // namespace
