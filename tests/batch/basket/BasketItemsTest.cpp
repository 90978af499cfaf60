// The basket's operations on its items: sizes from the settings and from the
// image's header, adding files by drop, paste and the command line, removing
// the selected items, the click that gives the settings an item's own, the
// tooltip, loading and saving batch files with the basket unchanged on any
// failure, and the immediate thumbnail load.
#include "batch/basket/BasketItems.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "batch/basket/BasketStrings.h"
#include "batch/basket/BasketThumbnail.h"
#include "batch/basket/BatchFile.h"
#include "browser/cache/ThumbCache.h"
#include "browser/items/ItemList.h"
#include "core/settings/AppSettings.h"
#include "platform/resources/StringTable.h"
#include "support/FifoFixtures.h"
#include "support/FileFixtures.h"
#include "tests/batch/BatchFixtures.h"
#include "tests/batch/ModeNames.h"

namespace {

using platform::PromptAnswer;

// Settings for a box of w x h pixels at 300 dpi with interpolation mode 6. The cases below read
// correction 0 as keeping the aspect, 1 as crop and 2 as none. Tests that expect m_nMode == 6 or
// m_fTargetDpi == 300 on an item rely on these fixed values.
AppSettings PixelSettings(int w, int h, int correction) {
    AppSettings s;
    s.m_nWidth = w;
    s.m_nHeight = h;
    s.m_fDpi = 300.0f;
    s.m_nCorrectProp = correction;
    s.m_nInterpolMode = 6;
    return s;
}

// A picture file of w x h at the given resolution.
QString WritePicture(const QString& path, int w, int h, double dpi = 72.0, const char* format = "PNG") {
    // The resolution is stored as dots per metre, rounded to a whole number. For example, 150 dpi
    // gives 150 / 0.0254 = 5905.5, which rounds to 5906 and reads back as about 150.01 dpi. That
    // is why the header test allows 0.05. EXPECT rather than ASSERT is used because gtest's ASSERT
    // macros can only return from void functions.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

// A case for ComputeItemSize. facts set to nullopt stands for an image whose header cannot be
// read. keepOwn asks for the image's own size. width, height and dpi are the expected target after
// the call.
struct SizeCase {
    const char* name;
    AppSettings settings;
    std::optional<ItemImageFacts> facts;
    bool keepOwn;
    int width, height;
    float dpi;
};

// Percent mode is built on a 10 x 10 keep-aspect box, so a case that falls back to pixels shows
// that box. For example, 50 x 0 percent of a 3000 x 2000 image gives 10 wide and 10 * 2000 / 3000
// = 6.67, cut to 6 high.
AppSettings Percent(double w, double h) {
    AppSettings s = PixelSettings(10, 10, 0);
    s.m_nInPercents = 1;
    s.m_dPercentW = w;
    s.m_dPercentH = h;
    return s;
}

// The mode and correction always come from the settings. Only the size and resolution depend on
// keepOwn, the correction and the facts.
TEST(ComputeItemSize, FollowsTheSettingsAndTheImage) {
    const ItemImageFacts landscape{3000, 2000, 240.0}, portrait{2000, 3000, 240.0}, tie{4000, 3000, 240.0};
    // Worked values. 50% of 1001 x 667 rounds halves up to 501 x 334. A 640 x 480 box on 3000 x
    // 2000 is limited by width, giving 640 x 2000 * 640 / 3000 = 426 after truncation. A 2000 x
    // 3000 portrait gives 480 * 2000 / 3000 = 320 x 480. A 4000 x 3000 image has exactly the box's
    // aspect and fills it. Own resolutions are clamped to 1 through 100000 dpi. 100000 *
    // 2000000000 / 3000000000 gives 66666.
    const SizeCase cases[] = {
        {"percent 50 x 50 of 1001 x 667", Percent(50, 50), ItemImageFacts{1001, 667, 72.0}, false, 501, 334, 300.0f},
        {"percent of an unreadable image", Percent(50, 50), std::nullopt, false, 0, 0, 300.0f},
        {"percent with one side 0 is pixels", Percent(50, 0), landscape, false, 10, 6, 300.0f},
        {"keep aspect, landscape", PixelSettings(640, 480, 0), landscape, false, 640, 426, 300.0f},
        {"keep aspect, portrait", PixelSettings(640, 480, 0), portrait, false, 320, 480, 300.0f},
        {"keep aspect, a tie takes the second branch", PixelSettings(640, 480, 0), tie, false, 640, 480, 300.0f},
        {"keep aspect, unreadable image", PixelSettings(640, 480, 0), std::nullopt, false, 640, 480, 300.0f},
        // The panel's own pairs (one side typed, the other derived from it
        // with the image's aspect) come out as the panel shows them.
        {"width 800 typed for 1500 x 1000", PixelSettings(800, 533, 0), ItemImageFacts{1500, 1000, 72.0}, false, 800,
         533, 300.0f},
        {"width 799 typed for 1500 x 1000", PixelSettings(799, 532, 0), ItemImageFacts{1500, 1000, 72.0}, false, 799,
         532, 300.0f},
        {"height 800 typed for 1000 x 1500", PixelSettings(533, 800, 0), ItemImageFacts{1000, 1500, 72.0}, false, 533,
         800, 300.0f},
        {"width 1000 typed for 4000 x 3001", PixelSettings(1000, 750, 0), ItemImageFacts{4000, 3001, 72.0}, false, 1000,
         750, 300.0f},
        // A side made from the other is at least one pixel.
        {"keep aspect, 4 x 2000", PixelSettings(160, 120, 0), ItemImageFacts{4, 2000, 72.0}, false, 1, 120, 300.0f},
        {"keep aspect, 2000 x 4", PixelSettings(160, 120, 0), ItemImageFacts{2000, 4, 72.0}, false, 160, 1, 300.0f},
        // A resolution the file states beyond the settings' range.
        {"own size, 0.01 dpi", PixelSettings(640, 480, 0), ItemImageFacts{20, 10, 0.01}, true, 20, 10, 1.0f},
        {"own size, 1e9 dpi", PixelSettings(640, 480, 0), ItemImageFacts{20, 10, 1e9}, true, 20, 10, 100000.0f},
        {"crop", PixelSettings(640, 480, 1), portrait, false, 640, 480, 300.0f},
        {"none", PixelSettings(640, 480, 2), landscape, false, 640, 480, 300.0f},
        {"own size", PixelSettings(640, 480, 0), ItemImageFacts{1200, 800, 72.0}, true, 1200, 800, 72.0f},
        {"own size of an unreadable image stays", PixelSettings(640, 480, 0), std::nullopt, true, 11, 22, 33.0f},
        // Products past 32 bits: 100000 x 3000000000 would wrap.
        {"keep aspect in 64 bits", PixelSettings(100000, 100000, 0), ItemImageFacts{3000000000LL, 2000000000LL, 72.0},
         false, 100000, 66666, 300.0f},
        {"keep aspect in 64 bits, tall", PixelSettings(100000, 100000, 0),
         ItemImageFacts{2000000000LL, 3000000000LL, 72.0}, false, 66666, 100000, 300.0f},
    };
    // Each item starts at 11 x 22 at 33 dpi. A case that leaves the target alone, such as an
    // unreadable image with its own size kept, therefore shows these values.
    for (const SizeCase& c : cases) {
        CItem item(AppSettings{});
        item.m_nTargetWidth = 11;
        item.m_nTargetHeight = 22;
        item.m_fTargetDpi = 33.0f;
        // The call overwrites the item's target in place. Nothing is returned.
        ComputeItemSize(item, c.keepOwn, c.settings, c.facts);
        EXPECT_EQ(item.m_nTargetWidth, c.width) << c.name;
        EXPECT_EQ(item.m_nTargetHeight, c.height) << c.name;
        EXPECT_EQ(item.m_fTargetDpi, c.dpi) << c.name;
        // The algorithm and correction always follow the settings.
        EXPECT_EQ(item.m_nMode, c.settings.m_nInterpolMode) << c.name;
        EXPECT_EQ(item.m_nCorrection, c.settings.m_nCorrectProp) << c.name;
    }
}

// Only the range is checked, not the exact values. The width must land between 1 and 100000 even
// though 1e300 % of 1000 pixels is far beyond any int. The height must stay at least 1 even though
// 1e-9 % rounds to 0.
TEST(ComputeItemSize, PercentagesBeyondAnyOutputAreBroughtIntoRange) {
    // 1e300 % would overflow an int conversion; a tiny one would give 0.
    CItem huge(AppSettings{});
    ComputeItemSize(huge, false, Percent(1e300, 1e-9), ItemImageFacts{1000, 1000, 72.0});
    EXPECT_GT(huge.m_nTargetWidth, 0);
    EXPECT_LE(huge.m_nTargetWidth, 100000);
    EXPECT_GT(huge.m_nTargetHeight, 0);
}

// Each test gets its own temporary folder and an empty basket. The settings are a 640 x 480
// keep-aspect box.
class BasketFilesTest : public ::testing::Test {
protected:
    // Joins with '/' so that paths match the form the basket stores and the log and prompts quote.
    QString Path(const QString& name) const { return dir_.path() + u'/' + name; }
    QString Picture(const QString& name, int w, int h, double dpi = 72.0) {
        return WritePicture(Path(name), w, h, dpi);
    }
    // Item paths in the basket's order. Duplicates appear once per item.
    std::vector<QString> Paths() const {
        std::vector<QString> paths;
        for (const auto& item : items_)
            paths.push_back(item->m_strPath);
        return paths;
    }
    // Raw pointers, owned by items_. They stay valid only while their items remain in the list.
    // Comparing them tells whether the same objects survived, rather than equal copies.
    std::vector<CItem*> Items() {
        std::vector<CItem*> pointers;
        for (auto& item : items_)
            pointers.push_back(item.get());
        return pointers;
    }

    QTemporaryDir dir_;
    CITEMLIST items_;
    AppSettings settings_ = PixelSettings(640, 480, 0);
};

TEST_F(BasketFilesTest, HeaderGivesSizeAndResolution) {
    // Written at 150 dpi, the header reads back as about 150 because of the dots-per-metre
    // rounding in WritePicture.
    const auto facts = ReadItemImageFacts(Picture(QStringLiteral("a.png"), 120, 80, 150.0));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 120);
    EXPECT_EQ(facts->height, 80);
    EXPECT_NEAR(facts->dpi, 150.0, 0.05);
    const QString jpeg = WritePicture(Path(QStringLiteral("b.jpg")), 64, 48, 96.0, "JPEG");
    ASSERT_TRUE(ReadItemImageFacts(jpeg).has_value());
    EXPECT_EQ(ReadItemImageFacts(jpeg)->width, 64);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("notes.txt")), "not a picture"));
    // A file that is not a picture and a file that does not exist both give no facts, rather than
    // a zero size.
    EXPECT_FALSE(ReadItemImageFacts(Path(QStringLiteral("notes.txt"))).has_value());
    EXPECT_FALSE(ReadItemImageFacts(Path(QStringLiteral("missing.png"))).has_value());
}

