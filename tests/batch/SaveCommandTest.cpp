// vespera-bench save, started as a program of its own: a damaged source ends
// it with a non-zero exit and no output file; a failed save says why; an
// output the memory cannot hold ends it (and resize) before it is made.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <string>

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

// Under a 3 GB address-space limit a 40000 x 30000 output in mode 8 (a
// target of 3.4 GB and the engine's planes beside it) is refused by the
// estimate, which names what it takes, before anything is allocated; nothing
// is written.
TEST(SaveCommand, AnOutputTheMemoryCannotHoldEndsSaveAndResizeBeforeItIsMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps its shadow memory beyond any address-space limit";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.jpg"));
    ASSERT_TRUE(QImage(640, 480, QImage::Format_RGB32).save(in, "JPEG"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    const QStringList size{QStringLiteral("40000"), QStringLiteral("30000"), QStringLiteral("8")};
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("save"), in, out} + size + QStringList{QStringLiteral("90"), QStringLiteral("72")},
          QStringList{QStringLiteral("resize"), in, out} + size}) {
        SCOPED_TRACE(arguments[0].toStdString());
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setChildProcessModifier([] {
            const rlim_t bytes = rlim_t{3} << 30;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        run.start(QStringLiteral(VESPERA_BENCH), arguments);
        ASSERT_TRUE(run.waitForFinished(60000));
        const std::string output = run.readAll().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_NE(run.exitCode(), 0) << output;
        EXPECT_NE(output.find("resize in mode 8 failed: it takes "), std::string::npos) << output;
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
