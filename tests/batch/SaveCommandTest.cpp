// vespera-bench save, started as a program of its own: a damaged source ends
// it with a non-zero exit and no output file; a failed save says why; an
// output that cannot be had ends it (and resize) before it is made.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "core/resize/ResizeMemory.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/ExifProperties.h"
#include "tests/support/DamagedImages.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/LimitedChild.h"

namespace {

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

TEST(SaveCommand, DamagedSourcesExitNonZeroAndWriteNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"half.jpg", damaged::JpegCutWithEnd()},
                 {"huge.jpg", damaged::JpegClaiming(30000, 30000)},
                 {"tall.gif", damaged::GifClaimingRows(1, 4, 65535)}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString in = dir.filePath(QString::fromLatin1(file.name));
        const QString out = dir.filePath(QStringLiteral("out.png"));
        ASSERT_TRUE(WriteFile(in, file.bytes));
        const auto run =
            limitedchild::RunLimited({VESPERA_BENCH, "save", Local(in), Local(out), "100", "80", "4", "90", "72"},
                                     RLIM_INFINITY, {}, std::chrono::seconds(60));
        ASSERT_TRUE(run.Exited()) << run.output;
        EXPECT_NE(run.ExitCode(), 0) << run.output;
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(SaveCommand, AFailedSaveSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(WriteFile(in, QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x40')));
    const struct {
        const char* out;
        const char* why;
    } cases[] = {{"missing/out.png", "No such file or directory"}, {"out.xyz", "no encoder for its extension"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const QString out = dir.filePath(QString::fromLatin1(c.out));
        // The reason is written on standard error.
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(VESPERA_BENCH),
                  {QStringLiteral("save"), in, out, QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("4"),
                   QStringLiteral("90"), QStringLiteral("72")});
        ASSERT_TRUE(run.waitForFinished(60000));
        const std::string output = run.readAll().toStdString();
        EXPECT_NE(run.exitCode(), 0);
        EXPECT_NE(output.find("cannot save " + Local(out) + ": " + c.why), std::string::npos) << output;
    }
}

// The reason vespera-bench gives for refusing a resize in `mode` that
// takes `bytes`.
std::string TakesText(int mode, std::int64_t bytes) {
    return "resize in mode " + std::to_string(mode) + " failed: it takes " + std::to_string(bytes >> 20) + " MB";
}

// Under a 1 GB address-space limit (the targets alone would be 1.2 to 3.6
// GB), an output that cannot be had ends save and resize before anything of
// it is made, saying why; nothing is written:
//   - 40000 x 30000 in mode 8: what it takes;
//   - a 5300 x 100 strip cropped to 20000 x 20000: its cover would be wider
//     than a bitmap can be;
//   - a grey 4000 x 3000 JPEG to 40000 x 30000 in mode 4: what it takes with
//     the source as it decodes, one byte a pixel, which the drawing copies to
//     three bytes first (as 32-bit pixels it would read them in place).
TEST(SaveCommand, AnOutputThatCannotBeHadEndsSaveAndResizeBeforeItIsMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps its shadow memory beyond any address-space limit";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString colour = dir.filePath(QStringLiteral("in.jpg"));
    ASSERT_TRUE(QImage(640, 480, QImage::Format_RGB32).save(colour, "JPEG"));
    const QString strip = dir.filePath(QStringLiteral("strip.png"));
    ASSERT_TRUE(QImage(5300, 100, QImage::Format_RGB32).save(strip, "PNG"));
    const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
    QImage greyPicture(4000, 3000, QImage::Format_Grayscale8);
    greyPicture.fill(128);
    ASSERT_TRUE(greyPicture.save(grey, "JPEG"));
    imaging::InitializeImaging();
    const auto decodedGrey = imaging::Bitmap::FromFile(Local(grey));
    ASSERT_NE(decodedGrey, nullptr);
    const imaging::ImageShape greyShape = ShapeOf(*decodedGrey);
    // Written as PPM, without an encoder's memory, which would outweigh the
    // source's.
    const std::int64_t greyBytes = OutputPeakBytes(greyShape, 40000, 30000, 4, 0, "");
    const imaging::ImageShape asRgb32{QImage::Format_RGB32, greyShape.width, greyShape.height, false};
    ASSERT_NE(greyBytes >> 20, OutputPeakBytes(asRgb32, 40000, 30000, 4, 0, "") >> 20);

    const QString out = dir.filePath(QStringLiteral("out.ppm"));
    const QStringList large{QStringLiteral("40000"), QStringLiteral("30000")};
    const struct {
        QStringList arguments;
        std::string reason;
    } cases[] = {
        {QStringList{QStringLiteral("save"), colour, out} + large +
             QStringList{QStringLiteral("8"), QStringLiteral("90"), QStringLiteral("72")},
         "resize in mode 8 failed: it takes "},
        {QStringList{QStringLiteral("resize"), colour, out} + large + QStringList{QStringLiteral("8")},
         "resize in mode 8 failed: it takes "},
        {{QStringLiteral("resize"), strip, out, QStringLiteral("20000"), QStringLiteral("20000"), QStringLiteral("8"),
          QStringLiteral("1")},
         "resize in mode 8 failed: it cannot be made with any memory"},
        {QStringList{QStringLiteral("resize"), grey, out} + large + QStringList{QStringLiteral("4")},
         TakesText(4, greyBytes)},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VESPERA_THREADS"));  // the threads the estimate above counts
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setProcessEnvironment(environment);
        run.setChildProcessModifier([] {
            const rlim_t bytes = rlim_t{1} << 30;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        run.start(QStringLiteral(VESPERA_BENCH), c.arguments);
        ASSERT_TRUE(run.waitForFinished(60000));
        const std::string output = run.readAll().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_NE(run.exitCode(), 0) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output << "wanted: " << c.reason;
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A save onto a symbolic link writes the file the link names; the link stays.
TEST(SaveCommand, ASaveOntoALinkWritesTheFileItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(WriteFile(in, QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x40')));
    const QString real = dir.filePath(QStringLiteral("real.png"));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(WriteFile(real, "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.png"), link));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VESPERA_BENCH),
              {QStringLiteral("save"), in, link, QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("4"),
               QStringLiteral("90"), QStringLiteral("72")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(QImage(real).size(), QSize(4, 4));
}

}  // namespace