TEST_F(BasketFilesTest, DroppedFilesKeepTheirOwnSizeWithApplyToNewOff) {
    // With apply-to-new off, the image's own 1200 x 800 at 72 dpi is kept. The interpolation mode
    // still comes from the settings (6), and the new item starts unselected.
    settings_.m_nApplyToAll = 0;
    ASSERT_EQ(AddBasketFiles(items_, {Picture(QStringLiteral("big.png"), 1200, 800, 72.0)}, settings_), 1);
    const CItem& item = *items_.begin()->get();
    EXPECT_EQ(item.m_nTargetWidth, 1200);
    EXPECT_EQ(item.m_nTargetHeight, 800);
    EXPECT_NEAR(item.m_fTargetDpi, 72.0f, 0.05f);
    EXPECT_EQ(item.m_nMode, 6);
    EXPECT_EQ(item.m_bSelected, 0);
}

TEST_F(BasketFilesTest, DroppedFilesTakeThePanelsSettingsWithApplyToNewOn) {
    // With apply-to-new on, the panel's box is used: 3000 x 2000 fitted into 640 x 480 gives 640 x
    // 426.
    settings_.m_nApplyToAll = 1;
    AddBasketFiles(items_, {Picture(QStringLiteral("big.png"), 3000, 2000)}, settings_);
    const CItem& item = *items_.begin()->get();
    EXPECT_EQ(item.m_nTargetWidth, 640);
    EXPECT_EQ(item.m_nTargetHeight, 426);
    EXPECT_EQ(item.m_fTargetDpi, 300.0f);
}

