// The file drag of batch mode run by the X11 platform (on Xvfb), not by a
// stand-in: the drag is ended each way a user ends it (Escape, the button
// released over the preview itself, a drop on the basket), then the event
// loop runs on while Qt finishes with the drag. Under AddressSanitizer a
// drag deleted twice or used after Qt deleted it fails the run.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "PreviewFixtures.h"
#include "batch/basket/BasketBrowser.h"
#include "batch/basket/BasketHost.h"
#include "batch/basket/BasketView.h"
#include "browser/builder/Thumbnails.h"
#include "browser/cache/ThumbCache.h"
#include "support/ThumbnailsEnvironment.h"

using namespace previewtests;

namespace {

const auto* const kThumbnails = ::testing::AddGlobalTestEnvironment(new ThumbnailsEnvironment);

class QuietHost : public IBasketHost {
public:
    bool IsBrowsing() const override { return false; }
    void UpdateAll() override {}
    bool OpenDocumentFile(const QString&) override { return true; }
    QWidget* DialogOwner() override { return nullptr; }
};

enum class Ending { Escape, ReleaseInPlace, DropOnBasket };

class PreviewDragTest : public PreviewTest, public ::testing::WithParamInterface<Ending> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        MakeView(300, 200);
        view->window()->move(20, 20);
        Open(doctests::Gradient(400, 300), 400, 300);
        settings.m_bBatchMode = 1;
        basket = std::make_unique<CBasketBrowser>(settings, &host);
        basketView = std::make_unique<CBasketView>();
        basketView->SetBasket(basket.get());
        basketView->setGeometry(400, 20, 500, 200);
        basketView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(basketView.get()));
        basketView->OnInitialUpdate();
    }
    void TearDown() override {
        basketView.reset();
        basket.reset();
        PreviewTest::TearDown();
    }

    QWindow* ViewWindow() const { return view->window()->windowHandle(); }
    QPoint InView(QPoint client) const { return view->viewport()->mapTo(view->window(), client); }

    QuietHost host;
    std::unique_ptr<CBasketBrowser> basket;
    std::unique_ptr<CBasketView> basketView;
};

TEST_P(PreviewDragTest, TheDragEndsAndQtAloneDeletesIt) {
    QWindow* window = ViewWindow();
    ASSERT_NE(window, nullptr);
    const QPoint start = InView(QPoint(100, 100));
    const QPoint moved = start + QPoint(3 * QApplication::startDragDistance(), 0);
    bool ended = false;
    // Ends the drag from inside its own event loop, once it has begun.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ended || view->findChild<QDrag*>() == nullptr)
            return;
        ended = true;
        switch (GetParam()) {
        case Ending::Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Ending::ReleaseInPlace:
            QTest::mouseMove(window, moved + QPoint(5, 5));
            QTest::mouseRelease(window, Qt::LeftButton, {}, moved + QPoint(5, 5));
            break;
        case Ending::DropOnBasket: {
            QWindow* target = basketView->window()->windowHandle();
            const QPoint over = basketView->rect().center();
            QTest::mouseMove(target, over);
            QTest::mouseMove(target, over + QPoint(4, 0));
            QTest::mouseRelease(target, Qt::LeftButton, {}, over + QPoint(4, 0));
            break;
        }
        }
    });
    poll.start(10);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, moved);
    ASSERT_TRUE(ended);
    if (GetParam() == Ending::DropOnBasket) {
        ASSERT_EQ(basket->Items().GetCount(), 1u);
        EXPECT_EQ((*basket->Items().begin())->m_strPath, doc->GetPathName());
    } else {
        EXPECT_TRUE(basket->Items().IsEmpty());
    }
    // Whatever Qt deletes later is deleted now, and the view stays usable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QTest::mouseRelease(window, Qt::LeftButton, {}, moved);
    EXPECT_FALSE(view->IsPanning());
}

INSTANTIATE_TEST_SUITE_P(Endings, PreviewDragTest,
                         ::testing::Values(Ending::Escape, Ending::ReleaseInPlace, Ending::DropOnBasket),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                             case Ending::Escape:
                                 return "Escape";
                             case Ending::ReleaseInPlace:
                                 return "ReleaseInPlace";
                             case Ending::DropOnBasket:
                                 return "DropOnBasket";
                             }
                             return "";
                         });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
