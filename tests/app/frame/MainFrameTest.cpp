/*
 * Drives the main frame of an image-resizing application through GoogleTest and Qt Test. Each test
 * builds an application with MakeApp, runs InitInstance and then works the frame the way a user
 * would: choosing commands, pressing keys, posting commands and hovering buttons. It then checks
 * menus, toolbars, the status bar, splitter rows, the resize panel and the override cursor.
 * RecordingBasket replaces the batch basket through the frame's create context, while PaintCounter
 * and CursorAtQuestion observe repaints and prompts. The helpers wait on timers, idle updates and
 * window exposure so that every check reads settled state.
 */
#include "app/frame/BasketPane.h"
#include "app/frame/BatchBasket.h"
#include "app/frame/CommandActions.h"
#include "app/frame/FrameIds.h"
#include "app/frame/IconZoomAnimation.h"
#include "app/frame/MyToolBar.h"
#include "app/panel/PanelIds.h"
#include "app/panel/ResizeDlgBar.h"
#include "app/preview/QVVesperaView.h"
#include "batch/basket/BasketBrowser.h"
#include "batch/basket/BasketIds.h"
#include "browser/browse/BrowseWnd.h"
#include "browser/cells/PaletteItem.h"
#include "core/document/DocumentIds.h"
#include "core/document/QVVesperaDoc.h"
#include "core/resize/ResizeEngine.h"
#include "engine/RSProgress.h"
#include "platform/commands/PostedCommand.h"
#include "platform/files/LocalFileName.h"
#include "platform/progress/ProgressSink.h"
#include "platform/prompt/Prompt.h"
#include "platform/resources/CommandIds.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QThread>

#include <vector>

namespace {

// Marks separator entries in the expected menu tables, so no real command in those tables may use
// id 0.
constexpr int kSeparator = 0;

// One expected menu entry: the command id and the exact item text, with any accelerator after the
// tab.
struct ExpectedItem {
    int id;  // 0: separator
    const char* text;
};

// A top-level popup's title, with its mnemonic ampersand, and its entries in menu order.
struct ExpectedPopup {
    const char* title;
    std::vector<ExpectedItem> items;
};

// A basket that only records what the frame asks of it. Added paths accumulate in arrival order,
// duplicates included, and the counters let tests see which basket calls Enter or a command
// reached.
class RecordingBasket : public IBatchBasket {
public:
    void AddFiles(const QStringList& paths) override { files += paths; }
    int GetItemCount() const override { return static_cast<int>(files.size()); }
    void ApplySettingsToSelected() override { ++appliedToSelected; }
    void ApplySettingsToAll() override { ++appliedToAll; }
    // Counts the call and reports failure without doing any work, so `runs` alone shows whether
    // the batch was started.
    bool RunBatch(QWidget*) override {
        ++runs;
        return false;
    }
    QStringList files;
    int appliedToSelected = 0;
    int appliedToAll = 0;
    int runs = 0;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Holds a reference to the caller's counter, which must outlive this filter and every widget
    // it is installed on.
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // Never swallows an event: the base filter returns false, so the watched widget still
        // paints normally.
        return QObject::eventFilter(watched, event);
    }

private:
    int& paints_;
};

// Fixture that starts a fresh application and frame before each test and keeps pointers to both
// for the helpers below.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // The context must be stored before InitInstance because the frame is created there. A fatal
    // ASSERT here is a fatal failure of SetUp, so the test body does not run with a half-built
    // frame.
    void Start(CMainFrame::CreateContext context = {}) {
        app_ = MakeApp();
        app_->m_frameContext = context;
        ASSERT_TRUE(app_->InitInstance({}));
        frame_ = app_->m_pMainWnd;
        ASSERT_NE(frame_, nullptr);
        // Waits until the window is really shown before settling, since size- and
        // visibility-dependent checks need a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
        Settle();
    }

    QAction* Action(int id) { return frame_->Actions().Action(id); }

    // Chooses the command as a user would, and lets it show.
    void Choose(int id) {
        // Choosing goes through the same path as a user's pick, not a direct handler call.
        ChooseCommand(*frame_, id);
        // An icon-size switch is shown in steps on a timer.
        EXPECT_TRUE(WaitUntil([&] { return !frame_->ZoomAnimation().IsRunning(); }));
        // Settling after the animation ends lets the final layout and the idle command update run.
        Settle();
    }

    // The state of `id` as its menu shows it.
    QAction* ShownInMenu(const char* popup, int id) {
        // Popups are found by their visible title, ampersand included, for example "&File".
        QMenu* menu = frame_->Popup(QString::fromUtf8(popup));
        EXPECT_NE(menu, nullptr) << popup;
        if (menu == nullptr)
            return nullptr;
        // The menu is popped up and settled so the state it displays is what gets read, then
        // hidden before the search so it does not stay open.
        menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
        Settle();
        menu->hide();
        // The first action with a matching command id is returned; separators carry no matching
        // id.
        for (QAction* action : menu->actions()) {
            if (CommandActions::IdOf(action) == id)
                return action;
        }
        // The failure is non-fatal: the caller receives nullptr and the test goes on.
        ADD_FAILURE() << "no item " << id << " in " << popup;
        return nullptr;
    }

    // Separators are included; they appear as id 0, as the expected toolbar tables show.
    std::vector<int> ToolbarIds() const {
        std::vector<int> ids;
        for (const CMyToolBar::Button& button : frame_->ToolBar()->Buttons())
            ids.push_back(button.idCommand);
        return ids;
    }

    // Separators are skipped. Each button's iString indexes the toolbar's text pool, and
    // QStringList::value gives an empty string for an index outside it.
    QStringList ToolbarTexts() const {
        QStringList texts;
        for (const CMyToolBar::Button& button : frame_->ToolBar()->Buttons()) {
            if (!button.separator)
                texts << frame_->ToolBar()->TextPool().value(button.iString);
        }
        return texts;
    }

    // Reads the current height of splitter row 0, the preview row; the minimum is ignored.
    int PreviewRowHeight() const {
        int current = 0, minimum = 0;
        frame_->Splitter()->GetRowInfo(0, current, minimum);
        return current;
    }

    // Declared before app_, so the home folder is created first and destroyed after the
    // application is torn down.
    PrivateHome home_;
    std::unique_ptr<CQVVesperaApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameTest, CaptionNamesTheDocument) {
    // Without a document the caption ends with the default name. An empty title drops the " - "
    // part altogether rather than leaving a trailing dash.
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ORVEK Vespera 3 - QVVespera"));
    frame_->SetDocumentTitle(QStringLiteral("harbour.jpg"));
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ORVEK Vespera 3 - harbour.jpg"));
    frame_->SetDocumentTitle(QString());
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ORVEK Vespera 3"));
}