// Pictures far narrower or flatter than the box get one pixel on their
// short side, and the run resizes them rather than calling them unreadable.
TEST_F(BasketFilesTest, NarrowPicturesFittedIntoTheBoxAreResized) {
    // In the 160 x 120 box, the 4 x 2000 picture is height-limited and gets 120 * 4 / 2000 = 0.24
    // wide, which is raised to 1. The 2000 x 4 picture gets 160 * 4 / 2000 = 0.32 high, also
    // raised to 1.
    settings_ = PixelSettings(160, 120, 0);
    settings_.m_nApplyToAll = 1;
    settings_.m_nInterpolMode = 3;
    const QStringList files = {Picture(QStringLiteral("narrow.png"), 4, 2000),
                               Picture(QStringLiteral("flat.png"), 2000, 4)};
    ASSERT_EQ(AddBasketFiles(items_, files, settings_), 2);
    const std::vector<CItem*> items = Items();
    EXPECT_EQ(QSize(items[0]->m_nTargetWidth, items[0]->m_nTargetHeight), QSize(1, 120));
    EXPECT_EQ(QSize(items[1]->m_nTargetWidth, items[1]->m_nTargetHeight), QSize(160, 1));

    const QString out = Path(QStringLiteral("out/"));
    ASSERT_TRUE(QDir().mkpath(out));
    settings_.m_strOutFolder = out;
    batchtests::RecordingReporter reporter;
    // The run works from a snapshot of the basket and settings. The reporter records one status
    // and one log text per event.
    BatchThreadProc(BatchRun::Snapshot(items_, settings_), reporter, nullptr);
    EXPECT_EQ(reporter.Statuses(), (std::vector<int>{BATCH_ITEM_STARTED, BATCH_ITEM_STARTED}));
    for (const QString& log : reporter.Logs())
        EXPECT_FALSE(log.contains(QStringLiteral("cannot be read"))) << log.toStdString();
    // Both outputs must exist at the computed one-pixel-thin sizes.
    EXPECT_EQ(QImage(out + QStringLiteral("narrow.png")).size(), QSize(1, 120));
    EXPECT_EQ(QImage(out + QStringLiteral("flat.png")).size(), QSize(160, 1));
}

// An item the run cannot size is called unreadable only when its file is:
// a readable picture with a side of 0 is told its output cannot be made. An
// unreadable one (an empty JPEG file added to the basket keeps its 0 x 0)
// gets that one block, and no output of 0 x 0 pixels is announced for it.
TEST_F(BasketFilesTest, OnlyAnUnreadableFileIsCalledUnreadable) {
    // A text file with a picture's extension, and an empty JPEG file. Neither has a readable
    // header.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("notes.png")), "not a picture"));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("zero.jpg")), ""));
    ASSERT_EQ(AddBasketFiles(items_, {Path(QStringLiteral("zero.jpg"))}, settings_), 1);
    // The empty file's 0 width is what makes the run treat it as unsized.
    ASSERT_EQ((*items_.begin())->m_nTargetWidth, 0);
    BatchRun run;
    // sameFolder puts outputs beside the inputs. The final listing of the folder therefore shows
    // that nothing was written.
    run.options.sameFolder = 1;
    run.items.push_back(batchtests::MakeItem(Picture(QStringLiteral("narrow.png"), 4, 2000), 0, 120, 3));
    run.items.push_back(batchtests::MakeItem(Path(QStringLiteral("notes.png")), 0, 0, 3));
    // The basket's own item is copied into the run, so the run sees the same 0 x 0 that adding
    // produced.
    run.items.push_back(**items_.begin());
    batchtests::RecordingReporter reporter;
    BatchThreadProc(run, reporter, nullptr);
    // Only the readable picture starts and then ends with no memory. The two unreadable files each
    // get a single no-size status, with no start before it.
    EXPECT_EQ(reporter.Statuses(),
              (std::vector<int>{BATCH_ITEM_STARTED, BATCH_ITEM_NO_MEMORY, BATCH_ITEM_NO_SIZE, BATCH_ITEM_NO_SIZE}));
    // Logs pair with statuses. Index 1 belongs to the readable picture, and indexes 2 and 3 belong
    // to the two unreadable files.
    ASSERT_EQ(reporter.Logs().size(), 4u);
    EXPECT_FALSE(reporter.Logs()[1].contains(QStringLiteral("cannot be read")));
    EXPECT_TRUE(reporter.Logs()[2].contains(QStringLiteral("cannot be read")));
    EXPECT_EQ(reporter.Logs()[3],
              QStringLiteral("File 3 from 3\nInput file\nFolder: %1/\nName: zero.jpg\nCan't read the "
                             "image size of\n%1/zero.jpg!\nThe file cannot be read or is not "
                             "an image.\n\n")
                  .arg(dir_.path()));
    for (const QString& log : reporter.Logs())
        EXPECT_FALSE(log.contains(QStringLiteral("RESIZED_TO_0x0"))) << log.toStdString();
    // Only the three inputs are in the folder, so no output of any size was written beside them.
    EXPECT_EQ(Entries(dir_.path()), (QStringList{"narrow.png", "notes.png", "zero.jpg"}));
}

