// The basket and its view offscreen, with real events: files dropped and
// pasted into it, the click that gives the settings an item's own and opens
// its picture, the commands and their enabling rules, remove selected, the
// item tooltips, the context menus, the empty basket's hint, and batch files
// saved and loaded through the basket.
#include "batch/basket/BasketBrowser.h"
#include "batch/basket/BasketView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "batch/basket/BasketHost.h"
#include "batch/basket/BasketIds.h"
#include "batch/basket/BatchFile.h"
#include "browser/builder/Thumbnails.h"
#include "browser/cache/ThumbCache.h"
#include "core/settings/AppSettings.h"
#include "platform/resources/CommandIds.h"
#include "support/FileFixtures.h"
#include "support/PrivateHome.h"
#include "support/ThumbnailsEnvironment.h"
#include "tests/batch/ModeNames.h"

namespace {

using platform::PromptAnswer;

// Drives a basket view over its basket browser offscreen with real Qt events (drops, pastes,
// clicks, wheel turns and key presses) and checks the basket's items, the shared settings and what
// a recording host saw. Each test starts from fresh settings, a host that records opens and
// updates instead of acting on them, and a basket and a view shown 800 by 230 and exposed before
// their initial update. Pictures are solid PNGs written into a private home; helpers turn paths
// into file URLs, drop them at one fixed point and map item rectangles from content to viewport
// coordinates by taking off the scroll position. Painting is read from grabs of the viewport and
// from a filter that gathers the regions paint events name. The thumbnail environment is
// registered globally, so it is set up before any test here runs.
const auto* const kThumbnails = ::testing::AddGlobalTestEnvironment(new ThumbnailsEnvironment);

// Stands in for the basket's host: it counts UpdateAll calls, lists each opened path, and for each
// open keeps the value m_bOpenFromBasket had at that very moment, so a test can tell a flag set
// for the open from one left set after it. IsBrowsing answers with the public browsing field, and
// dialogs get no owner.
class RecordingHost : public IBasketHost {
public:
    // Keeps a reference to the settings, which must outlive the host; the fixture declares its
    // settings before its host, so they are built first and destroyed last.
    explicit RecordingHost(AppSettings& settings) : settings_(settings) {}
    bool IsBrowsing() const override { return browsing; }
    void UpdateAll() override { ++updates; }
    bool OpenDocumentFile(const QString& path) override {
        opened.append(path);
        openedFromBasket.push_back(settings_.m_bOpenFromBasket);
        return true;
    }
    QWidget* DialogOwner() override { return nullptr; }