TEST_F(MainFrameTest, MenusHoldTheirItemsInOrder) {
    // The full expected menu bar, item by item. Text is compared exactly, including ampersands and
    // tab-separated accelerators.
    const std::vector<ExpectedPopup> expected = {
        {"&File",
         {{57601, "&Open...\tCtrl+O"},
          {57603, "Resize and &Save...\tCtrl+S"},
          {kSeparator, ""},
          {32856, "Save se&ttings..."},
          {32857, "&Load settings..."},
          {kSeparator, ""},
          {57616, "Recent File"},
          {kSeparator, ""},
          {57665, "E&xit"}}},
        {"&Batch",
         {{32861, "&Batch Mode"},
          {32852, "&Browse"},
          {32862, "&Run\tEnter"},
          {32853, "&Load..."},
          {32854, "&Save..."},
          {kSeparator, ""},
          {32863, "&Remove Selected"}}},
        {"&View",
         {{32858, "&Next\tRight"},
          {32859, "&Previous\tLeft"},
          {kSeparator, ""},
          {33107, "&Large Icons"},
          {33106, "&Small Icons"},
          {kSeparator, ""},
          {59392, "&Toolbar"},
          {59393, "&Status Bar"},
          {103, "&Resize Settings"}}},
        {"&Help",
         {{33046, "&Check For Update"},
          {33048, "ORVEK Home Page"},
          {kSeparator, ""},
          {57670, "&Help Topics\tF1"},
          {57664, "&About..."}}},
    };
    const QList<QAction*> popups = frame_->menuBar()->actions();
    // Asserting the popup count first keeps the loop below from indexing past either list.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(popups[p]->text(), QString::fromUtf8(expected[p].title));
        const QList<QAction*> items = popups[p]->menu()->actions();
        // A wrong item count stops the test here, before expected items are read by an index that
        // might not exist.
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[p].items.size())) << expected[p].title;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ExpectedItem& item = expected[p].items[static_cast<std::size_t>(i)];
            // For separators only the separator flag is checked; their text is not compared.
            if (item.id == kSeparator) {
                EXPECT_TRUE(items[i]->isSeparator()) << expected[p].title << " item " << i;
                continue;
            }
            EXPECT_EQ(CommandActions::IdOf(items[i]), item.id) << expected[p].title << " item " << i;
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(item.text));
        }
    }
    // The view options popup repeats the two icon-size commands in the same order as the View
    // menu.
    ASSERT_NE(frame_->ViewOptionsMenu(), nullptr);
    const QList<QAction*> options = frame_->ViewOptionsMenu()->actions();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(CommandActions::IdOf(options[0]), 33107);
    EXPECT_EQ(CommandActions::IdOf(options[1]), 33106);
}

TEST_F(MainFrameTest, AcceleratorsRunTheirCommands) {
    // Several keys lead to the same command, for example Ctrl+C and Ctrl+Ins both to 57634. Each
    // action must therefore list every one of its keys among its shortcuts, not just one.
    const std::vector<std::pair<const char*, int>> table = {
        {"Return", 32862}, {"Ctrl+C", 57634},   {"Ctrl+Ins", 57634},  {"Shift+Del", 57635},
        {"Ctrl+X", 57635}, {"Ctrl+V", 57637},   {"Shift+Ins", 57637}, {"Alt+Backspace", 57643},
        {"Ctrl+Z", 57643}, {"Ctrl+N", 57600},   {"Ctrl+O", 57601},    {"Ctrl+S", 57603},
        {"F6", 57680},     {"Shift+F6", 57681}, {"F1", 57670},        {"Shift+F1", 57669},
    };
    for (const auto& [key, id] : table) {
        const QAction* action = frame_->Actions().Find(id);
        ASSERT_NE(action, nullptr) << key;
        // QKeySequence parses the portable text form, such as "Shift+Del", so the check does not
        // depend on platform key names.
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromUtf8(key)))) << key;
    }
}

TEST_F(MainFrameTest, CtrlOOpensTheFileDialog) {
    int asked = 0;
    // The file-dialog hook replaces the real dialog. Returning nullopt acts as a cancel, and the
    // int* argument is not used here.
    app_->m_fileDialog = [&asked](bool open, const QString& filter, int*) -> std::optional<QString> {
        ++asked;
        EXPECT_TRUE(open);
        // The JPEG and TIFF files of Linux desktops go by their four-letter extensions too.
        EXPECT_TRUE(filter.startsWith(
            QStringLiteral("All Supported Files (*.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.png);;JPEG Files (*.jpg "
                           "*.jpeg);;TIFF Files (*.tif *.tiff);;")))
            << filter.toStdString();
        return std::nullopt;
    };
    // Activating the window lets the key click reach the frame's shortcuts.
    frame_->activateWindow();
    // The idle update enables the accelerators' commands.
    QAction* open = Action(ID_FILE_OPEN);
    // Pressing the key before the idle update enables Open would make the shortcut do nothing, so
    // the test polls until it is enabled.
    ASSERT_TRUE(WaitUntil([open] { return open->isEnabled(); }));
    QTest::keyClick(frame_, Qt::Key_O, Qt::ControlModifier);
    // Exactly one dialog request: the shortcut must not fire twice.
    EXPECT_EQ(asked, 1);
}