TEST_F(BasketFilesTest, AFileAlreadyInTheBasketAsksForASecondCopy) {
    const QString a = Picture(QStringLiteral("a.png"), 10, 10);
    AddBasketFiles(items_, {a}, settings_);
    {
        // Every question in this block is answered No, so neither add may put in an item.
        ScriptedAnswers answers({PromptAnswer::No});
        // The same file with other letter case counts as the same.
        EXPECT_EQ(
            AddBasketFiles(items_, {Path(QStringLiteral("A.PNG"))}, settings_) + AddBasketFiles(items_, {a}, settings_),
            0);
        ASSERT_EQ(answers.Questions().size(), 2u);
        // The second question is the one for the exact path a.
        const QString asked = answers.Questions()[1].text;
        EXPECT_TRUE(asked.contains(a)) << asked.toStdString();
        EXPECT_TRUE(asked.startsWith(QStringLiteral("File\n"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("is already selected for batch."))) << asked.toStdString();
        EXPECT_EQ(answers.Questions()[1].buttons, platform::PromptButtons::YesNo);
    }
    EXPECT_EQ(items_.GetCount(), 1u);
    ScriptedAnswers yes({PromptAnswer::Yes});
    // Answering Yes adds the same path a second time. The basket then holds two items for one
    // file.
    EXPECT_EQ(AddBasketFiles(items_, {a}, settings_), 1);
    EXPECT_EQ(Paths(), (std::vector<QString>{a, a}));
}

TEST_F(BasketFilesTest, AnyFileIsAddedWholeAndInOrder) {
    // No extension filter and no cut at 260 characters.
    QString deep = dir_.path();
    // Each pass appends a 26-character segment until the path passes 300 characters, well beyond
    // 260.
    while (deep.size() < 300)
        deep += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = WritePicture(deep + QStringLiteral("/picture.png"), 20, 10);
    ASSERT_GT(longPath.size(), 300);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("notes.txt")), "text"));
    const QString missing = Path(QStringLiteral("gone.jpg"));
    std::vector<QString> thumbnails;
    // The callback is invoked once per added path, in the order given. This is checked against
    // Paths() below.
    const int added = AddBasketFiles(items_, {longPath, Path(QStringLiteral("notes.txt")), missing}, settings_,
                                     [&](const QString& path) { thumbnails.push_back(path); });
    // The text file and the file that does not exist are added too. The count includes them.
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Paths(), (std::vector<QString>{longPath, Path(QStringLiteral("notes.txt")), missing}));
    EXPECT_EQ(thumbnails, Paths());
    // Files that cannot be read keep 0 x 0 with their own size; the run reports them.
    EXPECT_EQ(Items()[1]->m_nTargetWidth, 0);
    EXPECT_EQ(Items()[0]->m_nTargetWidth, 20);
}

TEST_F(BasketFilesTest, TheCommandLineReplacesTheBasketWithTheFilesThatExist) {
    // The old item must disappear, because the command line replaces the whole basket.
    AddBasketFiles(items_, {Picture(QStringLiteral("old.png"), 5, 5)}, settings_);
    const QString a = Picture(QStringLiteral("a.png"), 30, 20), b = Picture(QStringLiteral("b.png"), 20, 30);
    // The missing path is dropped. The files that exist keep their order, and b keeps its own 20 x
    // 30.
    ReplaceBasketFiles(items_, {a, Path(QStringLiteral("missing.png")), b}, settings_);
    EXPECT_EQ(Paths(), (std::vector<QString>{a, b}));
    EXPECT_EQ(Items()[1]->m_nTargetWidth, 20);
    EXPECT_EQ(Items()[1]->m_nTargetHeight, 30);
}

// A named pipe among the pictures would block the probe of its header for
// ever: from the command line, a drop or a paste it never becomes an item,
// it is named on the log, and the other files are added.
TEST_F(BasketFilesTest, NamedPipesNeverBecomeItems) {
    const QString a = Picture(QStringLiteral("a.png"), 30, 20), c = Picture(QStringLiteral("c.png"), 20, 30);
    const QString pipe = Path(QStringLiteral("b.jpg"));
    ASSERT_TRUE(fifotests::MakeFifo(pipe));
    fifotests::LogCapture log;
    int dropped = -1;
    std::vector<QString> thumbnails;
    CITEMLIST dropTarget;
    // Both the replace and the drop run inside FinishesWithin with the pipe's path. The test fails
    // if they do not return.
    ASSERT_TRUE(fifotests::FinishesWithin({pipe}, [&] {
        ReplaceBasketFiles(items_, {a, pipe, c}, settings_);
        dropped =
            AddBasketFiles(dropTarget, {pipe, c}, settings_, [&](const QString& path) { thumbnails.push_back(path); });
    }));
    EXPECT_EQ(Paths(), (std::vector<QString>{a, c}));
    EXPECT_EQ(Items()[1]->m_nTargetWidth, 20);
    // Of the drop's two paths only c becomes an item. The thumbnail callback sees only c as well.
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(dropTarget.GetCount(), 1u);
    EXPECT_EQ(thumbnails, std::vector<QString>{c});
    // The log line names the pipe's full path and says why it was left out.
    EXPECT_EQ(log.Count(QStringLiteral("basket: ") + pipe + QStringLiteral(" is not a regular file")), 1);
}