    bool browsing = false;
    int updates = 0;
    QStringList opened;
    std::vector<int> openedFromBasket;

private:
    AppSettings& settings_;
};

// The solid colour (200, 60, 40) is what the non-UTF-8 test looks for at a thumbnail's centre. The
// resolution is stored in dots per metre, rounded: 72 DPI gives 72 / 0.0254 = 2834.6, plus 0.5,
// truncated to 2835. A failed save marks the test failed but the path is still returned.
QString WritePng(const QString& path, int w, int h, double dpi = 72.0) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Each path becomes a local file URL, in the order given, so a drop of this data adds items in
// that order.
std::unique_ptr<QMimeData> FileList(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// The regions a widget paints, as its paint events tell them.
class PaintedRegions : public QObject {
public:
    // Installs itself on the widget at once and removes itself on destruction, so the widget must
    // outlive it. The region only grows; a test empties it by assigning a fresh region.
    explicit PaintedRegions(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintedRegions() override { widget_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets every paint event go on to the widget, so watching changes nothing
        // that is drawn.
        return false;
    }
    QRegion region;

private:
    QWidget* widget_;
};

class BasketViewTest : public ::testing::Test {
protected:
    // The starting settings (640 by 480, 300 DPI, interpolation 4) differ from every picture the
    // tests make, so a test can tell whether a click copied an item's settings or left them alone.
    // The view must be exposed before its initial update, and its 800 by 230 size makes one row
    // with room left over at its bottom right.
    void SetUp() override {
        settings_.m_nWidth = 640;
        settings_.m_nHeight = 480;
        settings_.m_fDpi = 300.0f;
        settings_.m_nInterpolMode = 4;
        basket_ = std::make_unique<CBasketBrowser>(settings_, &host_);
        view_ = std::make_unique<CBasketView>();
        view_->SetBasket(basket_.get());
        view_->resize(800, 230);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        view_->OnInitialUpdate();
    }
    // The view goes before the basket it was given, and the clipboard is emptied so files pasted
    // in one test are not offered to the next.
    void TearDown() override {
        view_.reset();
        basket_.reset();
        QApplication::clipboard()->clear();
    }

    QString Picture(const char* name, int w = 120, int h = 80, double dpi = 72.0) {
        return WritePng(home_.Path() + u'/' + QLatin1String(name), w, h, dpi);
    }
    // Drops the files on the view as a file manager would.
    void Drop(const QStringList& paths) { Drop(*FileList(paths)); }
    // The enter event must be accepted before the drop is sent, as a file manager's drag would
    // need; both go to the viewport at (40, 40). A failed assertion here leaves only this helper,
    // not the calling test.
    void Drop(const QMimeData& data) {
        const QPoint at(40, 40);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view_->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view_->viewport(), &drop);
    }
    // Item rectangles are in content coordinates; taking off the scroll position gives the
    // viewport point that mouse events need.
    QPoint ItemCentre(int index) { return basket_->GetItemRect(view_.get(), index).center() - view_->ScrollPosition(); }
    bool Enabled(int id) { return view_->QueryCommand(id).enabled; }
    // The items' paths in basket order, which the tests compare with the order the files were
    // dropped or sorted in.
    QStringList Paths() {
        QStringList paths;
        for (const auto& item : basket_->Items())
            paths.append(item->m_strPath);
        return paths;
    }

    // The private home comes first so its folder exists for every picture, and the settings come
    // before the host that keeps a reference to them.
    PrivateHome home_;
    AppSettings settings_;
    RecordingHost host_{settings_};
    std::unique_ptr<CBasketBrowser> basket_;
    std::unique_ptr<CBasketView> view_;
};

TEST_F(BasketViewTest, TheWheelScrollsTheRowSidewaysALineOfCellsANotch) {
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files.append(Picture(QStringLiteral("w%1.png").arg(i, 2, 10, QChar(u'0')).toLatin1().constData()));
    Drop(files);
    QScrollBar* across = view_->horizontalScrollBar();
    // Twelve cells overflow the 800-pixel row, so there is sideways range to scroll and no
    // vertical range.
    ASSERT_TRUE(view_->VerticalRangeEmpty());
    ASSERT_GT(across->maximum(), 0);
    const int line = basket_->GetCellSize().width();
    const int notches = QApplication::wheelScrollLines();
    // Sends one wheel event at the viewport's centre with an angle delta of 120 per notch, up or
    // down, and no pixel delta.
    auto turn = [&](int delta) {
        const QPoint at = view_->viewport()->rect().center();
        QWheelEvent wheel(at, view_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_->viewport(), &wheel);
    };
    turn(-120);  // a notch towards the user: to the right
    // One notch moves the wheel's line count in cells, cut to a page and to the end of the range:
    // with three lines a notch and cells 150 wide that is 450, unless the page step or the maximum
    // is smaller.
    EXPECT_EQ(view_->ScrollPosition().x(), std::min({across->maximum(), line * notches, across->pageStep()}));
    EXPECT_EQ(view_->ScrollPosition().y(), 0);
    turn(120);
    EXPECT_EQ(view_->ScrollPosition().x(), 0);
}

// The path list and the offsets array are kept in step with the items, one entry per dropped file.
TEST_F(BasketViewTest, DroppedFilesFillTheBasketInOrder) {
    const QStringList files = {Picture("a.png"), Picture("b.png"), Picture("c.png")};
    Drop(files);
    EXPECT_EQ(Paths(), files);
    EXPECT_EQ(basket_->m_lstPaths, files);
    EXPECT_EQ(basket_->m_arrOffsets.size(), 3u);
    // The thumbnail was made at once, so the first painting shows it.
    CellRef cell;
    ASSERT_TRUE(g_ThumbCache.LookupInMemory(files[0], cell));
    EXPECT_TRUE(cell->HasThumbnailData());
}

// A picture whose name is not UTF-8 ("caf\xE9.png" in Latin-1), dropped as
// a file manager lists it (its bytes percent-encoded), gets the thumbnail of
// its ASCII-named twin (the same file by another name) and a caption that
// shows the byte as an escape: the very caption of a file whose name is that
// escape in ASCII.
TEST_F(BasketViewTest, ANameThatIsNotUtf8GetsItsThumbnailAndAReadableCaption) {
    const QString plain = Picture("plain.png");
    // The second name holds a raw Latin-1 byte and the third spells that byte as an escape in
    // plain ASCII, so both should show the same caption.
    const QByteArray names[] = {"plain.png", "caf\xE9.png", "caf\\xE9.png"};
    QByteArray uris;
    for (const QByteArray& name : names) {
        if (name != names[0]) {
            ASSERT_TRUE(LinkByBytes(plain, home_.Path(), name));
        }
        // Each URI carries the home path in its local 8-bit encoding and the name's raw bytes,
        // percent-encoded with slashes kept, and ends in CR LF as a URI list's lines do.
        uris += "file://" + (QFile::encodeName(home_.Path()) + '/' + name).toPercentEncoding("/") + "\r\n";
    }
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uris);
    Drop(data);
    ASSERT_EQ(basket_->GetItemCount(), 3);
    // Waits up to two minutes for the thumbnail builder to go idle, then repaints so the grab
    // holds finished thumbnails.
    ASSERT_TRUE(g_ThumbsBuilder.WaitUntilIdle(120000));
    view_->viewport()->repaint();
    const QImage shot = view_->viewport()->grab().toImage();
    const auto cell = [&](int index) {
        // Cuts one cell out of the grab, its rectangle moved into viewport coordinates.
        return shot.copy(basket_->GetItemRect(view_.get(), index).translated(-view_->ScrollPosition()));
    };
    const QImage twin = cell(0), latin1 = cell(1), escaped = cell(2);
    EXPECT_EQ(latin1, escaped);
    // The picture area is the cell above its caption band, whose height is kCaptionHeight.
    const QRect picture(0, 0, latin1.width(), latin1.height() - kCaptionHeight);
    EXPECT_EQ(latin1.copy(picture), twin.copy(picture));
    // A thumbnail, not an empty frame: the picture's own colour at its centre.
    const QColor centre = latin1.pixelColor(picture.center());
    // Allows 3 per channel for scaling, and prints the colour found when it fails.
    EXPECT_TRUE(std::abs(centre.red() - 200) <= 3 && std::abs(centre.green() - 60) <= 3 &&
                std::abs(centre.blue() - 40) <= 3)
        << centre.name().toStdString();
    EXPECT_NE(latin1, twin);  // the captions differ
    // The private home goes with its files, which Qt's removal cannot name.
    for (const QByteArray& name : {names[1], names[2]})
        ::unlink((QFile::encodeName(home_.Path()) + '/' + name).constData());
}

// The first drop adds the file; a second drop of the same path asks once, and a No leaves the
// count at one.
TEST_F(BasketViewTest, ADroppedDuplicateIsAddedOnlyWhenTheUserSaysYes) {
    const QString a = Picture("a.png");
    Drop({a});
    {
        // The answers are scripted only within this block, so the No cannot reach the later drop.
        ScriptedAnswers no({PromptAnswer::No});
        Drop({a});
        EXPECT_EQ(no.Questions().size(), 1u);
    }
    EXPECT_EQ(basket_->GetItemCount(), 1);
    ScriptedAnswers yes({PromptAnswer::Yes});
    Drop({a});
    EXPECT_EQ(Paths(), (QStringList{a, a}));
}

TEST_F(BasketViewTest, PasteAddsTheClipboardsFiles) {
    // Plain text on the clipboard holds no files, so neither paste command is enabled.
    QApplication::clipboard()->setText(QStringLiteral("no files here"));
    EXPECT_FALSE(Enabled(ID_BASKET_PASTE));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    const QStringList files = {Picture("a.png"), Picture("b.png")};
    // The clipboard takes ownership of the mime data, hence the release.
    QApplication::clipboard()->setMimeData(FileList(files).release());
    ASSERT_TRUE(Enabled(ID_BASKET_PASTE));
    EXPECT_TRUE(view_->RunCommand(ID_BASKET_PASTE));
    EXPECT_EQ(Paths(), files);
    // The clipboard's paste key adds to the basket too, and copies nothing anywhere.
    ScriptedAnswers yes({PromptAnswer::Yes, PromptAnswer::Yes});
    EXPECT_TRUE(view_->RunCommand(ID_EDIT_PASTE));
    EXPECT_EQ(basket_->GetItemCount(), 4);
}

// A file manager's copy in each of the desktops' formats, alone on the
// clipboard: the basket takes what the browser's paste takes.
TEST_F(BasketViewTest, PasteTakesEveryDesktopsFileListFormat) {
    // The second name has a space, so its encoded URL carries a percent escape that each format
    // must decode.
    const QStringList files = {Picture("a.png"), Picture("b b.png")};
    // The GNOME list starts with the word "copy" and puts each URL on its own following line; the
    // URI list ends each URL with CR LF.
    QByteArray uris, gnome("copy");
    for (const QString& file : files) {
        uris += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
        gnome += "\n" + QUrl::fromLocalFile(file).toEncoded();
    }
    struct Format {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> entries;
    };
    const std::vector<Format> formats = {
        {"uri list", {{QStringLiteral("text/uri-list"), uris}}},
        {"GNOME copied files", {{QStringLiteral("x-special/gnome-copied-files"), gnome}}},
        {"KDE cut selection",
         {{QStringLiteral("application/x-kde-cutselection"), "1"}, {QStringLiteral("text/uri-list"), uris}}},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        // The basket is emptied and its list rebuilt before each format, so every round starts
        // from nothing.
        basket_->Items().DeleteAll();
        basket_->RebuildList();
        auto data = std::make_unique<QMimeData>();
        for (const auto& [mime, bytes] : format.entries)
            data->setData(mime, bytes);
        QApplication::clipboard()->setMimeData(data.release());
        ASSERT_TRUE(Enabled(ID_BASKET_PASTE));
        EXPECT_TRUE(view_->RunCommand(ID_BASKET_PASTE));
        EXPECT_EQ(Paths(), files);
    }
}

// With apply-to-all off, a click copies the clicked item's own settings: 800 by 600 at 72 DPI from
// the picture, interpolation mode 3 from its mode and proportion correction 2 from its correction,
// and then opens its file.
TEST_F(BasketViewTest, AClickGivesTheSettingsTheItemsOwnAndOpensIt) {
    settings_.m_nApplyToAll = 0;
    Drop({Picture("a.png", 800, 600, 72.0), Picture("b.png", 100, 50)});
    CItem* first = basket_->GetItem(0);
    first->m_nMode = 3;
    first->m_nCorrection = 2;
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, ItemCentre(0));
    EXPECT_EQ(settings_.m_nWidth, 800);
    EXPECT_EQ(settings_.m_nHeight, 600);
    EXPECT_NEAR(settings_.m_fDpi, 72.0f, 0.05f);
    EXPECT_EQ(settings_.m_nInterpolMode, 3);
    EXPECT_EQ(settings_.m_nCorrectProp, 2);
    EXPECT_EQ(host_.opened, QStringList{first->m_strPath});
    // The document keeps the item's target on this open, and only on it.
    EXPECT_EQ(host_.openedFromBasket, std::vector<int>{1});
    EXPECT_EQ(settings_.m_bOpenFromBasket, 0);
}