TEST_F(MainFrameTest, MenuItemsFollowTheirUpdateRules) {
    struct Rule {
        const char* popup;
        int id;
        bool enabled;
        bool checked;
    };
    // No image, single-image mode, zoom 100, the panel shown, an empty
    // basket, no Browse window or settings file.
    const std::vector<Rule> rules = {
        {"&File", 57601, true, false},  {"&File", 57603, false, false},  {"&File", 32856, true, false},
        {"&File", 32857, false, false}, {"&File", 57616, false, false},  {"&File", 57665, true, false},
        {"&Batch", 32861, true, false}, {"&Batch", 32852, false, false}, {"&Batch", 32862, false, false},
        {"&Batch", 32853, true, false}, {"&Batch", 32854, false, false}, {"&Batch", 32863, false, false},
        {"&View", 32858, false, false}, {"&View", 32859, false, false},  {"&View", 33107, true, true},
        {"&View", 33106, true, false},  {"&View", 59392, true, true},    {"&View", 59393, true, true},
        {"&View", 103, true, true},     {"&Help", 33046, true, false},   {"&Help", 33048, true, false},
        {"&Help", 57670, true, false},  {"&Help", 57664, true, false},
    };
    for (const Rule& rule : rules) {
        QAction* action = ShownInMenu(rule.popup, rule.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), rule.enabled) << rule.id;
        EXPECT_EQ(action->isChecked(), rule.checked) << rule.id;
    }
    // With no recent files the menu shows its single placeholder entry.
    EXPECT_EQ(ShownInMenu("&File", 57616)->text(), QStringLiteral("Recent File"));

    // Entering batch mode enables Browse but does not check it; it is checked only while browsing.
    Choose(ID_BATCH_MODE);
    EXPECT_TRUE(ShownInMenu("&Batch", ID_BATCH_MODE)->isChecked());
    EXPECT_TRUE(ShownInMenu("&Batch", ID_BATCH_BROWSE)->isEnabled());
    EXPECT_FALSE(ShownInMenu("&Batch", ID_BATCH_BROWSE)->isChecked());

    Choose(ID_VIEW_SMALL_ICONS);
    // Small icons set the global zoom to 66, and large icons set it back to 100.
    EXPECT_EQ(g_nIconsZoom, 66);
    EXPECT_TRUE(ShownInMenu("&View", ID_VIEW_SMALL_ICONS)->isChecked());
    EXPECT_FALSE(ShownInMenu("&View", ID_VIEW_LARGE_ICONS)->isChecked());
    Choose(ID_VIEW_LARGE_ICONS);
    EXPECT_EQ(g_nIconsZoom, 100);
}

TEST_F(MainFrameTest, PanelControlsCarryTheirWhatsThisTexts) {
    int withText = 0;
    // Controls are matched by their "controlId" property. The control with id 1020 must mention
    // the algorithm in its help text.
    for (const QWidget* control : frame_->ResizePanel()->findChildren<QWidget*>()) {
        if (control->property("controlId").toInt() == 1020) {
            EXPECT_TRUE(control->whatsThis().contains(QLatin1String("algorithm")));
        }
        withText += control->whatsThis().isEmpty() ? 0 : 1;
    }
    // At least fifteen panel controls must carry some What's This text.
    EXPECT_GE(withText, 15);
}

TEST_F(MainFrameTest, RecentFilesFillTheFileMenu) {
    // The most recently added file comes first, so b.jpg becomes entry &1 and a.jpg entry &2.
    app_->RecentFiles().Add(QStringLiteral("/photos/a.jpg"));
    app_->RecentFiles().Add(QStringLiteral("/photos/b.jpg"));
    QAction* first = ShownInMenu("&File", ID_FILE_MRU_FILE1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("&1 /photos/b.jpg"));
    EXPECT_TRUE(first->isEnabled());
    QAction* second = ShownInMenu("&File", ID_FILE_MRU_FILE1 + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), QStringLiteral("&2 /photos/a.jpg"));
    // Shown again, the menu holds each entry once.
    ShownInMenu("&File", ID_FILE_MRU_FILE1);
    // Showing the menu again must not stack entries. Ten is the nine static items with the single
    // placeholder replaced by the two recent files: 9 − 1 + 2.
    EXPECT_EQ(frame_->Popup(QStringLiteral("&File"))->actions().size(), 10);
}

TEST_F(MainFrameTest, ToolbarShowsTheSetOfEachMode) {
    // Single-image toolbar: Open and Save, Batch Mode, then Previous and Next, with zeros for
    // separators.
    EXPECT_EQ(ToolbarIds(), (std::vector<int>{57601, 57603, 0, 32861, 0, 32859, 32858}));
    EXPECT_EQ(ToolbarTexts(), (QStringList{"Open", "Save", "Batch Mode", "Previous", "Next"}));
    for (const CMyToolBar::Button& button : frame_->ToolBar()->Buttons()) {
        if (!button.separator) {
            EXPECT_FALSE(Action(button.idCommand)->icon().isNull()) << button.idCommand;
        }
    }

    Choose(ID_BATCH_MODE);
    // Batch-mode toolbar: Browse replaces Save, and Remove, Run and View are added, each group set
    // off by separators.
    EXPECT_EQ(ToolbarIds(), (std::vector<int>{57601, 32852, 0, 32861, 0, 32863, 0, 32862, 0, 32859, 32858, 0, 33108}));
    EXPECT_EQ(ToolbarTexts(),
              (QStringList{"Open", "Browse", "Batch Mode", "Remove", "Run ", "Previous", "Next", "View"}));
    // The buttons carry the state of their commands.
    frame_->UpdateCommandUI();
    EXPECT_TRUE(Action(ID_BATCH_MODE)->isChecked());
    // Run stays disabled because the default basket is still empty.
    EXPECT_FALSE(Action(ID_BATCH_RUN)->isEnabled());

    // Switches straight to the browse button set without opening the Browse window.
    frame_->SetBrowseToolbar();
    EXPECT_EQ(ToolbarIds(), (std::vector<int>{33110, 0, 32863, 0, 33108}));
    EXPECT_EQ(ToolbarTexts(), (QStringList{"Done", "Remove", "View"}));

    // Leaving batch mode restores the single-image set even from the browse set.
    Choose(ID_BATCH_MODE);
    EXPECT_EQ(ToolbarIds(), (std::vector<int>{57601, 57603, 0, 32861, 0, 32859, 32858}));
}

