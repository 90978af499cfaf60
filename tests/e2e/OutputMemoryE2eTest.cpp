// An output the memory cannot hold, in the real program. The program runs
// with 3.5 GB of address space, so that what it can give does not depend on
// the machine: Resize and Save of a 640 x 480 photograph to 100000 x 100000
// in "ORVEK for Artificial Scenes" shows "Can't create output image!" within
// two seconds, writes nothing, and the program goes on with its picture
// open; a batch of three in which one picture is to become that large logs
// that one with the same message and writes the other two. The same holds
// for 30000 x 20000, whose target alone would fit.

#include "tests/e2e/BasketRun.h"
#include "tests/e2e/E2eSession.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr qint64 kAddressSpace = qint64{3584} << 20;
const QString kCantCreate = QStringLiteral("Can't create output image!");

void WritePhotograph(const QString& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
    ASSERT_TRUE(image.save(path, "JPEG", 90)) << path.toStdString();
}

struct Size {
    const char* name;
    int width, height;
};

class OutputMemoryE2e : public ::testing::TestWithParam<Size> {};

TEST_P(OutputMemoryE2e, ResizeAndSaveSaysSoAtOnceAndTheProgramGoesOn) {
    const Size size = GetParam();
    E2eSession session;
    const QString picture = session.Home() + QStringLiteral("/harbour.jpg");
    WritePhotograph(picture, 640, 480);
    // The output size stays as the settings give it when the picture opens;
    // no correction, so that neither side follows the other.
    ASSERT_TRUE(session.WriteSettingsFile(QStringLiteral("[MAIN]\nWIDTH=%1\nHEIGHT=%2\nDPI=96.000000\nCORRECTPROP=2\n"
                                                         "INTERPOLMODE=8\nINPERCENTS=0\nLOCKSETTINGS=1\n")
                                              .arg(size.width)
                                              .arg(size.height)
                                              .toUtf8()));
    session.SetAddressSpaceLimit(kAddressSpace);
    ASSERT_TRUE(session.Start({picture}));
    const unsigned long window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3 - harbour"));
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();

    const QString output = session.Home() + QStringLiteral("/harbour-large.png");
    // The command is enabled once the program has looked at its state after
    // the picture opened: Ctrl+S until the dialog comes.
    unsigned long dialog = 0;
    E2eSession::WaitFor(
        [&] {
            session.SendKeys(window, QStringLiteral("ctrl+s"));
            dialog = session.FindWindow(QStringLiteral("^Save As$"), 1000);
            return dialog != 0;
        },
        15000);
    ASSERT_NE(dialog, 0u) << "no save dialog after Ctrl+S " << session.ErrorOutput().toStdString();
    ASSERT_TRUE(
        E2eSession::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog)}));
    ASSERT_TRUE(E2eSession::PressKeys({QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(E2eSession::TypeText(output));
    ASSERT_TRUE(E2eSession::PressKeys({QStringLiteral("Return")}));
    ASSERT_TRUE(session.WaitForWindowGone(QStringLiteral("^Save As$")));

    // The message box (captioned with the application's name) within two
    // seconds of the save dialog's answer.
    const unsigned long box = session.FindWindow(QStringLiteral("^ORVEK Vespera$"), 2000);
    ASSERT_NE(box, 0u) << "no message within two seconds" << session.ErrorOutput().toStdString();
    // A message box copies its text with Ctrl+C.
    QString text;
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] {
            session.SendKeys(box, QStringLiteral("ctrl+c"));
            text = E2eSession::ClipboardText();
            return text.contains(kCantCreate);
        },
        5000))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("May be not enough memory!"))) << text.toStdString();
    ASSERT_TRUE(session.SendKeys(box, QStringLiteral("Return")));
    ASSERT_TRUE(session.WaitForWindowGone(QStringLiteral("^ORVEK Vespera$")));

    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(session.IsRunning());
    EXPECT_TRUE(session.WindowName(window).startsWith(QStringLiteral("ORVEK Vespera 3 - harbour")))
        << session.WindowName(window).toStdString();
    ASSERT_TRUE(session.CloseWindow(window));
    const std::optional<int> code = session.WaitForExit(15000);
    ASSERT_TRUE(code.has_value()) << session.ErrorOutput().toStdString();
    EXPECT_EQ(*code, 0);
}

// The middle picture becomes width x height at 100 times its size; the other
// two become 4000 x 3000.
TEST_P(OutputMemoryE2e, ABatchLogsThatItemAndWritesTheOtherTwo) {
    const Size size = GetParam();
    E2eSession session;
    const QString source = session.Home() + QStringLiteral("/photos/");
    const QString out = session.Home() + QStringLiteral("/resized/");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(out));
    WritePhotograph(source + QStringLiteral("a.jpg"), 40, 30);
    WritePhotograph(source + QStringLiteral("b.jpg"), size.width / 100, size.height / 100);
    WritePhotograph(source + QStringLiteral("c.jpg"), 40, 30);
    ASSERT_TRUE(session.WriteSettingsFile(
        "[MAIN]\nWIDTH=640\nHEIGHT=480\nDPI=96.000000\nCORRECTPROP=0\nINTERPOLMODE=8\nAPPLYTOALL=1\n"
        "INPERCENTS=1\nPERCENTW=10000.000000\nPERCENTH=10000.000000\nLOCKSETTINGS=0\n[BATCH]\nOUTFORMAT=1\n"
        "OVERWRITEMETHOD=1\nNEWNAME=0\nSAMEFOLDER=0\nOUTFOLDER=" +
        out.toUtf8() + "\n"));
    session.SetAddressSpaceLimit(kAddressSpace);
    ASSERT_TRUE(session.Start(
        {source + QStringLiteral("a.jpg"), source + QStringLiteral("b.jpg"), source + QStringLiteral("c.jpg")}));

    unsigned long window = 0, progress = 0;
    ASSERT_NO_FATAL_FAILURE(RunTheBasket(session, 15000, "Enter did not run the basket: ", window, progress));

    const auto outputs = [&] { return QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files); };
    ASSERT_TRUE(E2eSession::WaitFor([&] { return outputs().size() >= 2; }, 60000))
        << outputs().join(u' ').toStdString();
    std::optional<QString> log;
    ASSERT_TRUE(E2eSession::WaitFor(
        [&] {
            log = E2eSession::CopyTextAt(progress, {60, 80});
            return log && log->contains(QStringLiteral("File 3 from 3"));
        },
        30000))
        << (log ? log->toStdString() : std::string("no clipboard"));
    const QString sizeLine = QStringLiteral("Size: %1x%2 pixels").arg(size.width).arg(size.height);
    const qsizetype item2 = log->indexOf(QStringLiteral("File 2 from 3"));
    ASSERT_GE(item2, 0) << log->toStdString();
    EXPECT_EQ(log->count(kCantCreate), 1) << log->toStdString();
    EXPECT_GT(log->indexOf(kCantCreate), log->indexOf(sizeLine, item2)) << log->toStdString();
    EXPECT_LT(log->indexOf(kCantCreate), log->indexOf(QStringLiteral("File 3 from 3"))) << log->toStdString();
    EXPECT_FALSE(log->contains(QStringLiteral("Operation canceled"))) << log->toStdString();
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(QImage(out + QStringLiteral("a.jpg")).size(), QSize(4000, 3000));

    EXPECT_TRUE(session.IsRunning());
    CloseProgressAndProgram(session, progress, window);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputMemoryE2e,
                         ::testing::Values(Size{"Huge", 100000, 100000}, Size{"UnderTheBitmapLimit", 30000, 20000}),
                         [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

}  // namespace