// A text file gets no target size (width 0), so a click opens it while the settings keep their
// starting 640.
TEST_F(BasketViewTest, AClickOnANeverSizedItemOpensItWithoutChangingTheSettings) {
    ASSERT_TRUE(WriteFile(home_.Path() + QStringLiteral("/notes.txt"), "not a picture"));
    Drop({home_.Path() + QStringLiteral("/notes.txt")});
    ASSERT_EQ(basket_->GetItem(0)->m_nTargetWidth, 0);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, ItemCentre(0));
    EXPECT_EQ(settings_.m_nWidth, 640);
    EXPECT_EQ(host_.opened.size(), 1);
}

// While browsing, the click still takes the item's settings (width 300) but asks the host for one
// update instead of opening the file.
TEST_F(BasketViewTest, WhileBrowsingAClickOnlyUpdatesThePanelAndViews) {
    Drop({Picture("a.png", 300, 200)});
    host_.browsing = true;
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, ItemCentre(0));
    EXPECT_EQ(host_.updates, 1);
    EXPECT_TRUE(host_.opened.isEmpty());
    EXPECT_EQ(settings_.m_nWidth, 300);
}

TEST_F(BasketViewTest, AClickOnEmptySpaceChangesNothing) {
    Drop({Picture("a.png", 300, 200)});
    // The view's bottom-right corner, well past the one item in the row.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint(790, 220));
    EXPECT_TRUE(host_.opened.isEmpty());
    EXPECT_EQ(settings_.m_nWidth, 640);
}