TEST_F(MainFrameTest, PromptsAndTooltipsComeFromTheStringTable) {
    // Each row gives a command id, its status-bar prompt and its tooltip. The two texts may
    // differ, as they do for 103.
    const std::vector<std::tuple<int, const char*, const char*>> table = {
        {32861, "Switch on/off batch mode", "Switch on/off batch mode"},
        {32852, "Browse for images", "Browse for images"},
        {33110, "Cancel browse", "Cancel browse"},
        {33108, "View options", "View options"},
        {103, "Show or hide Resize options", "Toggle Resize options"},
    };
    for (const auto& [id, prompt, tooltip] : table) {
        EXPECT_EQ(Action(id)->statusTip(), QString::fromUtf8(prompt)) << id;
        EXPECT_EQ(Action(id)->toolTip(), QString::fromUtf8(tooltip)) << id;
    }
    // Hovering a button shows its prompt in the status bar.
    QWidget* button = frame_->ToolBar()->widgetForAction(Action(ID_BATCH_MODE));
    ASSERT_NE(button, nullptr);
    // The action's state is refreshed before hovering, so the tip shown comes from the current
    // command state.
    frame_->Actions().Update(Action(ID_BATCH_MODE));
    QTest::mouseMove(button);
    // Moving the mouse alone may not emit the action's hovered signal, so hover() is called as
    // well.
    Action(ID_BATCH_MODE)->hover();
    Settle();
    EXPECT_EQ(frame_->statusBar()->currentMessage(), QStringLiteral("Switch on/off batch mode"));
}

TEST_F(MainFrameTest, BatchModeShowsAndHidesTheBasketRow) {
    QWidget* basket = frame_->GetBasketView();
    ASSERT_NE(basket, nullptr);
    EXPECT_FALSE(basket->isVisible());
    // Row 1, the basket row, starts hidden; -1 would mean no row is hidden.
    EXPECT_EQ(frame_->Splitter()->m_nHiddenRow, 1);

    // First switch on an empty profile: the basket row holds one whole row
    // of cells and its horizontal bar, no vertical bar, also when the frame
    // grows.
    Choose(ID_BATCH_MODE);
    Settle();
    EXPECT_EQ(app_->m_bBatchMode, 1);
    EXPECT_TRUE(basket->isVisible());
    EXPECT_EQ(frame_->Splitter()->m_nHiddenRow, -1);
    auto* view = qobject_cast<QAbstractScrollArea*>(basket);
    ASSERT_NE(view, nullptr);
    // The expected basket height is one cell row at the current zoom, plus 1, plus a horizontal
    // scroll bar, plus the frame on both sides. For example, with a 100-pixel cell, a 16-pixel bar
    // and a 1-pixel frame: 100 + 1 + 16 + 2 = 119.
    const int rowHeight = GetCellSizeForZoom(g_nIconsZoom.load(), true).height() + 1 +
                          basket->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * view->frameWidth();
    // The second size is 120 pixels taller. The basket must keep its height, leaving the extra
    // space to the preview row, and must still show no vertical bar.
    for (QSize size : {frame_->size(), frame_->size() + QSize(0, 120)}) {
        frame_->resize(size);
        Settle();
        EXPECT_EQ(basket->height(), rowHeight) << size.height();
        EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << size.height();
    }

    // Leaving stores the row's height, the next switch restores it.
    frame_->Splitter()->SetRowInfo(0, 300, 0);
    frame_->Splitter()->RecalcLayout();
    ASSERT_EQ(PreviewRowHeight(), 300);
    Choose(ID_BATCH_MODE);
    Settle();
    EXPECT_EQ(app_->m_bBatchMode, 0);
    EXPECT_FALSE(basket->isVisible());
    // The height is stored in the profile under SPLITTER/RIGHTHEIGHT; the -1 default would expose
    // a missing entry.
    EXPECT_EQ(app_->Profile().GetInt(QStringLiteral("SPLITTER"), QStringLiteral("RIGHTHEIGHT"), -1), 300);

    Choose(ID_BATCH_MODE);
    Settle();
    EXPECT_EQ(PreviewRowHeight(), 300);
}

TEST_F(MainFrameTest, BrowseCoversThePreviewUntilDoneOrBatchModeEnds) {
    frame_->SetDocumentTitle(QStringLiteral("harbour.jpg"));
    Choose(ID_BATCH_MODE);
    ASSERT_TRUE(frame_->ResizePanel()->isVisible());
    // The three ways out of browsing: Done, choosing Browse again, and leaving batch mode.
    for (const int close : {ID_BROWSE_DONE, ID_BATCH_BROWSE, ID_BATCH_MODE}) {
        Choose(ID_BATCH_BROWSE);
        ASSERT_TRUE(frame_->IsBrowsing()) << close;
        CBrowseWnd* browse = frame_->BrowseWindow();
        EXPECT_TRUE(browse->isVisible());
        // The Browse window covers exactly the view pane's area.
        EXPECT_EQ(browse->geometry(), frame_->GetViewPane()->rect());
        // While browsing, the caption drops the document's name and restores it afterwards.
        EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ORVEK Vespera 3"));
        EXPECT_FALSE(frame_->ResizePanel()->isVisible());
        EXPECT_EQ(ToolbarIds(), (std::vector<int>{33110, 0, 32863, 0, 33108}));
        EXPECT_TRUE(ShownInMenu("&Batch", ID_BATCH_BROWSE)->isChecked());
        EXPECT_FALSE(ShownInMenu("&Batch", ID_BATCH_RUN)->isEnabled());
        // The tree refuses every drag on the frame's answer.
        EXPECT_FALSE(frame_->QueryTreeDrop(nullptr, 0, QPoint()));

        Choose(close);
        EXPECT_FALSE(frame_->IsBrowsing()) << close;
        EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ORVEK Vespera 3 - harbour.jpg"));
        EXPECT_TRUE(frame_->ResizePanel()->isVisible());
        // Ending batch mode disables Browse. The other two exits return to the batch toolbar,
        // whose first button is Open.
        if (close == ID_BATCH_MODE) {
            EXPECT_EQ(app_->m_bBatchMode, 0);
            EXPECT_FALSE(ShownInMenu("&Batch", ID_BATCH_BROWSE)->isEnabled());
        } else {
            EXPECT_EQ(ToolbarIds().front(), 57601);
        }
    }
}

