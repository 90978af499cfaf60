// The keyboard's focus frame on the Browse window's thumbnails and on the
// basket, in the real main window, read back from the screen (the window's
// backing store, what the user sees). Tab from the folder tree gives each
// view the keyboard; the frame must stand out from the cell it is drawn
// on, selected or not, by a contrast of 3:1 at least (WCAG: relative
// luminances, (L1 + 0.05) / (L2 + 0.05)), everywhere along the frame.
//
// The file is built twice: at the screen's own scale and at
// QT_SCALE_FACTOR=2 (VESPERA_TEST_SCALE).
#include "app/frame/CommandActions.h"
#include "app/frame/FrameIds.h"
#include "browser/browse/BrowseWnd.h"
#include "browser/builder/Thumbnails.h"
#include "browser/cells/PaletteItem.h"
#include "browser/thumbs/ImgThumbsBrowser.h"
#include "browser/thumbs/ThumbsView.h"
#include "browser/tree/ShellTree.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <QAction>
#include <QBackingStore>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <string>

#ifdef VESPERA_TEST_SCALE
#define FOCUS_FRAME_TEST FocusFrameAtScale2
#else
#define FOCUS_FRAME_TEST FocusFrame
#endif

namespace {

constexpr int kPictures = 20;
constexpr double kLeastContrast = 3.0;

// WCAG 2 relative luminance of an sRGB colour.
double RelativeLuminance(QRgb rgb) {
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Dark and light pictures, so that thumbnails of both lie under the frame.
QColor PictureColour(int index) { return QColor::fromHsv(index * 360 / kPictures, 200, index % 2 ? 60 : 230); }

class FOCUS_FRAME_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = home_.Home() + QStringLiteral("/Pictures");
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList pictures;
        for (int i = 0; i < kPictures; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(PictureColour(i));
            pictures << folder + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar(u'0'));
            ASSERT_TRUE(image.save(pictures.back(), "JPEG", 95));
        }
        app_ = MakeApp();
        ASSERT_TRUE(app_->InitInstance({}));
        frame_ = app_->m_pMainWnd;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
        app_->m_strBrowseFolder = folder;
        Choose(ID_BATCH_MODE);
        Choose(ID_BATCH_BROWSE);
        ASSERT_TRUE(frame_->IsBrowsing());
        frame_->AddFilesToBatch(pictures);
        thumbs_ = frame_->BrowseWindow()->ThumbsView();
        basket_ = dynamic_cast<CThumbsView*>(frame_->GetBasketView());
        ASSERT_NE(basket_, nullptr);
        for (CThumbsView* view : {thumbs_, basket_})
            ASSERT_TRUE(WaitUntil([view] { return view->Browser()->GetItemCount() == kPictures; }));
        ASSERT_TRUE(g_ThumbsBuilder.WaitUntilIdle(60000));
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
        Settle();
    }
    void TearDown() override {
        if (app_ && app_->m_pMainWnd != nullptr)
            app_->ExitInstance();
    }

    void Choose(int id) {
        ChooseCommand(*frame_, id);
        Settle();
    }
    // The window's backing store, what the user sees, in device pixels.
    QImage Shot() const {
        const auto* image = dynamic_cast<const QImage*>(frame_->backingStore()->paintDevice());
        return image != nullptr ? image->copy() : QImage();
    }

    // The least contrast, along the part of the view's frame that runs over
    // item 0's cell (its picture, its frame and margins, not its caption,
    // which scrolls while selected), between the frame's pixels and what
    // the view shows there without the focus. At each place along the edge
    // the frame is looked for in the view's outer three pixels, and the
    // pixel of it that stands out most counts.
    double LeastContrastOverCell(CThumbsView* view, int tabs, bool alongTop) {
        CShellTree* tree = frame_->BrowseWindow()->Tree();
        tree->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
        Settle();
        const QImage under = Shot();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(WaitUntil([&] { return view->hasFocus(); }));

        const double dpr = frame_->devicePixelRatio();
        const QPoint origin = view->viewport()->mapTo(frame_, QPoint(0, 0)) * dpr;
        const QRect cell = view->Browser()->GetItemRect(view, 0).translated(-view->ScrollPosition());
        // The edge's own first and last pixels are left to the frame's
        // corners (the view's frame meets it there).
        const int length = alongTop ? view->viewport()->width() : view->viewport()->height();
        const int from = static_cast<int>(std::max(1, alongTop ? cell.left() : cell.top()) * dpr);
        const int to = static_cast<int>(
            std::min(length - 1, alongTop ? cell.left() + cell.width() : cell.top() + cell.height() - kCaptionHeight) *
            dpr);
        const int band = static_cast<int>(3 * dpr);
        auto pixel = [&](const QImage& image, int along, int across) {
            const QPoint at = origin + (alongTop ? QPoint(along, across) : QPoint(across, along));
            return image.pixel(at);
        };
        auto bestAt = [&](const QImage& shown, int along) {
            double best = 1.0;
            for (int across = 0; across < band; ++across)
                best = std::max(best, Contrast(pixel(shown, along, across), pixel(under, along, across)));
            return best;
        };
        // The frame is painted once the focus has moved: the first grab that
        // shows anything of it along the cell.
        QImage shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shown = Shot();
                for (int along = from; along < to; ++along)
                    if (bestAt(shown, along) > 1.0)
                        return true;
                return false;
            },
            10000));
        double least = 1e9;
        for (int along = from; along < to; ++along)
            least = std::min(least, bestAt(shown, along));
        return least;
    }

    PrivateHome home_;
    std::unique_ptr<CQVVesperaApp> app_;
    CMainFrame* frame_ = nullptr;
    CThumbsView* thumbs_ = nullptr;
    CThumbsView* basket_ = nullptr;
};

TEST_F(FOCUS_FRAME_TEST, StandsOutFromTheCellUnderItSelectedOrNot) {
    // From the tree, Tab gives the keyboard to the basket, then to the
    // thumbnails. The thumbnails scroll down and the basket's row to the
    // right so that the top or the left edge runs over the first cell: over
    // its frame's band, its picture's top or left and its picture.
    const struct {
        const char* name;
        CThumbsView* view;
        int tabs;
        bool alongTop;
    } views[] = {
        {"thumbnails", thumbs_, 2, true},
        {"basket", basket_, 1, false},
    };
    for (const auto& v : views) {
        CThumbsView* view = v.view;
        QScrollBar* bar = v.alongTop ? view->verticalScrollBar() : view->horizontalScrollBar();
        for (int offset : {3, 10, 40}) {
            ASSERT_GE(bar->maximum(), offset) << v.name;
            for (bool selected : {false, true}) {
                SCOPED_TRACE(std::string(v.name) + ", " + (selected ? "selected" : "not selected") + ", scrolled by " +
                             std::to_string(offset));
                bar->setValue(offset);
                view->Browser()->DeselectAllExcept(view, -1);
                if (selected)
                    view->Browser()->SelectItem(0, view, false);
                Settle();
                ASSERT_EQ(view->Browser()->GetItem(0)->m_bSelected, selected);
                EXPECT_GE(LeastContrastOverCell(view, v.tabs, v.alongTop), kLeastContrast);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef VESPERA_TEST_SCALE
    qputenv("QT_SCALE_FACTOR", QByteArray::number(VESPERA_TEST_SCALE));
#endif
    EnsureApplication();
    return RUN_ALL_TESTS();
}