TEST_F(BasketViewTest, CommandsFollowTheirEnablingRules) {
    // For each command, whether it is enabled with an empty basket, with one item and with two.
    // Copy and Properties are enabled even when empty, sorting needs two items, and Remove needs a
    // selection, so it stays off in all three columns until an item is selected.
    struct Rule {
        int id;
        bool empty, one, two;
    };
    const Rule rules[] = {
        {ID_BATCH_REMOVE, false, false, false},    {ID_BASKET_COPY, true, true, true},
        {ID_BASKET_SELECTALL, false, true, true},  {ID_BASKET_SORT_NAME, false, false, true},
        {ID_BASKET_SORT_DATE, false, false, true}, {ID_BASKET_SORT_FORMAT, false, false, true},
        {ID_BASKET_PROPERTIES, true, true, true},  {ID_BASKET_REFRESH, false, true, true},
    };
    for (const Rule& rule : rules)
        EXPECT_EQ(Enabled(rule.id), rule.empty) << rule.id;
    Drop({Picture("b.png")});
    for (const Rule& rule : rules)
        EXPECT_EQ(Enabled(rule.id), rule.one) << rule.id;
    Drop({Picture("a.png")});
    for (const Rule& rule : rules)
        EXPECT_EQ(Enabled(rule.id), rule.two) << rule.id;
    basket_->GetItem(1)->m_bSelected = 1;
    EXPECT_TRUE(Enabled(ID_BATCH_REMOVE));
}