TEST_F(MainFrameTest, StoredRowHeightIsBroughtIntoTheWindow) {
    // Stored heights far larger than any window must be clamped so that both rows stay inside the
    // client area.
    for (int stored : {100000, 5000}) {
        app_->Profile().WriteInt(QStringLiteral("SPLITTER"), QStringLiteral("RIGHTHEIGHT"), stored);
        Choose(ID_BATCH_MODE);
        Settle();
        EXPECT_GE(PreviewRowHeight(), 0) << stored;
        EXPECT_LE(PreviewRowHeight(), frame_->ClientHeight()) << stored;
        EXPECT_LE(frame_->Splitter()->m_nSize[0], frame_->ClientHeight()) << stored;
        EXPECT_GE(frame_->Splitter()->m_nSize[1], 0) << stored;
        // Leaving batch mode each round lets the next round re-enter it and read the newly written
        // value; the height written on leaving is overwritten by the next WriteInt.
        Choose(ID_BATCH_MODE);
        Settle();
    }
}

TEST_F(MainFrameTest, BarsAreShownAndHidden) {
    ASSERT_TRUE(frame_->ToolBar()->isVisible());
    Choose(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame_->ToolBar()->isVisible());
    EXPECT_FALSE(ShownInMenu("&View", ID_VIEW_TOOLBAR)->isChecked());
    Choose(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(frame_->ToolBar()->isVisible());

    ASSERT_TRUE(frame_->statusBar()->isVisible());
    Choose(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame_->statusBar()->isVisible());
    // The status bar is left hidden; only the resize panel is switched back on.
    Choose(ID_VIEW_RESIZE_BAR);
    EXPECT_FALSE(frame_->ResizePanel()->isVisible());
    EXPECT_FALSE(ShownInMenu("&View", ID_VIEW_RESIZE_BAR)->isChecked());
    Choose(ID_VIEW_RESIZE_BAR);
    EXPECT_TRUE(frame_->ResizePanel()->isVisible());
}

TEST_F(MainFrameTest, EngineProgressReachesTheStatusBar) {
    QProgressBar* progress = frame_->ProgressControl();
    ASSERT_FALSE(progress->isVisible());
    // The engine posts through the sink the frame installed.
    ASSERT_TRUE(platform::PostProgressCommand(ID_START_PROGRESS));
    Settle();
    // Posted commands wait in a queue until delivered, so nothing changes before this call.
    platform::DeliverPostedCommands();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->minimum(), 0);
    // The bar's range is fixed at 0 to 90, not 0 to 100.
    EXPECT_EQ(progress->maximum(), 90);
    const int w = frame_->statusBar()->width();
    // The bar takes a third of the status bar's width, ends 20 pixels from its right edge and is
    // inset 2 pixels top and bottom. For example, at width 600: x = 600 − 200 − 20 = 380, width
    // 200.
    EXPECT_EQ(progress->geometry(), QRect(w - w / 3 - 20, 2, w / 3, frame_->statusBar()->height() - 4));

    // Percents inside the range show as they are, while 99, above the maximum, leaves the bar at
    // 90.
    for (const auto& [percent, shown] : std::vector<std::pair<int, int>>{{45, 45}, {90, 90}, {99, 90}}) {
        g_nProgressPercent = percent;
        platform::PostProgressCommand(ID_PROGRESS);
        platform::DeliverPostedCommands();
        EXPECT_EQ(progress->value(), shown) << percent;
    }
    platform::PostProgressCommand(ID_END_PROGRESS);
    platform::DeliverPostedCommands();
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(MainFrameTest, ProgressStopsWithTheFrame) {
    // Closing the frame removes its sink, so a later post has nowhere to go.
    app_->CloseMainFrame();
    EXPECT_FALSE(platform::PostProgressCommand(ID_START_PROGRESS));
}

TEST_F(MainFrameTest, CommandsGoToTheViewThenTheDocument) {
    // A command target that only logs its name when command 32858 reaches it.
    struct Target : platform::CmdTarget {
        explicit Target(std::vector<std::string>& log, const char* name) {
            OnCommand(32858, [&log, name] { log.push_back(name); });
        }
    };
    std::vector<std::string> log;
    Target view(log, "view");
    Target document(log, "document");
    frame_->SetActiveDocument(&document);
    // With only a document active, the document handles the command.
    EXPECT_TRUE(frame_->Actions().Trigger(32858));
    frame_->SetActiveView(&view);
    // Once a view is active it takes the command first, and the document is not called again: one
    // log entry per trigger.
    EXPECT_TRUE(frame_->Actions().Trigger(32858));
    EXPECT_EQ(log, (std::vector<std::string>{"document", "view"}));
    // Posted commands that are not the frame's own take the same road.
    frame_->Port()->Post(32858);
    platform::DeliverPostedCommands();
    EXPECT_EQ(log.back(), "view");
    EXPECT_EQ(log.size(), 3u);
    // Clears both pointers before the local targets are destroyed, so the frame keeps no dangling
    // pointer.
    frame_->SetActiveView(nullptr);
    frame_->SetActiveDocument(nullptr);
}

TEST_F(MainFrameTest, AFailedNextLeavesThePanelEmpty) {
    // Records the questions the application asks instead of showing them.
    ScriptedAnswers answers;
    const QString folder = home_.Path() + QStringLiteral("/walk");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image(150, 100, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/1.png")));
    // 2.png and 3.png hold text, not image data, so both neighbours of 1.png fail to load.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/2.png"), "broken"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/3.png"), "broken too"));
    ASSERT_TRUE(app_->OpenImage(folder + QStringLiteral("/1.png")));
    QWidget* size = frame_->ResizePanel()->GetDlgItem(IDC_ORIG_SIZE);
    auto* label = qobject_cast<QLabel*>(size);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("150x100 pixels"));

    // Both neighbours fail: the picture is closed and the panel says so.
    EXPECT_TRUE(frame_->RunCommand(ID_NEXT_IMAGE));
    Settle();
    EXPECT_EQ(answers.Questions().size(), 2u);
    ASSERT_NE(app_->GetDocument(), nullptr);
    EXPECT_FALSE(app_->GetDocument()->HasImage());
    // With no image the size label is empty and the Width field is disabled.
    EXPECT_EQ(label->text(), QString());
    auto* width = qobject_cast<QLineEdit*>(frame_->ResizePanel()->GetDlgItem(IDC_WIDTH));
    ASSERT_NE(width, nullptr);
    EXPECT_FALSE(width->isEnabled());
}

TEST_F(MainFrameTest, ViewButtonPopsUpTheIconSizes) {
    Choose(ID_BATCH_MODE);
    frame_->UpdateCommandUI();
    // The View button's command pops up the icon-size menu; it is hidden afterwards so it does not
    // stay open.
    Choose(ID_VIEW_OPTIONS);
    Settle();
    EXPECT_TRUE(frame_->ViewOptionsMenu()->isVisible());
    frame_->ViewOptionsMenu()->hide();
}

// Uses its own application and home instead of the fixture, because files are passed on the
// command line.
TEST(MainFrameBasket, TwoFilesFillTheBasketAndSwitchBatchModeOn) {
    PrivateHome home;
    RecordingBasket basket;
    auto app = MakeApp();
    app->m_frameContext.basket = &basket;
    // notes.txt is not a supported picture and is left out; the two pictures fill the basket and
    // turn batch mode on.
    ASSERT_TRUE(app->InitInstance({QStringLiteral("a.jpg"), QStringLiteral("notes.txt"), QStringLiteral("b.png")}));
    // Kept under the folder the program started in.
    const QString here = QDir::currentPath();
    EXPECT_EQ(basket.files, (QStringList{here + "/a.jpg", here + "/b.png"}));
    EXPECT_EQ(app->m_bBatchMode, 1);
    Settle();
    EXPECT_TRUE(app->m_pMainWnd->GetBasketView()->isVisible());
    // With items in the basket Run is enabled.
    EXPECT_TRUE(app->m_pMainWnd->QueryCommand(ID_BATCH_RUN).enabled);

    // Adding c.jpg through the frame is expected to leave the recording basket at two files.
    app->m_pMainWnd->AddFilesToBatch({QStringLiteral("c.jpg")});
    EXPECT_EQ(basket.files.size(), 2);
}

TEST(MainFrameBasket, ThreePicturesOnTheCommandLineOpenABasketOfThree) {
    PrivateHome home;
    QStringList pictures;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        pictures << home.Path() + u'/' + QLatin1String(name);
        ASSERT_TRUE(image.save(pictures.back()));
    }
    // Without a basket in the context, the frame uses its own basket pane, which these checks
    // reach directly.
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(pictures));
    CBasketPane* pane = app->m_pMainWnd->BasketPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetItemCount(), 3);
    EXPECT_EQ(app->m_bBatchMode, 1);
    EXPECT_EQ(app->m_pMainWnd->GetBasketView(), pane->View());
    Settle();
    EXPECT_TRUE(pane->View()->isVisible());
    EXPECT_TRUE(app->m_pMainWnd->QueryCommand(ID_BATCH_RUN).enabled);
    EXPECT_TRUE(app->m_pMainWnd->QueryCommand(ID_BATCH_SAVE).enabled);
    // Remove Selected reaches the basket view through the frame.
    EXPECT_FALSE(app->m_pMainWnd->QueryCommand(ID_BATCH_REMOVE).enabled);
    pane->Basket().GetItem(1)->m_bSelected = 1;
    ASSERT_TRUE(app->m_pMainWnd->QueryCommand(ID_BATCH_REMOVE).enabled);
    EXPECT_TRUE(app->m_pMainWnd->RunCommand(ID_BATCH_REMOVE));
    EXPECT_EQ(pane->GetItemCount(), 2);
    // The application is shut down explicitly while the home folder still exists.
    app->ExitInstance();
}

