// The Browse window takes the place of a preview that scrolls: a camera-size
// picture is open at its own size, so the preview has both scroll bars. What
// the window shows (its backing store, read back) over the Browse window is
// the Browse window alone: the last row of thumbnails whole after End, the
// thumbnail view's own scroll bar at the right, no bar of the preview over
// either, and the white of the pictures white. Closing the Browse window
// brings the preview back where it was.
#include "app/frame/CommandActions.h"
#include "app/frame/FrameIds.h"
#include "app/preview/QVVesperaView.h"
#include "browser/browse/BrowseWnd.h"
#include "browser/builder/Thumbnails.h"
#include "browser/cells/PaletteItem.h"
#include "browser/thumbs/ImgThumbsBrowser.h"
#include "browser/thumbs/ThumbsView.h"
#include "core/settings/AppSettings.h"
#include "platform/resources/CommandIds.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <QAction>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

namespace {

constexpr int kPictures = 80;
const QSize kCameraSize(6000, 4000);

// Pictures that are white but for a coloured square in the middle.
QImage MostlyWhitePicture(int index) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(60, 40, 40, 40, QColor::fromHsv(index * 360 / kPictures, 255, 200));
    return image;
}

// The pixels of `area` in `shot` that differ from `expected` (the same size
// as `area`) by more than a rounding in any channel.
int DifferingPixels(const QImage& shot, const QRect& area, const QImage& expected) {
    const QImage own = expected.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb a = shot.pixel(area.left() + x, area.top() + y);
            const QRgb b = own.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    }
    return differing;
}

// The white pixels of `area` in `shot`.
int WhitePixels(const QImage& shot, const QRect& area) {
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    return white;
}

class BrowseOverPreview : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = home_.Home() + QStringLiteral("/Pictures");
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < kPictures; ++i)
            ASSERT_TRUE(
                MostlyWhitePicture(i).save(folder + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar(u'0')), "JPEG", 95));
        app_ = MakeApp();
        ASSERT_TRUE(app_->InitInstance({}));
        frame_ = app_->m_pMainWnd;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
        app_->m_strBrowseFolder = folder;

        QImage camera(kCameraSize, QImage::Format_RGB32);
        camera.fill(QColor(90, 120, 60));
        const QString picture = home_.Path() + QStringLiteral("/camera.jpg");
        ASSERT_TRUE(camera.save(picture, "JPEG", 90));
        ASSERT_TRUE(app_->OpenImage(picture));
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
        preview_ = app_->GetPreviewView();
        ASSERT_NE(preview_, nullptr);
        Settle();
        ASSERT_TRUE(preview_->HasHorizontalBar() && preview_->HasVerticalBar());
    }
    void TearDown() override {
        if (app_ && app_->m_pMainWnd != nullptr)
            app_->ExitInstance();
    }

    void Choose(int id) {
        ChooseCommand(*frame_, id);
        Settle();
    }
    QImage Shot() const { return frame_->screen()->grabWindow(frame_->winId()).toImage(); }
    // Where `widget` lies in the window.
    QRect InFrame(const QWidget* widget) const { return QRect(widget->mapTo(frame_, QPoint(0, 0)), widget->size()); }

    PrivateHome home_;
    std::unique_ptr<CQVVesperaApp> app_;
    CMainFrame* frame_ = nullptr;
    CQVVesperaView* preview_ = nullptr;
};

TEST_F(BrowseOverPreview, TheBrowseWindowAloneShowsWithItsLastRowWholeAndThePreviewComesBackAsItWas) {
    preview_->ScrollToPosition(QPoint(1234, 567));
    const QPoint scrolled = preview_->GetScrollPosition();
    ASSERT_EQ(scrolled, QPoint(1234, 567));
    // The width is typed after Alt+W: the window's focus has moved by the
    // keyboard, so the styles draw keyboard focus from now on.
    QTest::keyClick(frame_, Qt::Key_W, Qt::AltModifier);
    Settle();

    Choose(ID_BATCH_MODE);
    Choose(ID_BATCH_BROWSE);
    ASSERT_TRUE(frame_->IsBrowsing());
    CBrowseWnd* browse = frame_->BrowseWindow();
    CThumbsView* view = browse->ThumbsView();
    CImgThumbsBrowser* browser = browse->Browser();
    ASSERT_TRUE(WaitUntil([&] { return browser->GetItemCount() == kPictures; }));
    ASSERT_TRUE(g_ThumbsBuilder.WaitUntilIdle(60000));

    // Nothing of the preview shows or takes input while the Browse window is
    // in its place.
    EXPECT_FALSE(preview_->isVisible());
    EXPECT_FALSE(preview_->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(preview_->verticalScrollBar()->isVisible());

    // A click on a thumbnail, then End: the last row comes into view.
    const QRect first = browser->GetItemRect(view, 0).translated(-view->ScrollPosition());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::keyClick(view, Qt::Key_End);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return browser->GetItem(kPictures - 1)->m_bSelected; }));
    ASSERT_TRUE(g_ThumbsBuilder.WaitUntilIdle(60000));
    Settle();
    const QRect last = browser->GetItemRect(view, kPictures - 1).translated(-view->ScrollPosition());
    EXPECT_TRUE(view->viewport()->rect().contains(last)) << "the last cell lies inside the thumbnails' client";

    // The window shows the Browse window as it paints itself: the last row
    // with its captions and the thumbnail view's own scroll bar at the right.
    const QImage shot = Shot();
    const QRect lastInFrame = last.translated(view->viewport()->mapTo(frame_, QPoint(0, 0)));
    EXPECT_EQ(DifferingPixels(shot, lastInFrame, view->viewport()->grab(last).toImage()), 0)
        << "the last cell is covered";
    EXPECT_EQ(DifferingPixels(shot, InFrame(browse), browse->grab().toImage()), 0)
        << "something covers the Browse window";
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(InFrame(view->verticalScrollBar()).right(), InFrame(browse).right());

    // The pictures' white is white, with the focus in the thumbnails and
    // after it has left them.
    const QRect client = InFrame(view->viewport()).adjusted(4, 4, -4, -4);
    const int white = WhitePixels(shot, client);
    EXPECT_GT(white, client.width() * client.height() / 4) << "a cast over the thumbnails";
    QTest::keyClick(view, Qt::Key_Tab);
    Settle();
    ASSERT_FALSE(view->hasFocus());
    EXPECT_GT(WhitePixels(Shot(), client), client.width() * client.height() / 4) << "a cast left over the thumbnails";

    // Done: the preview comes back where it was, with its bars and the focus.
    Choose(ID_BROWSE_DONE);
    ASSERT_FALSE(frame_->IsBrowsing());
    EXPECT_TRUE(preview_->isVisible());
    EXPECT_EQ(preview_->GetScrollPosition(), scrolled);
    EXPECT_TRUE(preview_->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(preview_->verticalScrollBar()->isVisible());
    EXPECT_TRUE(preview_->hasFocus());
}

}  // namespace