TEST_F(BasketViewTest, RemoveDeletesTheSelectedItems) {
    const QStringList files = {Picture("a.png"), Picture("b.png"), Picture("c.png")};
    Drop(files);
    // Selecting the first and the third leaves only the middle file after Remove; the path list
    // follows, and with nothing selected any more Remove turns off.
    basket_->GetItem(0)->m_bSelected = 1;
    basket_->GetItem(2)->m_bSelected = 1;
    EXPECT_TRUE(view_->RunCommand(ID_BATCH_REMOVE));
    EXPECT_EQ(Paths(), QStringList{files[1]});
    EXPECT_EQ(basket_->m_lstPaths, QStringList{files[1]});
    EXPECT_FALSE(Enabled(ID_BATCH_REMOVE));
}

TEST_F(BasketViewTest, SortByNameReordersTheItems) {
    const QString b = Picture("b.png"), a = Picture("a.png");
    // Dropped as b then a, so sorting has an order to change.
    Drop({b, a});
    EXPECT_TRUE(view_->RunCommand(ID_BASKET_SORT_NAME));
    EXPECT_EQ(Paths(), (QStringList{a, b}));
}

TEST_F(BasketViewTest, TooltipsShowTheItemsSettingsInThreeLines) {
    // The tooltip shows target size, resolution and mode name; the item's resolution is set to 72
    // so the second line reads 72 DPI.
    Drop({Picture("a.png", 800, 600, 72.0)});
    basket_->GetItem(0)->m_fTargetDpi = 72.0f;
    QRect rect;
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        basket_->GetItem(0)->m_nMode = mode;
        // Modes below 10 show their names from the shared table, while mode 11 is shown by its
        // number; mode 10 is left out.
        const QString name = mode < 10 ? QString::fromLatin1(batchtests::kModeNames[mode]) : QStringLiteral("11");
        EXPECT_EQ(view_->ToolTipTextAt(ItemCentre(0), &rect),
                  QStringLiteral("Resize to: 800x600\nResolution: 72 DPI\n") + name)
            << mode;
    }
    // The rectangle returned with the text covers the item, and a point on empty space gives no
    // text at all.
    EXPECT_TRUE(rect.contains(ItemCentre(0)));
    EXPECT_TRUE(view_->ToolTipTextAt(QPoint(790, 220)).isEmpty());
}

TEST_F(BasketViewTest, RightClickOnAnUnselectedItemOpensItAndShowsTheOneItemMenu) {
    Drop({Picture("a.png", 200, 100), Picture("b.png")});
    // A right click on an item that is not selected opens it, selects it and makes its path the
    // context path before the menu is built.
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, ItemCentre(0));
    EXPECT_EQ(host_.opened.size(), 1);
    EXPECT_EQ(basket_->GetItem(0)->m_bSelected, 1);
    EXPECT_EQ(basket_->m_strContextPath, basket_->GetItem(0)->m_strPath);
    QMenu* menu = view_->ContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{"&Paste", "&Copy", "&Remove", "Select all", "Sort", "Properties ..."}));
    // Remove is enabled for the selected item and removes it.
    QAction* remove = menu->actions()[2];
    EXPECT_TRUE(remove->isEnabled());
    menu->close();
    remove->trigger();
    EXPECT_EQ(basket_->GetItemCount(), 1);
}