// Names that are not UTF-8, given on the command line as bytes, reach the
// basket whole.
TEST(MainFrameBasket, NamesThatAreNotUtf8FromTheCommandLineFillTheBasket) {
    PrivateHome home;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    QStringList arguments;
    // Each name contains a single byte that is not valid UTF-8. The files are written by raw bytes
    // so the names reach disk unchanged.
    for (const char* name : {"caf\xE9.png", "na\xEFve.png"}) {
        ASSERT_TRUE(WriteFileByBytes(home.Path(), name, png));
        // FileNameFromLocal turns the local byte name into the program's string form;
        // LocalFileName below converts it back for the comparison.
        arguments << platform::FileNameFromLocal(QFile::encodeName(home.Path()) + '/' + name);
    }
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(arguments));
    CBasketPane* pane = app->m_pMainWnd->BasketPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetItemCount(), 2);
    EXPECT_EQ(platform::LocalFileName(pane->Basket().GetItem(0)->m_strPath),
              QFile::encodeName(home.Path()) + "/caf\xE9.png");
    app->ExitInstance();
}

// Enter runs the basket only while batch mode shows it, and a focused field
// or list takes Enter first: the typed width or the chosen algorithm is
// taken and nothing runs.
class EnterKeyTest : public ::testing::Test {
protected:
    // Two basket files make Run enabled, and an open picture enables the Width field. Polling for
    // Run's enabled state waits for the idle update.
    void SetUp() override {
        basket_.files = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
        app_ = MakeApp();
        app_->m_frameContext.basket = &basket_;
        ASSERT_TRUE(app_->InitInstance({}));
        frame_ = app_->m_pMainWnd;
        ASSERT_TRUE(OpenFlatPicture(*app_, home_, QSize(300, 200)));
        QAction* run = frame_->Actions().Action(ID_BATCH_RUN);
        ASSERT_TRUE(WaitUntil([run] { return run->isEnabled(); }));
    }
    // OnBatchMode toggles the mode, so it is called only when the current state differs from the
    // one wanted.
    void SetBatchMode(bool on) {
        if ((app_->m_bBatchMode != 0) != on)
            frame_->OnBatchMode();
        Settle();
    }
    template <typename W>
    W* Control(int id) {
        // qobject_cast yields nullptr when the control is missing or of another widget type.
        return qobject_cast<W*>(frame_->ResizePanel()->GetDlgItem(id));
    }
    // Types a width into the focused Width field and presses Enter.
    void TypeWidth(const char* text) {
        auto* width = Control<QLineEdit>(IDC_WIDTH);
        ASSERT_NE(width, nullptr);
        ASSERT_TRUE(width->isEnabled());
        width->setFocus();
        ASSERT_TRUE(WaitUntil([width] { return width->hasFocus(); }));
        // Selecting everything first makes the typed text replace the current width instead of
        // adding to it.
        width->selectAll();
        QTest::keyClicks(width, QString::fromLatin1(text));
        QTest::keyClick(width, Qt::Key_Return);
        Settle();
    }