TEST_F(BasketFilesTest, ApplyingSettingsToAllOrToTheSelected) {
    // Both pictures are added with the fixture's settings. Later checks show their widths before
    // any apply.
    const QString a = Picture(QStringLiteral("a.png"), 300, 200), b = Picture(QStringLiteral("b.png"), 200, 300);
    AddBasketFiles(items_, {a, b}, settings_);
    Items()[1]->m_bSelected = 1;
    // Only item 1 is selected. Its 200 x 300 in a 60 x 60 box is height-limited to 60 * 200 / 300
    // = 40 x 60. Item 0 keeps its 300.
    ApplySettingsToSelected(items_, PixelSettings(60, 60, 0));
    EXPECT_EQ(Items()[0]->m_nTargetWidth, 300);
    EXPECT_EQ(Items()[1]->m_nTargetWidth, 40);
    EXPECT_EQ(Items()[1]->m_nTargetHeight, 60);
    // Correction 2 fits nothing to the aspect, so every item gets exactly 90 wide, selected or
    // not.
    ApplySettingsToAll(items_, PixelSettings(90, 90, 2));
    for (CItem* item : Items()) {
        EXPECT_EQ(item->m_nTargetWidth, 90);
        EXPECT_EQ(item->m_nCorrection, 2);
    }
}

TEST_F(BasketFilesTest, RemoveSelectedDeletesOnlyTheSelected) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        AddBasketFiles(items_, {Picture(QLatin1String(name), 4, 4)}, settings_);
    Items()[0]->m_bSelected = 1;
    Items()[2]->m_bSelected = 1;
    Items()[3]->m_bSelected = 1;
    // Returns the number removed. Calling it again with nothing selected removes nothing and
    // returns 0.
    EXPECT_EQ(RemoveSelectedItems(items_), 3);
    EXPECT_EQ(Paths(), (std::vector<QString>{Path(QStringLiteral("b.png"))}));
    EXPECT_EQ(RemoveSelectedItems(items_), 0);
}

TEST(ApplyItemSettings, TheClickGivesTheSettingsTheItemsOwn) {
    CItem item(AppSettings{});
    item.m_nTargetWidth = 800;
    item.m_nTargetHeight = 600;
    item.m_fTargetDpi = 72.0f;
    item.m_nMode = 3;
    item.m_nCorrection = 2;
    AppSettings s = PixelSettings(1, 2, 0);
    // On success, the item's width, height, resolution, mode and correction replace the settings'
    // values, and the call returns true.
    ASSERT_TRUE(ApplyItemSettings(item, s));
    EXPECT_EQ(s.m_nWidth, 800);
    EXPECT_EQ(s.m_nHeight, 600);
    EXPECT_EQ(s.m_fDpi, 72.0f);
    EXPECT_EQ(s.m_nInterpolMode, 3);
    EXPECT_EQ(s.m_nCorrectProp, 2);
}

TEST(ApplyItemSettings, NeverSizedOrDamagedItemsLeaveTheSettings) {
    struct Case {
        const char* name;
        int w, h;
        float dpi;
        int mode, correction;
    };
    // Each case has one value out of what the settings accept. The tooltip test below shows modes
    // 0 to 9 as the named table.
    const Case cases[] = {
        {"never sized", 0, 0, 72.0f, 3, 0},
        {"width only", 640, 0, 72.0f, 3, 0},
        {"a mode past the table", 640, 480, 72.0f, 10, 0},
        {"a negative mode", 640, 480, 72.0f, -1, 0},
        {"a correction past the table", 640, 480, 72.0f, 3, 3},
        {"a negative size", -640, 480, 72.0f, 3, 0},
        {"a resolution that is not a number", 640, 480, std::numeric_limits<float>::quiet_NaN(), 3, 0},
        {"a size no output may have", 2000000, 480, 72.0f, 3, 0},
    };
    // The settings start at 1 x 2, mode 6 and correction 1. Any change to them after a false
    // return would show in the checks.
    for (const Case& c : cases) {
        CItem item(AppSettings{});
        item.m_nTargetWidth = c.w;
        item.m_nTargetHeight = c.h;
        item.m_fTargetDpi = c.dpi;
        item.m_nMode = c.mode;
        item.m_nCorrection = c.correction;
        AppSettings s = PixelSettings(1, 2, 1);
        EXPECT_FALSE(ApplyItemSettings(item, s)) << c.name;
        EXPECT_EQ(s.m_nWidth, 1) << c.name;
        EXPECT_EQ(s.m_nInterpolMode, 6) << c.name;
        EXPECT_EQ(s.m_nCorrectProp, 1) << c.name;
    }
}

TEST(BasketToolTip, ThreeLinesOfTheItemsSettings) {
    CITEMLIST items;
    CItem* item = items.AddTail(std::make_unique<CItem>(AppSettings{}, QStringLiteral("/a.jpg")));
    item->m_nTargetWidth = 800;
    item->m_nTargetHeight = 600;
    item->m_fTargetDpi = 72.0f;
    item->m_nMode = 3;
    // A whole-number resolution prints with no decimals, and mode 3 prints as its name.
    EXPECT_EQ(BasketToolTipText(items, 0), QStringLiteral("Resize to: 800x600\nResolution: 72 DPI\nBicubic"));
    item->m_fTargetDpi = 72.5f;
    // Every mode from 0 to 9 maps to the name at the same index of batchtests::kModeNames. 72.5
    // prints with its decimal.
    for (int mode = 0; mode < 10; ++mode) {
        item->m_nMode = mode;
        EXPECT_EQ(BasketToolTipText(items, 0),
                  QStringLiteral("Resize to: 800x600\nResolution: 72.5 DPI\n") + batchtests::kModeNames[mode])
            << mode;
    }
    // A damaged file's mode shows its number.
    item->m_nMode = 42;
    EXPECT_EQ(BasketToolTipText(items, 0), QStringLiteral("Resize to: 800x600\nResolution: 72.5 DPI\n42"));
    // An index past the end, or a negative one, gives an empty text rather than failing.
    EXPECT_TRUE(BasketToolTipText(items, 1).isEmpty());
    EXPECT_TRUE(BasketToolTipText(items, -1).isEmpty());
}