TEST_F(BasketViewTest, RightClickOnEmptySpaceDeselectsAndShowsTheOutsideMenu) {
    Drop({Picture("a.png")});
    basket_->GetItem(0)->m_bSelected = 1;
    // A right click on empty space clears the selection, opens nothing and builds the menu for
    // outside the items.
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, QPoint(790, 220));
    EXPECT_EQ(basket_->GetItem(0)->m_bSelected, 0);
    QMenu* menu = view_->ContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{"&Refresh", "&Paste", "Select all", "Sort"}));
    QStringList sort;
    // Sort, the fourth entry, carries a submenu with the three sort orders.
    for (QAction* action : menu->actions()[3]->menu()->actions())
        sort.append(action->text());
    EXPECT_EQ(sort, (QStringList{"&Name", "&Date", "&File Format"}));
    menu->close();
    EXPECT_TRUE(host_.opened.isEmpty());
}

// A long basket paints only the cells its painting shows, at its start, far
// along the row and for a clip of one cell.
TEST_F(BasketViewTest, ALongBasketPaintsOnlyTheCellsInTheClip) {
    // The items are added straight to the list, bypassing a drop, so RebuildList is needed before
    // the basket sees them.
    constexpr int kItems = 20000;
    const QString picture = Picture("a.png");
    for (int i = 0; i < kItems; ++i)
        basket_->Items().AddTail(std::make_unique<CItem>(settings_, picture));
    basket_->RebuildList();
    ASSERT_EQ(basket_->GetItemCount(), kItems);
    // The distance between the first two cells' left edges is one cell with its spacing.
    const int cellWidth = basket_->GetItemRect(view_.get(), 1).left() - basket_->GetItemRect(view_.get(), 0).left();
    ASSERT_GT(cellWidth, 0);
    // A pane 798 wide with cells 150 apart shows 5 whole cells, and 2 more may show in part, so at
    // most 7 should be drawn.
    const int shown = view_->viewport()->width() / cellWidth + 2;  // partly shown cells on both sides

    view_->viewport()->repaint();
    EXPECT_GT(basket_->CellsDrawnLastTime(), 0);
    EXPECT_LE(basket_->CellsDrawnLastTime(), shown);

    // Half-way along the row plus half a cell, so cells are cut at both edges of the pane.
    view_->horizontalScrollBar()->setValue(cellWidth * (kItems / 2) + cellWidth / 2);
    view_->viewport()->repaint();
    EXPECT_GT(basket_->CellsDrawnLastTime(), 0);
    EXPECT_LE(basket_->CellsDrawnLastTime(), shown);

    // The inside of one cell: that cell alone.
    const QRect one = basket_->GetItemRect(view_.get(), kItems / 2 + 2).translated(-view_->ScrollPosition());
    // A clip inset 4 pixels inside one cell touches no neighbour, so exactly that cell is drawn.
    view_->viewport()->repaint(one.adjusted(4, 4, -4, -4));
    EXPECT_EQ(basket_->CellsDrawnLastTime(), 1);
}