    PrivateHome home_;
    RecordingBasket basket_;
    std::unique_ptr<CQVVesperaApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(EnterKeyTest, EnterInWidthOutsideBatchModeTakesTheWidthAndRunsNothing) {
    SetBatchMode(false);
    TypeWidth("1000");
    EXPECT_EQ(basket_.runs, 0);
    EXPECT_EQ(app_->m_nWidth, 1000);
    // Nor does Enter on the preview run the hidden basket.
    QWidget* preview = app_->GetPreviewView();
    preview->setFocus();
    ASSERT_TRUE(WaitUntil([preview] { return preview->hasFocus(); }));
    QTest::keyClick(preview, Qt::Key_Return);
    // Both Return and keypad Enter are tried, since they are different keys.
    QTest::keyClick(preview, Qt::Key_Enter, Qt::KeypadModifier);
    Settle();
    EXPECT_EQ(basket_.runs, 0);
    // The menu item keeps its rule: enabled with a filled basket.
    EXPECT_TRUE(frame_->QueryCommand(ID_BATCH_RUN).enabled);
}

TEST_F(EnterKeyTest, InBatchModeTheFieldsTakeEnterAndThePreviewRunsTheBasket) {
    SetBatchMode(true);
    TypeWidth("700");
    EXPECT_EQ(basket_.runs, 0);
    EXPECT_EQ(app_->m_nWidth, 700);

    // Down and Enter on the algorithm list pick the next algorithm.
    auto* algorithm = Control<QComboBox>(IDC_ALGORITHM);
    ASSERT_NE(algorithm, nullptr);
    algorithm->setFocus();
    ASSERT_TRUE(WaitUntil([algorithm] { return algorithm->hasFocus(); }));
    const int before = app_->m_nInterpolMode;
    // Down moves the list one entry, so the interpolation mode grows by one; the open-list pick
    // below brings it to two above the start.
    QTest::keyClick(algorithm, Qt::Key_Down);
    QTest::keyClick(algorithm, Qt::Key_Return);
    Settle();
    EXPECT_EQ(basket_.runs, 0);
    EXPECT_EQ(app_->m_nInterpolMode, before + 1);

    // The same in the open list.
    QTest::keyClick(algorithm, Qt::Key_F4);
    QAbstractItemView* list = algorithm->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }));
    Settle();
    EXPECT_EQ(basket_.runs, 0);
    EXPECT_EQ(app_->m_nInterpolMode, before + 2);

    // The frame must be active again after the popup closes, or the preview's Return would not
    // reach the frame.
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    QWidget* preview = app_->GetPreviewView();
    preview->setFocus();
    ASSERT_TRUE(WaitUntil([preview] { return preview->hasFocus(); }));
    QTest::keyClick(preview, Qt::Key_Return);
    Settle();
    // Only Return on the preview in batch mode runs the basket, exactly once.
    EXPECT_EQ(basket_.runs, 1);
}