TEST(BasketStrings, TheBasketsTexts) {
    EXPECT_EQ(BasketEmptyHint(), QStringLiteral("Drag'n'drop images into this area"));
    EXPECT_EQ(platform::LoadResString(IDS_LOAD_BATCH_TITLE), QStringLiteral("Load batch"));
    EXPECT_EQ(platform::LoadResString(IDS_SAVE_BATCH_TITLE), QStringLiteral("Save batch"));
    // An empty error text means every lookup above found its string in the table.
    EXPECT_TRUE(platform::StringTableError().isEmpty()) << platform::StringTableError().toStdString();
}

class BatchFileLoadTest : public BasketFilesTest {
protected:
    // Every load test starts with one item, kept.png, in the basket. Its pointer is recorded in
    // before_.
    void SetUp() override {
        AddBasketFiles(items_, {Picture(QStringLiteral("kept.png"), 8, 8)}, settings_);
        before_ = Items();
    }
    // Compares pointers as well as paths. A failed load must keep the very same item objects, not
    // rebuilt copies.
    void ExpectUnchanged() {
        EXPECT_EQ(Items(), before_);
        EXPECT_EQ(Paths(), (std::vector<QString>{Path(QStringLiteral("kept.png"))}));
    }
    std::vector<CItem*> before_;
};

TEST_F(BatchFileLoadTest, LoadsTheItemsWhoseFilesExistInFileOrder) {
    const QString a = Picture(QStringLiteral("a.png"), 8, 8), c = Picture(QStringLiteral("c.png"), 8, 8);
    // Records hold the path, width, height, dpi, mode and correction, in that order.
    const std::vector<BatchFileRecord> records = {
        {a, 640, 480, 300.0f, 4, 0},
        {Path(QStringLiteral("gone.png")), 1, 1, 1.0f, 1, 1},
        {c, 0, 0, 96.0f, 12, 9},  // out of range: kept as stored, refused where used
    };
    ASSERT_TRUE(WriteBatchFile(Path(QStringLiteral("b.vpb")), records, nullptr));
    ScriptedAnswers answers;
    fifotests::LogCapture log;
    // No question is asked, even though one picture is gone. The loaded items replace kept.png.
    ASSERT_TRUE(LoadBatchFileInto(items_, Path(QStringLiteral("b.vpb")), settings_));
    EXPECT_TRUE(answers.Questions().empty());
    ASSERT_EQ(Paths(), (std::vector<QString>{a, c}));
    // The picture that is gone is left out with a word on the log.
    EXPECT_EQ(log.Lines(), (QStringList{"basket: 1 of the 3 pictures of " + Path(QStringLiteral("b.vpb")) +
                                            " are gone and are left out:",
                                        "basket:   " + Path(QStringLiteral("gone.png"))}));
    // Loaded items hold exactly what their records stored, including c's out-of-range mode 12 and
    // correction 9.
    EXPECT_EQ(BatchFileRecord::Of(*Items()[0]), records[0]);
    EXPECT_EQ(BatchFileRecord::Of(*Items()[1]), records[2]);
    for (CItem* item : Items())
        EXPECT_EQ(item->m_bSelected, 0);
}

// Resolutions no one can type, from a damaged batch file: the run refuses
// them as it refuses the other values out of range, and writes only the
// item whose values are sound.
TEST_F(BatchFileLoadTest, ResolutionsOutOfRangeAreRefusedByTheRun) {
    const QString picture = Picture(QStringLiteral("p.png"), 40, 30);
    std::vector<BatchFileRecord> records;
    // Three resolutions that cannot be valid and one sound one, all for the same 40 x 30 picture
    // at 20 x 15 in mode 3.
    for (const float dpi : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f, 150.0f})
        records.push_back({picture, 20, 15, dpi, 3, 0});
    ASSERT_TRUE(WriteBatchFile(Path(QStringLiteral("dpi.vpb")), records, nullptr));
    ASSERT_TRUE(LoadBatchFileInto(items_, Path(QStringLiteral("dpi.vpb")), settings_));
    ASSERT_EQ(items_.GetCount(), 4u);

    const QString out = Path(QStringLiteral("out/"));
    ASSERT_TRUE(QDir().mkpath(out));
    settings_.m_strOutFolder = out;
    settings_.m_nOverwriteMethod = 2;  // each item its own output
    settings_.m_nOutFormat = 1;
    batchtests::RecordingReporter reporter;
    // Each refused item starts and then ends with no memory. Only the fourth, at 150 dpi,
    // finishes. With output format 1 it is written as p.jpg.
    BatchThreadProc(BatchRun::Snapshot(items_, settings_), reporter, nullptr);
    EXPECT_EQ(reporter.Statuses(),
              (std::vector<int>{BATCH_ITEM_STARTED, BATCH_ITEM_NO_MEMORY, BATCH_ITEM_STARTED, BATCH_ITEM_NO_MEMORY,
                                BATCH_ITEM_STARTED, BATCH_ITEM_NO_MEMORY, BATCH_ITEM_STARTED}));
    EXPECT_EQ(Entries(out), QStringList{QStringLiteral("p.jpg")});
    // The written JPEG carries the item's 150 dpi, within the half-dpi the dots-per-metre rounding
    // allows.
    EXPECT_NEAR(QImage(out + QStringLiteral("p.jpg")).dotsPerMeterX() * 0.0254, 150.0, 0.5);
}