// End, Home and Right bring the selected item into sight in a long basket:
// its single row scrolls across. Read from grabs: the selected cell's frame
// is drawn whole inside the pane, over the selected item.
TEST_F(BasketViewTest, KeysScrollTheRowToTheSelectedItem) {
    constexpr int kItems = 2000;
    const QString picture = Picture("a.png");
    for (int i = 0; i < kItems; ++i)
        basket_->Items().AddTail(std::make_unique<CItem>(settings_, picture));
    basket_->RebuildList();
    const QColor frame = BrowserColor(g_BrowserColors.crSelectedBorder.load());
    const int cellWidth = basket_->GetCellSize().width();
    // Where the grab shows the selected frame; empty when nowhere.
    const auto selectedFrame = [&] {
        const QImage shot = view_->viewport()->grab().toImage();
        QRect found;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == frame)
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    // Nothing is selected yet, so no frame is drawn.
    ASSERT_TRUE(selectedFrame().isEmpty());
    const int columns = view_->viewport()->width() / cellWidth;
    // Each move presses a key a number of times and names the item it should select: End the last,
    // Home the first, and Right, pressed three more times than a pane holds whole cells, an item
    // just beyond the first screenful.
    const struct {
        Qt::Key key;
        int presses;
        int selected;
    } moves[] = {{Qt::Key_End, 1, kItems - 1}, {Qt::Key_Home, 1, 0}, {Qt::Key_Right, columns + 3, columns + 3}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.selected);
        for (int i = 0; i < move.presses; ++i)
            QTest::keyClick(view_.get(), move.key);
        ASSERT_TRUE(basket_->GetItem(move.selected)->m_bSelected);
        const QRect shown = selectedFrame();
        ASSERT_FALSE(shown.isEmpty()) << "the selected item is out of sight";
        // More than half a cell wide and inside both edges of the pane, so the frame is in sight
        // rather than cut at an edge, and hitting its centre finds the selected item.
        EXPECT_GT(shown.width(), cellWidth / 2);
        EXPECT_GE(shown.left(), 0);
        EXPECT_LT(shown.right(), view_->viewport()->width() - 1);
        EXPECT_EQ(basket_->HitTest(view_.get(), shown.center()), move.selected);
    }
}

// Far along a long row (beyond 2^25 pixels, where text laid out in 26.6
// fixed point would leave its range) every cell draws as the first ones do,
// captions included, and a selected caption too long for its cell scrolls.
TEST_F(BasketViewTest, CellsFarAlongALongBasketDrawAsTheFirstOnes) {
    constexpr int kItems = 200000;
    // A long name, so the caption is too long for its cell and scrolls when selected.
    const QString picture = Picture("a_long_name_of_a_picture_of_the_harbour_at_dusk.png");
    Drop({picture});  // its thumbnail is made at once
    for (int i = 1; i < kItems; ++i)
        basket_->Items().AddTail(std::make_unique<CItem>(settings_, picture));
    basket_->RebuildList();
    ASSERT_EQ(basket_->GetItemCount(), kItems);
    // The other items share the first one's picture; waiting for the builder and then handling
    // what it posted lets the first grab hold finished thumbnails.
    ASSERT_TRUE(g_ThumbsBuilder.WaitUntilIdle(60000));
    QCoreApplication::processEvents();  // what the builder posted meanwhile
    const QImage first = view_->viewport()->grab().toImage();

    const int far = kItems - 10;
    const int x = basket_->GetItemRect(view_.get(), far).left();
    // The far cell lies beyond 2^25 = 33554432 pixels.
    ASSERT_GT(x, 1 << 25);
    view_->horizontalScrollBar()->setValue(x);
    // The scroll bar must reach the far cell's left edge exactly, so the shot starts at a cell
    // boundary.
    ASSERT_EQ(view_->ScrollPosition().x(), x);
    const QImage shot = view_->viewport()->grab().toImage();
    // The caption band of the cell shows text: pixels other than the band's.
    const auto caption = [&](int index) {
        return basket_->GetLabelRect(view_.get(), index).translated(-view_->ScrollPosition()).adjusted(10, 2, -10, -2);
    };
    const QColor band = BrowserColor(g_BrowserColors.crBorder.load());
    int textPixels = 0;
    const QRect label = caption(far);
    for (int cy = label.top(); cy <= label.bottom(); ++cy)
        for (int cx = label.left(); cx <= label.right(); ++cx)
            textPixels += shot.pixelColor(cx, cy) != band ? 1 : 0;
    EXPECT_GT(textPixels, 20) << "no caption far along the row";
    // Every item shows the same picture under the same caption, so the far pane should match the
    // first one pixel for pixel.
    EXPECT_TRUE(shot == first) << "the cells far along the row draw otherwise than the first ones";

    // Selected, the caption scrolls: its ticks repaint it where the cell is.
    PaintedRegions painted(view_->viewport());
    const QRect moving = caption(far + 1);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(far + 1));
    ASSERT_TRUE(basket_->GetItem(far + 1)->m_bSelected);
    // The first repaint covering the caption is the selection itself; emptying the region and
    // waiting again sees a later repaint from the scrolling ticks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.region.contains(moving); }));  // the selection
    painted.region = QRegion();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.region.contains(moving); }))
        << "the selected caption is not repainted as it scrolls";
    const QImage before = view_->viewport()->grab(moving).toImage();
    // The caption's pixels must also change between grabs, so the text really moves rather than
    // being redrawn in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->viewport()->grab(moving).toImage() != before; }));
}