// Resize and Save runs on the UI thread: before the work starts the wait
// cursor shows and the window has repainted where the closed save dialog was.
TEST(ResizeAndSaveFeedback, TheWindowRepaintsUnderTheWaitCursorBeforeTheWork) {
    PrivateHome home;
    ScriptedAnswers answers;
    // QPointer because the surface is set only after InitInstance, while the dialog hook captures
    // it earlier by reference.
    QPointer<QWidget> surface;
    int paints = 0;
    bool engineRan = false, waitCursor = false, repainted = false;
    ResizeEngine engine = DefaultResizeEngine();
    // The save's resize runs on the UI thread and samples the cursor and the repaint count at the
    // moment the work starts.
    engine.resizeImageV2 = [&](const EngineCall& call) {
        // The preview's worker resizes through the same engine; only the
        // save's resize runs on the UI thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return DefaultResizeEngine().resizeImageV2(call);
        engineRan = true;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        // Any paint counted between the dialog closing and this call means the window was
        // repainted before the work.
        repainted = paints > 0;
        return DefaultResizeEngine().resizeImageV2(call);
    };
    auto app = MakeApp();
    app->m_resizeEngine = &engine;
    PaintCounter counter(paints);
    const QString out = home.Path() + QStringLiteral("/out.png");
    // The hook installs the counter and schedules a repaint where the dialog stood, then returns
    // the output path as if the user chose it.
    app->m_fileDialog = [&](bool, const QString&, int*) -> std::optional<QString> {
        // The dialog's place on the window needs painting when it closes.
        surface->installEventFilter(&counter);
        surface->update();
        return out;
    };
    ASSERT_TRUE(app->InitInstance({}));
    QWidget* preview = app->GetPreviewView();
    ASSERT_NE(preview, nullptr);
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(preview);
    // A scroll area paints into its viewport, so the paint counter must watch the viewport rather
    // than the outer widget.
    surface = scrolled != nullptr ? scrolled->viewport() : preview;
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QString picture = home.Path() + QStringLiteral("/small.png");
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(app->OpenImage(picture));
    Settle();
    app->m_nWidth = 120;
    app->m_nHeight = 80;
    app->m_nInterpolMode = 6;
    ASSERT_TRUE(app->m_pMainWnd->RunCommand(ID_FILE_SAVE));
    EXPECT_TRUE(engineRan);
    EXPECT_TRUE(waitCursor);
    EXPECT_TRUE(repainted);
    // The wait cursor is removed once the save returns.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QImage(out).size(), QSize(120, 80));
    // A successful save asks no question.
    EXPECT_TRUE(answers.Questions().empty());
    surface->removeEventFilter(&counter);
    app->ExitInstance();
}

// The override cursor's shape now, or -1 without one.
int OverrideShape() {
    // Returns -1 when no override cursor is set, which tests compare against a list of shapes.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? static_cast<int>(cursor->shape()) : -1;
}

// Answers every message box and records the override cursor it shows under.
class CursorAtQuestion : public platform::Prompt {
public:
    platform::PromptAnswer Ask(platform::PromptIcon, platform::PromptButtons buttons, const QString&) override {
        shapes.push_back(OverrideShape());
        // Answers with the default button for the given buttons, so a failed save never blocks the
        // test.
        return platform::DefaultAnswer(buttons);
    }
    std::vector<int> shapes;
};

// Encoding and writing a large picture take as long as its resize: the wait
// cursor stays while the file is encoded and written, whether the picture
// was resized or only given a new resolution, and it is gone once the file
// is there or before the message of a failed save shows.
TEST(ResizeAndSaveFeedback, TheWaitCursorStaysUntilTheFileIsWrittenOrTheSaveHasFailed) {
    // Three saves: a real resize, a same-size save with only a new resolution, and a save whose
    // resize fails.
    const struct {
        const char* name;
        QSize size;
        float dpi;
        bool engineFails;
        const char* file;
    } cases[] = {
        {"resized", {120, 80}, 96.0f, false, "out.png"},
        {"new resolution only", {60, 40}, 300.0f, false, "out.jpg"},
        {"the resize fails", {120, 80}, 96.0f, true, "out.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateHome home;
        auto prompt = std::make_shared<CursorAtQuestion>();
        // InstallPrompt returns the prompt it replaces, which is put back at the end of each case.
        const std::shared_ptr<platform::Prompt> previous = platform::InstallPrompt(prompt);
        ResizeEngine engine = DefaultResizeEngine();
        engine.resizeImageV2 = [&](const EngineCall& call) {
            const bool save = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Only the save's call on the UI thread can fail, returning 0; preview resizes on
            // worker threads always use the default engine.
            return save && c.engineFails ? 0 : DefaultResizeEngine().resizeImageV2(call);
        };
        auto app = MakeApp();
        app->m_resizeEngine = &engine;
        const QString out = home.Path() + u'/' + QLatin1String(c.file);
        app->m_fileDialog = [&](bool, const QString&, int*) -> std::optional<QString> { return out; };
        ASSERT_TRUE(app->InitInstance({}));
        std::vector<int> whileWriting;
        // The probe runs while the document writes the file and records the cursor shape at that
        // moment.
        app->GetDocument()->SetSaveWriteProbe([&] { whileWriting.push_back(OverrideShape()); });
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString picture = home.Path() + QStringLiteral("/small.png");
        ASSERT_TRUE(image.save(picture));
        ASSERT_TRUE(app->OpenImage(picture));
        Settle();
        app->m_nWidth = c.size.width();
        app->m_nHeight = c.size.height();
        app->m_fDpi = c.dpi;
        app->m_nInterpolMode = 6;
        ASSERT_TRUE(app->m_pMainWnd->RunCommand(ID_FILE_SAVE));
        // In every case the override cursor is gone once the save command returns.
        EXPECT_EQ(OverrideShape(), -1);
        if (c.engineFails) {
            // A failed resize writes nothing, and the only question appears with no override
            // cursor.
            EXPECT_TRUE(whileWriting.empty());
            EXPECT_FALSE(QFileInfo::exists(out));
            EXPECT_EQ(prompt->shapes, std::vector<int>{-1});  // string 122, under the arrow
        } else {
            ASSERT_FALSE(whileWriting.empty());
            // Every probe sample must be the wait cursor, however many samples the write produced.
            EXPECT_EQ(whileWriting, std::vector<int>(whileWriting.size(), Qt::WaitCursor));
            EXPECT_EQ(QImage(out).size(), c.size);
            EXPECT_TRUE(prompt->shapes.empty());
        }
        app->ExitInstance();
        platform::InstallPrompt(previous);
    }
}

TEST(MainFrameCreation, FailsCleanlyWithoutAPane) {
    PrivateHome home;
    auto app = MakeApp();
    // A view factory that returns no widget makes frame creation fail.
    app->m_frameContext.view = [](QWidget*) -> QWidget* { return nullptr; };
    EXPECT_FALSE(app->InitInstance({}));
    // After a failed start no main window is kept, and shutting down still returns 0.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(app->ExitInstance(), 0);
}

}  // namespace