TEST_F(BatchFileLoadTest, AnEmptyBatchFileEmptiesTheBasket) {
    ASSERT_TRUE(WriteBatchFile(Path(QStringLiteral("empty.vpb")), {}, nullptr));
    // An empty but well-formed file is a success. It replaces the basket with nothing.
    EXPECT_TRUE(LoadBatchFileInto(items_, Path(QStringLiteral("empty.vpb")), settings_));
    EXPECT_TRUE(items_.IsEmpty());
}

TEST_F(BatchFileLoadTest, OtherFilesLeaveTheBasketUnchanged) {
    // Writes a character of another signature into each of the even byte offsets 0 to 44 of an
    // empty file. The header no longer matches.
    std::vector<std::uint8_t> settingsFile = EncodeBatchFile({});
    const char16_t other[] = u"ORVEK Vespera 2.0 Setti";
    for (int i = 0; i < 23; ++i)
        settingsFile[2 * i] = static_cast<std::uint8_t>(other[i]);
    std::vector<std::uint8_t> negativeCount = EncodeBatchFile({});
    // Sets the top bit of the record count's last byte at offset 49, which makes the count
    // negative.
    negativeCount[49] = 0x80;
    // 40 bytes, shorter than the 50-byte header, which ends with a count at offsets 46 to 49.
    const std::vector<std::uint8_t> shortHeader(settingsFile.begin(), settingsFile.begin() + 40);
    for (const auto& bytes : {settingsFile, negativeCount, shortHeader}) {
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("bad.vpb")),
                              QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))));
        ScriptedAnswers answers;
        // Each of the three is refused with one "Wrong file!" prompt that has an OK button, and
        // the basket keeps its objects.
        EXPECT_FALSE(LoadBatchFileInto(items_, Path(QStringLiteral("bad.vpb")), settings_));
        ASSERT_EQ(answers.Questions().size(), 1u);
        EXPECT_EQ(answers.Questions()[0].text, QStringLiteral("Wrong file!"));
        EXPECT_EQ(answers.Questions()[0].buttons, platform::PromptButtons::Ok);
        ExpectUnchanged();
    }
}

// A file cut inside its records keeps the items whose records are whole and
// says that it ended early; so does one whose count promises more records
// than it holds.
TEST_F(BatchFileLoadTest, AFileCutInsideItsRecordsKeepsItsWholeRecords) {
    const QString a = Picture(QStringLiteral("a.png"), 8, 8), b = Picture(QStringLiteral("b.png"), 8, 8),
                  c = Picture(QStringLiteral("c.png"), 8, 8), d = Picture(QStringLiteral("d.png"), 8, 8);
    const std::vector<BatchFileRecord> records = {
        {a, 640, 480, 300.0f, 4, 0}, {b, 64, 48, 72.0f, 1, 1}, {c, 32, 24, 96.0f, 3, 2}, {d, 16, 12, 150.0f, 9, 0}};
    const std::vector<std::uint8_t> whole = EncodeBatchFile(records);
    // The header is 50 bytes, and the four records have equal length because their paths do. third
    // is the offset where the third record begins.
    const std::size_t recordBytes = (whole.size() - 50) / 4;  // the paths are equally long
    const std::size_t third = 50 + 2 * recordBytes;
    std::vector<std::uint8_t> hugeCount = whole;
    // Sets the count, stored low byte first at offsets 46 to 49, to 0x7FFFFFFF, far more than the
    // four records present.
    hugeCount[46] = hugeCount[47] = hugeCount[48] = 0xFF;
    hugeCount[49] = 0x7F;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<QString> kept;
    } cases[] = {
        {"in the third path's length", {whole.begin(), whole.begin() + long(third) + 2}, {a, b}},
        {"in the third path", {whole.begin(), whole.begin() + long(third) + 9}, {a, b}},
        {"in the third width and height", {whole.begin(), whole.begin() + long(third + recordBytes) - 17}, {a, b}},
        {"in the third correction", {whole.begin(), whole.begin() + long(third + recordBytes) - 1}, {a, b}},
        {"after the count", {whole.begin(), whole.begin() + 50}, {}},
        {"in the count", {whole.begin(), whole.begin() + 48}, {}},
        {"a count past the records", hugeCount, {a, b, c, d}},
    };
    // Every cut loads successfully. It keeps the whole records before the cut and asks one OK
    // question saying the file ended early.
    for (const auto& cut : cases) {
        ASSERT_TRUE(
            WriteFile(Path(QStringLiteral("cut.vpb")),
                      QByteArray(reinterpret_cast<const char*>(cut.bytes.data()), qsizetype(cut.bytes.size()))));
        ScriptedAnswers answers;
        EXPECT_TRUE(LoadBatchFileInto(items_, Path(QStringLiteral("cut.vpb")), settings_)) << cut.name;
        EXPECT_EQ(Paths(), cut.kept) << cut.name;
        // Bounded by both sizes, so a basket shorter than expected fails the path check rather
        // than indexing past its end.
        for (std::size_t i = 0; i < cut.kept.size() && i < Items().size(); ++i)
            EXPECT_EQ(BatchFileRecord::Of(*Items()[i]), records[i]) << cut.name;
        ASSERT_EQ(answers.Questions().size(), 1u) << cut.name;
        EXPECT_EQ(answers.Questions()[0].text, "The batch file\n" + Path(QStringLiteral("cut.vpb")) +
                                                   "\nended early: only the items before its end are loaded.")
            << cut.name;
        EXPECT_EQ(answers.Questions()[0].buttons, platform::PromptButtons::Ok) << cut.name;
    }
}