TEST_F(BasketViewTest, TheEmptyBasketDrawsItsHintAcrossAboutHalfThePane) {
    const QImage shot = view_->viewport()->grab().toImage();
    const QColor background = CThumbsView::BackgroundColor();
    // The bounding box of every pixel that is not background; right stays at -1 when nothing is
    // drawn.
    int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left) << "no hint drawn";
    const int width = right - left;
    // For a grab 800 wide the hint must span more than 240 and less than 560 pixels.
    EXPECT_GT(width, shot.width() * 3 / 10);
    EXPECT_LT(width, shot.width() * 7 / 10);
    // Centred both ways.
    EXPECT_NEAR((left + right) / 2, shot.width() / 2, 20);
    EXPECT_NEAR((top + bottom) / 2, shot.height() / 2, 20);
}

// Doubling the second size halves the result (200 to 100 for a width of 800), and a tiny or zero
// size gives the floor of 4 tenths.
TEST(BasketHint, FontSizeTakesHalfTheWidthAndNeverGoesBelowFourTenths) {
    EXPECT_EQ(CBasketBrowser::HintFontTenths(800, 200), 200);
    EXPECT_EQ(CBasketBrowser::HintFontTenths(800, 400), 100);
    EXPECT_EQ(CBasketBrowser::HintFontTenths(10, 200), 4);
    EXPECT_EQ(CBasketBrowser::HintFontTenths(0, 200), 4);
    EXPECT_EQ(CBasketBrowser::HintFontTenths(800, 0), 4);
}

TEST_F(BasketViewTest, BatchFilesSaveAndLoadThroughTheBasket) {
    const QStringList files = {Picture("a.png", 300, 200), Picture("b.png", 200, 300)};
    Drop(files);
    const QString file = home_.Path() + QStringLiteral("/basket.vpb");
    QString chosen = file;
    std::vector<bool> asked;
    // Stands in for the file dialog: it records whether it was asked to load or to save and
    // returns the chosen path, an empty one meaning cancelled.
    basket_->m_chooseBatchFile = [&](bool load) {
        asked.push_back(load);
        return chosen;
    };
    ASSERT_TRUE(basket_->SaveBatch());
    // The records taken after saving are what a load must bring back, item for item.
    const std::vector<BatchFileRecord> saved = BatchRecordsOf(basket_->Items());
    basket_->GetItem(0)->m_bSelected = 1;
    basket_->GetItem(1)->m_bSelected = 1;
    basket_->RemoveSelected();
    ASSERT_EQ(basket_->GetItemCount(), 0);
    ASSERT_TRUE(basket_->LoadBatch());
    EXPECT_EQ(BatchRecordsOf(basket_->Items()), saved);
    EXPECT_EQ(basket_->m_lstPaths, files);
    // One save, which asks with false, then one load, which asks with true.
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    // Cancelled: nothing happens.
    chosen.clear();
    EXPECT_FALSE(basket_->LoadBatch());
    EXPECT_EQ(basket_->GetItemCount(), 2);
}

// A loaded basket opens at its first item, wherever the old one was
// scrolled to.
TEST_F(BasketViewTest, ALoadedBasketOpensAtItsFirstItem) {
    constexpr int kItems = 30;
    const QString picture = Picture("a.png");
    for (int i = 0; i < kItems; ++i)
        basket_->Items().AddTail(std::make_unique<CItem>(settings_, picture));
    basket_->RebuildList();
    const QString file = home_.Path() + QStringLiteral("/basket.vpb");
    basket_->m_chooseBatchFile = [&](bool) { return file; };
    ASSERT_TRUE(basket_->SaveBatch());

    // Scrolls so the sixteenth item starts at the pane's left edge; the point (20, 40) is in
    // viewport coordinates, so it hits that item.
    view_->horizontalScrollBar()->setValue(basket_->GetItemRect(view_.get(), 15).left());
    ASSERT_EQ(basket_->HitTest(view_.get(), QPoint(20, 40)), 15);
    ASSERT_TRUE(basket_->LoadBatch());
    ASSERT_EQ(basket_->GetItemCount(), kItems);
    // The load resets the scroll to the start, so the same point now hits the first item.
    EXPECT_EQ(view_->ScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(basket_->HitTest(view_.get(), QPoint(20, 40)), 0);
}

}  // namespace