TEST_F(BatchFileLoadTest, AFileThatCannotBeReadSaysWhy) {
    ScriptedAnswers answers;
    // A batch file that does not exist is refused. The reason follows the path on the next line,
    // and the basket is untouched.
    EXPECT_FALSE(LoadBatchFileInto(items_, Path(QStringLiteral("none.vpb")), settings_));
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_TRUE(answers.Questions()[0].text.startsWith(QStringLiteral("Can't read the batch file\n") +
                                                       Path(QStringLiteral("none.vpb")) + u'\n'))
        << answers.Questions()[0].text.toStdString();
    ExpectUnchanged();
}

TEST_F(BatchFileLoadTest, NamedPipesAreNeitherReadNorLoadedAsItems) {
    const QString a = Picture(QStringLiteral("a.png"), 8, 8);
    const QString pipe = Path(QStringLiteral("p.jpg"));
    ASSERT_TRUE(fifotests::MakeFifo(pipe));
    const std::vector<BatchFileRecord> records = {{a, 640, 480, 300.0f, 4, 0}, {pipe, 64, 48, 72.0f, 4, 0}};
    ASSERT_TRUE(WriteBatchFile(Path(QStringLiteral("b.vpb")), records, nullptr));
    ScriptedAnswers answers;
    // The pipe listed as a record is skipped without a question. Only a is loaded.
    ASSERT_TRUE(LoadBatchFileInto(items_, Path(QStringLiteral("b.vpb")), settings_));
    EXPECT_EQ(Paths(), (std::vector<QString>{a}));

    // A pipe in the batch file's own place: refused at once with the reason.
    const QString pipeFile = Path(QStringLiteral("pipe.vpb"));
    ASSERT_TRUE(fifotests::MakeFifo(pipeFile));
    EXPECT_FALSE(LoadBatchFileInto(items_, pipeFile, settings_));
    // Only the pipe used as a batch file asked a question. The first load asked none.
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(answers.Questions()[0].text,
              QStringLiteral("Can't read the batch file\n") + pipeFile + QStringLiteral("\nNot a regular file"));
    EXPECT_EQ(Paths(), (std::vector<QString>{a}));
}

TEST_F(BatchFileLoadTest, SavedBasketsLoadBackAsTheyWere) {
    const QString a = Picture(QStringLiteral("a.png"), 30, 20);
    AddBasketFiles(items_, {a}, PixelSettings(100, 100, 1));
    // Records taken before saving, from a picture added with a 100 x 100 crop box.
    const std::vector<BatchFileRecord> saved = BatchRecordsOf(items_);
    ASSERT_TRUE(SaveBatchFileFrom(items_, Path(QStringLiteral("s.vpb"))));
    CITEMLIST loaded;
    // Loaded into a fresh list with default settings, so equal records show the values came from
    // the file rather than from the settings.
    ASSERT_TRUE(LoadBatchFileInto(loaded, Path(QStringLiteral("s.vpb")), AppSettings{}));
    EXPECT_EQ(BatchRecordsOf(loaded), saved);
}

TEST_F(BatchFileLoadTest, AFailedSaveSaysWhy) {
    ScriptedAnswers answers;
    // Saving into a folder that does not exist fails and explains why in one prompt.
    EXPECT_FALSE(SaveBatchFileFrom(items_, Path(QStringLiteral("no-folder/s.vpb"))));
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_TRUE(answers.Questions()[0].text.startsWith(QStringLiteral("Can't save the batch file\n")));
}

class ThumbnailAtOnceTest : public BasketFilesTest {
protected:
    // A cache that belongs to each test, so cells from one test never reach another.
    CMapStringToObPlus cache_;
};

TEST_F(ThumbnailAtOnceTest, ACurrentCachedCellStaysAndAStaleOneIsReplaced) {
    const QString a = Picture(QStringLiteral("a.png"), 200, 100);
    ASSERT_TRUE(LoadThumbnailAtOnce(a, cache_, {}));
    CellRef first;
    ASSERT_TRUE(cache_.LookupInMemory(a, first));
    EXPECT_TRUE(first->HasThumbnailData());
    // A second load of an unchanged file keeps the cell already cached, so the lookup returns the
    // same pointer.
    ASSERT_TRUE(LoadThumbnailAtOnce(a, cache_, {}));
    CellRef same;
    ASSERT_TRUE(cache_.LookupInMemory(a, same));
    EXPECT_EQ(same, first);
    // Drops the second reference so that the use count checked later counts only first.
    same.reset();

    // The file changed: a new cell; whoever holds the old one keeps it whole.
    first->m_timeFile -= 10;
    ASSERT_TRUE(LoadThumbnailAtOnce(a, cache_, {}));
    CellRef replaced;
    ASSERT_TRUE(cache_.LookupInMemory(a, replaced));
    EXPECT_NE(replaced, first);
    // The cache no longer holds the old cell. Only first does, and its thumbnail data is still
    // whole.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_TRUE(first->HasThumbnailData());
}

TEST_F(ThumbnailAtOnceTest, AFailedLoadLeavesNoEntry) {
    const QString notes = Path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteFile(notes, "text"));
    auto stale = std::make_shared<CPaletteItemImg>();
    // A cached cell already sits at the path before the failing load.
    cache_.SetAt(notes, stale);
    int made = 0;
    // The factory is called once to make a new cell. The load still fails on a file that is not a
    // picture.
    EXPECT_FALSE(LoadThumbnailAtOnce(notes, cache_, [&] {
        ++made;
        return std::make_shared<CPaletteItemImg>();
    }));
    EXPECT_EQ(made, 1);
    CellRef cell;
    // The failed load leaves no cell in memory for the path, not even the one placed there before.
    EXPECT_FALSE(cache_.LookupInMemory(notes, cell));
    EXPECT_FALSE(LoadThumbnailAtOnce(Path(QStringLiteral("missing.png")), cache_, {}));
    // A missing file also fails, and the cache ends with no entries at all.
    EXPECT_EQ(cache_.GetCount(), 0u);
}

}  // namespace
