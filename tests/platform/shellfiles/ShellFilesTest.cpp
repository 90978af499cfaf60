/*
 * Exercises the shell-style file operations: copying and moving with collision-free names,
 * deleting into a private trash, renaming without replacing, and the checks on names. The fixture
 * gives each test a fresh temporary root with source and dest folders. ScriptedAnswers supplies
 * the answers given to it and records each question asked, so tests check both the entries left on
 * disk and what the user was asked. Some tests swap the file system calls through
 * ScopedFileSystemCalls to record or refuse renames. The last two run a QApplication and answer
 * the real message boxes with keys.
 */
#include "platform/shellfiles/ShellFiles.h"

#include "platform/files/LocalFileName.h"
#include "platform/shellfiles/Trash.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/HonourFileModes.h"
#include "support/PrivateHome.h"
#include "support/RecordingFileCalls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::FileOpKind;
using platform::PromptAnswer;

// Each test gets its own QTemporaryDir, so files from one test never reach another. SetUp's
// ASSERTs stop the test if the root, source or dest can't be made.
class ShellFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        source_ = root_.filePath(QStringLiteral("source"));
        dest_ = root_.filePath(QStringLiteral("dest"));
        ASSERT_TRUE(QDir().mkpath(source_));
        ASSERT_TRUE(QDir().mkpath(dest_));
    }
    // Source and Dest join with '/' without checking the name, so a name with slashes such as
    // "album/inner/p.jpg" reaches into subfolders.
    QString Source(const QString& name) const { return source_ + u'/' + name; }
    QString Dest(const QString& name) const { return dest_ + u'/' + name; }

    QTemporaryDir root_;
    QString source_;
    QString dest_;
};

// A taken name gets " (n)" before its extension, starting at 2 and skipping numbers already taken:
// with b.jpg and "b (2).jpg" present, b.jpg becomes "b (3).jpg". A name that starts with a dot has
// no extension here, so ".hidden" becomes ".hidden (2)". A folder takes a name just as a file
// does, and a free name comes back as it is.
TEST_F(ShellFiles, CollisionFreeNames) {
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("a.jpg")), "1"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("b.jpg")), "1"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("b (2).jpg")), "1"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral(".hidden")), "1"));
    ASSERT_TRUE(QDir().mkpath(Dest(QStringLiteral("folder"))));
    struct Case {
        const char* name;
        const char* free;
    };
    for (const Case& c : {Case{"new.jpg", "new.jpg"}, Case{"a.jpg", "a (2).jpg"}, Case{"b.jpg", "b (3).jpg"},
                          Case{".hidden", ".hidden (2)"}, Case{"folder", "folder (2)"}}) {
        EXPECT_EQ(platform::CollisionFreeName(dest_, QString::fromUtf8(c.name)), QString::fromUtf8(c.free)) << c.name;
    }
}

// With renaming on, the old file stays and the copy takes the next free name without any question.
// Exactly two entries in dest shows that no temporary file is left behind.
TEST_F(ShellFiles, CopyRenamesOnCollisionAndLeavesNoTemporaryFile) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("a.jpg")), "new"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("a.jpg")), "old"));
    const auto outcome = platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, dest_, true);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("a.jpg"))), "old");
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("a (2).jpg"))), "new");
    EXPECT_EQ(ReadFile(Source(QStringLiteral("a.jpg"))), "new");
    EXPECT_EQ(Entries(dest_), (QStringList{QStringLiteral("a (2).jpg"), QStringLiteral("a.jpg")}));
    EXPECT_TRUE(answers.Questions().empty());
}

// An item copied into the folder it is in collides with itself, and renaming gives it the " (2)"
// name instead of failing.
TEST_F(ShellFiles, CopyIntoItsOwnFolderMakesANumberedCopy) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("a.jpg")), "x"));
    EXPECT_TRUE(
        platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, source_, true).succeeded);
    EXPECT_EQ(ReadFile(Source(QStringLiteral("a (2).jpg"))), "x");
}

// With renaming off, a collision asks one question that mentions Replace. No aborts the whole
// operation and keeps the old content; Yes overwrites it. A single entry afterwards shows that
// neither answer leaves anything else behind.
TEST_F(ShellFiles, CopyWithoutRenamingAsksBeforeReplacing) {
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("a.jpg")), "new"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("a.jpg")), "old"));
    {
        ScriptedAnswers answers({PromptAnswer::No});
        const auto outcome =
            platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, dest_, false);
        EXPECT_TRUE(outcome.aborted);
        EXPECT_EQ(ReadFile(Dest(QStringLiteral("a.jpg"))), "old");
        ASSERT_EQ(answers.Questions().size(), 1u);
        EXPECT_TRUE(answers.Questions()[0].text.contains(QStringLiteral("Replace")));
    }
    {
        ScriptedAnswers answers({PromptAnswer::Yes});
        const auto outcome =
            platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, dest_, false);
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_FALSE(outcome.aborted);
        EXPECT_EQ(ReadFile(Dest(QStringLiteral("a.jpg"))), "new");
    }
    EXPECT_EQ(Entries(dest_), QStringList{QStringLiteral("a.jpg")});
}

// A folder is copied with everything inside it. A trailing slash names the same folder, so the
// second copy is still called "album (2)". A copy into the folder's own subfolder must fail, add
// nothing there and ask just one question.
TEST_F(ShellFiles, CopiesFoldersWholeButNeverIntoThemselves) {
    ScriptedAnswers answers;
    const QString album = Source(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(album + QStringLiteral("/inner")));
    ASSERT_TRUE(WriteFile(album + QStringLiteral("/inner/p.jpg"), "p"));
    EXPECT_TRUE(platform::CopyOrMoveItems(FileOpKind::Copy, {album}, dest_, true).succeeded);
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("album/inner/p.jpg"))), "p");
    EXPECT_TRUE(platform::CopyOrMoveItems(FileOpKind::Copy, {album + u'/'}, dest_, true).succeeded);
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("album (2)/inner/p.jpg"))), "p");
    EXPECT_EQ(Entries(dest_), (QStringList{QStringLiteral("album"), QStringLiteral("album (2)")}));

    const auto outcome = platform::CopyOrMoveItems(FileOpKind::Copy, {album}, album + QStringLiteral("/inner"), true);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(Entries(album + QStringLiteral("/inner")), QStringList{QStringLiteral("p.jpg")});
    EXPECT_EQ(answers.Questions().size(), 1u);  // the error message
}

TEST_F(ShellFiles, CopyKeepsTheModificationTime) {
    ScriptedAnswers answers;
    const QString file = Source(QStringLiteral("t.jpg"));
    ASSERT_TRUE(WriteFile(file, "t"));
    // An arbitrary time well in the past, so a copy stamped with the current time can't match it
    // by chance.
    const QDateTime past = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(platform::CopyOrMoveItems(FileOpKind::Copy, {file}, dest_, true).succeeded);
    EXPECT_EQ(QFileInfo(Dest(QStringLiteral("t.jpg"))).lastModified(), past);
}

// A copy that cannot be written whole (a full disk, a file-size limit) says
// why in the system's words and leaves nothing in the destination, for a file
// and for a file inside a folder.
TEST_F(ShellFiles, ACopyCutShortSaysWhyAndLeavesNothing) {
    // Files of 256 KiB against a 64 KiB FileSizeLimit make the copy's write fail partway. In the
    // album case small.jpg fits, yet dest must still end empty, without even the album folder.
    const QByteArray big(256 * 1024, 'x');
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("big.jpg")), big));
    ASSERT_TRUE(QDir().mkpath(Source(QStringLiteral("album/inner"))));
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("album/small.jpg")), "s"));
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("album/inner/big.jpg")), big));
    for (const char* name : {"big.jpg", "album"}) {
        SCOPED_TRACE(name);
        const QString item = Source(QString::fromUtf8(name));
        ScriptedAnswers answers;
        platform::FileOpOutcome outcome;
        {
            // The limit is scoped to the CopyOrMoveItems call alone, so writing the test's own
            // files and listing dest afterwards run without it.
            const FileSizeLimit limit(64 * 1024);
            outcome = platform::CopyOrMoveItems(FileOpKind::Copy, {item}, dest_, true);
        }
        EXPECT_FALSE(outcome.succeeded);
        ASSERT_EQ(answers.Questions().size(), 1u);
        // The reason is the system's message for the error, appended to the source path after a
        // colon.
        EXPECT_EQ(answers.Questions()[0].text, QStringLiteral("Can't copy \"%1\": File too large").arg(item));
        EXPECT_EQ(Entries(dest_), QStringList());
    }
}

// A file that fails on its own (here one that cannot be read) lets the user
// skip it, skip every later failure too (the last file's included), or stop;
// the last file has nothing left to skip to.
TEST_F(ShellFiles, AnErrorOfOneFileLetsTheUserSkipItOrStop) {
    // A file with mode 0 is unreadable only while permission modes are honoured. When
    // HonourFileModes can't make them apply, the test is skipped rather than giving false results.
    const HonourFileModes modes;
    if (!modes.Active())
        GTEST_SKIP() << "root without the capabilities to drop";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        ASSERT_TRUE(WriteFile(Source(QString::fromUtf8(name)), name));
    // b.jpg and d.jpg fail on their own, while a.jpg, c.jpg and e.jpg copy.
    for (const char* name : {"b.jpg", "d.jpg"})
        ASSERT_EQ(::chmod(QFile::encodeName(Source(QString::fromUtf8(name))).constData(), 0), 0);
    const QStringList all = {Source(QStringLiteral("a.jpg")), Source(QStringLiteral("b.jpg")),
                             Source(QStringLiteral("c.jpg")), Source(QStringLiteral("d.jpg")),
                             Source(QStringLiteral("e.jpg"))};
    // Here b.jpg fails as the last item, so its question offers only Ok.
    const QStringList lastFails = {Source(QStringLiteral("a.jpg")), Source(QStringLiteral("b.jpg"))};
    using Buttons = platform::PromptButtons;
    struct Case {
        const char* name;
        QStringList items;
        std::vector<PromptAnswer> answers;
        std::vector<Buttons> asked;
        QStringList copied;
        bool aborted;
    };
    const QStringList ace = {QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")};
    // "skip each" gets one question per failing file. After SkipAll, d.jpg fails without a
    // question, and so does a last file that fails. Cancel at b.jpg aborts before c.jpg is copied.
    // A last file that fails gets Ok, with no answer scripted.
    for (const Case& c : {
             Case{"skip each",
                  all,
                  {PromptAnswer::Skip, PromptAnswer::Skip},
                  {Buttons::SkipSkipAllCancel, Buttons::SkipSkipAllCancel},
                  ace,
                  false},
             Case{"skip all", all, {PromptAnswer::SkipAll}, {Buttons::SkipSkipAllCancel}, ace, false},
             Case{"skip all up to the last file",
                  {Source(QStringLiteral("a.jpg")), Source(QStringLiteral("b.jpg")), Source(QStringLiteral("d.jpg"))},
                  {PromptAnswer::SkipAll},
                  {Buttons::SkipSkipAllCancel},
                  {QStringLiteral("a.jpg")},
                  false},
             Case{"stop", all, {PromptAnswer::Cancel}, {Buttons::SkipSkipAllCancel}, {QStringLiteral("a.jpg")}, true},
             Case{"the last file", lastFails, {}, {Buttons::Ok}, {QStringLiteral("a.jpg")}, false},
         }) {
        SCOPED_TRACE(c.name);
        // Dest is emptied and made again for each case, so Entries lists only what that case
        // copied.
        ASSERT_TRUE(QDir(dest_).removeRecursively() && QDir().mkpath(dest_));
        ScriptedAnswers answers(c.answers);
        const platform::FileOpOutcome outcome = platform::CopyOrMoveItems(FileOpKind::Copy, c.items, dest_, true);
        // The outcome never counts as succeeded once a file failed, even when every failure was
        // skipped; aborted is set only by Cancel.
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.aborted, c.aborted);
        std::vector<Buttons> asked;
        for (const auto& question : answers.Questions())
            asked.push_back(question.buttons);
        EXPECT_EQ(asked, c.asked);
        ASSERT_FALSE(answers.Questions().empty());
        // b.jpg is the first item to fail in every list, so the first question always names it,
        // with the system's reason.
        EXPECT_EQ(answers.Questions()[0].text,
                  QStringLiteral("Can't copy \"%1\": Permission denied").arg(Source(QStringLiteral("b.jpg"))));
        EXPECT_EQ(Entries(dest_), c.copied);
    }
}

// A move within one file system is a rename. On a collision it takes the free name "m (2).jpg",
// keeps the other file and leaves nothing at the source.
TEST_F(ShellFiles, MoveWithinAFileSystemRenames) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("m.jpg")), "m"));
    ASSERT_TRUE(WriteFile(Dest(QStringLiteral("m.jpg")), "other"));
    EXPECT_TRUE(platform::CopyOrMoveItems(FileOpKind::Move, {Source(QStringLiteral("m.jpg"))}, dest_, true).succeeded);
    EXPECT_FALSE(QFileInfo::exists(Source(QStringLiteral("m.jpg"))));
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("m (2).jpg"))), "m");
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("m.jpg"))), "other");
}

TEST_F(ShellFiles, MoveAcrossFileSystemsCopiesThenDeletes) {
    // A second file system is needed, and /dev/shm is tried for it. The test is skipped when that
    // folder can't be made or shares st_dev with source.
    QTemporaryDir other(QStringLiteral("/dev/shm/vespera-test-XXXXXX"));
    struct stat a {};
    struct stat b {};
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(source_).constData(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system to move to";
    }
    ScriptedAnswers answers;
    const QString file = Source(QStringLiteral("x.jpg"));
    const QString album = Source(QStringLiteral("album"));
    ASSERT_TRUE(WriteFile(file, "cross"));
    ASSERT_TRUE(QDir().mkpath(album));
    ASSERT_TRUE(WriteFile(album + QStringLiteral("/y.jpg"), "y"));
    // A file and a folder move in one call. Afterwards the other file system holds exactly those
    // two entries and neither source remains.
    const auto outcome = platform::CopyOrMoveItems(FileOpKind::Move, {file, album}, other.path(), true);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(ReadFile(other.filePath(QStringLiteral("x.jpg"))), "cross");
    EXPECT_EQ(ReadFile(other.filePath(QStringLiteral("album/y.jpg"))), "y");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(album));
    EXPECT_EQ(Entries(other.path()), (QStringList{QStringLiteral("album"), QStringLiteral("x.jpg")}));
}

// A move across file systems removes its source only once the copy is on
// disk under its name: every copied file and folder synced, and the
// destination folder synced after the rename into it. The rename of the
// source fails as it does across file systems.
TEST_F(ShellFiles, AMoveAcrossFileSystemsSyncsTheCopyBeforeTheSourceGoes) {
    // RecordingFileCalls stands in for the file system calls here, with no second file system
    // needed. crossDeviceFrom makes the source's rename fail as it would across file systems, so
    // the move has to copy and then delete.
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("x.jpg")), "cross"));
    ASSERT_TRUE(QDir().mkpath(Source(QStringLiteral("album"))));
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("album/y.jpg")), "y"));
    const auto local = [](const QString& path) { return platform::LocalFilePath(path); };
    // Paths under dest. An empty name stands for dest itself, whose sync must follow the rename
    // that places the copy; every other entry's sync must come before it. For album that means
    // y.jpg, then album, then dest.
    const struct {
        const char* item;
        std::vector<const char*> synced;  // in the destination, the folder itself last
    } cases[] = {{"x.jpg", {"x.jpg", ""}}, {"album", {"album/y.jpg", "album", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = Source(QString::fromLatin1(c.item));
        RecordingFileCalls calls;
        // The same source path is both refused as a cross-device rename and watched, and each sync
        // checked below must carry watchedThere.
        calls.crossDeviceFrom = calls.watched = local(item);
        {
            ScriptedAnswers answers;
            // The seam and the answers last only for the move, so the checks afterwards read the
            // real disk. With renaming off, no question is expected.
            const platform::ScopedFileSystemCalls seam(calls);
            ASSERT_TRUE(platform::CopyOrMoveItems(FileOpKind::Move, {item}, dest_, false).succeeded);
        }
        EXPECT_FALSE(QFileInfo::exists(item));
        // The index of the recorded rename onto the item's own name in dest. The ASSERT requires
        // that such a rename exists.
        const int placed = calls.RenameTo(local(Dest(QString::fromLatin1(c.item))));
        ASSERT_GE(placed, 0);
        for (const char* name : c.synced) {
            SCOPED_TRACE(name);
            const std::string path = local(Dest(QString::fromLatin1(name)));
            // The destination folder after the rename, the copy before it.
            const int sync = *name ? calls.SyncOf(path) : calls.SyncOf(path, static_cast<std::size_t>(placed));
            ASSERT_GE(sync, 0);
            EXPECT_EQ(sync > placed, !*name);
            EXPECT_TRUE(calls.calls[static_cast<std::size_t>(sync)].watchedThere);
        }
    }
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("x.jpg"))), "cross");
    EXPECT_EQ(ReadFile(Dest(QStringLiteral("album/y.jpg"))), "y");
}

// A move into the folder the item is already in changes nothing, even with renaming on. This
// differs from a copy, which makes a numbered duplicate.
TEST_F(ShellFiles, MoveIntoTheSameFolderChangesNothing) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("s.jpg")), "s"));
    EXPECT_TRUE(
        platform::CopyOrMoveItems(FileOpKind::Move, {Source(QStringLiteral("s.jpg"))}, source_, true).succeeded);
    EXPECT_EQ(Entries(source_), QStringList{QStringLiteral("s.jpg")});
}

// A missing destination, two levels deep, is asked about first. No aborts and nothing is made; Yes
// creates the folders and copies into them.
TEST_F(ShellFiles, MissingDestinationIsCreatedOnlyWhenTheUserAgrees) {
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("a.jpg")), "a"));
    const QString missing = root_.filePath(QStringLiteral("new/folder"));
    {
        ScriptedAnswers answers({PromptAnswer::No});
        EXPECT_TRUE(
            platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, missing, true).aborted);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    ScriptedAnswers answers({PromptAnswer::Yes});
    EXPECT_TRUE(
        platform::CopyOrMoveItems(FileOpKind::Copy, {Source(QStringLiteral("a.jpg"))}, missing, true).succeeded);
    EXPECT_EQ(ReadFile(missing + QStringLiteral("/a.jpg")), "a");
}

// PrivateHome gives the test its own home and data home, so the trash is DataHome()/Trash. It has
// a files folder for items and an info folder with one .trashinfo per item. The one question
// mentions the trash; No aborts and keeps the file.
TEST(ShellFilesTrash, DeleteMovesToThePrivateTrash) {
    PrivateHome home;
    const QString file = home.Home() + QStringLiteral("/gone.jpg");
    ASSERT_TRUE(WriteFile(file, "g"));
    {
        ScriptedAnswers answers({PromptAnswer::No});
        EXPECT_TRUE(platform::DeleteItems({file}).aborted);
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    ScriptedAnswers answers({PromptAnswer::Yes});
    const auto outcome = platform::DeleteItems({file});
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(ReadFile(home.DataHome() + QStringLiteral("/Trash/files/gone.jpg")), "g");
    EXPECT_TRUE(QFileInfo::exists(home.DataHome() + QStringLiteral("/Trash/info/gone.jpg.trashinfo")));
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_TRUE(answers.Questions()[0].text.contains(QStringLiteral("trash")));
}

// A plain file where the Trash folder belongs leaves no usable trash. The first Yes therefore
// leads to a second question about deleting for good, and No there keeps the file. Two Yes answers
// delete it.
TEST(ShellFilesTrash, WithoutATrashAsksBeforeDeletingForGood) {
    PrivateHome home;
    ASSERT_TRUE(WriteFile(home.DataHome() + QStringLiteral("/Trash"), "a file where the trash should be"));
    const QString file = home.Home() + QStringLiteral("/kept.jpg");
    ASSERT_TRUE(WriteFile(file, "k"));
    {
        ScriptedAnswers answers({PromptAnswer::Yes, PromptAnswer::No});
        EXPECT_TRUE(platform::DeleteItems({file}).aborted);
        EXPECT_EQ(ReadFile(file), "k");
        ASSERT_EQ(answers.Questions().size(), 2u);
        EXPECT_TRUE(answers.Questions()[1].text.contains(QStringLiteral("for good")));
    }
    ScriptedAnswers answers({PromptAnswer::Yes, PromptAnswer::Yes});
    const auto outcome = platform::DeleteItems({file});
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// An item whose name is not UTF-8 goes to the trash under its very bytes, and
// its info file tells where it came from, byte for byte; a second item of the
// same name takes the next free name there.
TEST(ShellFilesTrash, ItemsGoToTheTrashUnderTheirBytesAndTakeAFreeName) {
    // second is the name the trash gives a second item of the same name while the first is still
    // there.
    struct Case {
        const char* what;
        QByteArray name;
        bool folder;
        QByteArray second;  // the trash's name for the second item of that name
    };
    for (const Case& c : {
             Case{"a file", "gone.jpg", false, "gone (2).jpg"},
             Case{"a file not named in UTF-8", "caf\xE9.jpg", false, "caf\xE9 (2).jpg"},
             Case{"a folder not named in UTF-8", "caf\xE9", true, "caf\xE9 (2)"},
         }) {
        SCOPED_TRACE(c.what);
        PrivateHome home;
        // realpath resolves the private home to its canonical path, so the Path= line can be
        // compared with exact bytes. unique_ptr frees realpath's result with std::free.
        const std::unique_ptr<char, decltype(&std::free)> folder(
            ::realpath(QFile::encodeName(home.Home()).constData(), nullptr), &std::free);
        ASSERT_NE(folder, nullptr);
        const QByteArray original = QByteArray(folder.get()) + '/' + c.name;
        const QByteArray trash = QFile::encodeName(home.DataHome()) + "/Trash";
        // A folder holds a file whose name is not UTF-8 either, so its contents must also keep
        // their bytes.
        const QByteArray inner = c.folder ? "/n\xE9.jpg" : "";
        // Two rounds: the first item goes in under its own name, and the second, with the first
        // still in the trash, takes the next free name.
        for (const QByteArray& inTrash : {c.name, c.second}) {
            const QByteArray content = "bytes of " + inTrash;
            if (c.folder) {
                // The folder is made again each round, since the previous round moved it away.
                ASSERT_EQ(::mkdir(original.constData(), 0755), 0);
            }
            ASSERT_TRUE(WriteFileByBytes(home.Home(), c.name + inner, content));
            ScriptedAnswers answers({PromptAnswer::Yes});
            const auto outcome = platform::DeleteItems({platform::FileNameFromLocal(original)});
            EXPECT_TRUE(outcome.succeeded);
            EXPECT_FALSE(outcome.aborted);
            EXPECT_EQ(answers.Questions().size(), 1u);  // nothing asked about deleting for good
            struct stat status {};
            // lstat must fail, so no entry of that name, of any kind, is left at the original
            // path.
            EXPECT_NE(::lstat(original.constData(), &status), 0);
            EXPECT_EQ(ReadFileByBytes(trash + "/files/" + inTrash + inner), content);
            // The info file splits into four parts because it ends with a newline. They are the
            // header, Path= with the original bytes percent-encoded, DeletionDate as
            // YYYY-MM-DDThh:mm:ss with no zone, and an empty last part.
            const QList<QByteArray> info = ReadFileByBytes(trash + "/info/" + inTrash + ".trashinfo").split('\n');
            ASSERT_EQ(info.size(), 4) << info.join('\n').toStdString();
            EXPECT_EQ(info[0], "[Trash Info]");
            EXPECT_TRUE(info[1].startsWith("Path="));
            EXPECT_EQ(QByteArray::fromPercentEncoding(info[1].mid(5)), original);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                            .match(QString::fromLatin1(info[2]))
                            .hasMatch())
                << info[2].toStdString();
            EXPECT_EQ(info[3], "");
        }
        // The trash is removed by bytes, because names that are not UTF-8 are in it.
        RemoveByBytes(trash);
    }
}

// A move the kernel refuses (here: the folder that holds the trash, into its
// own trash) says why, leaves the item where it was and no info file behind.
TEST(ShellFilesTrash, AFailedMoveToTheTrashSaysWhyAndLeavesNoInfoFile) {
    // The data home holds the trash, so moving it into its own trash is refused with EINVAL. The
    // second question gives that reason and offers deleting for good; No aborts. The item stays,
    // and the info folder must be empty.
    PrivateHome home;
    ASSERT_TRUE(WriteFile(home.DataHome() + QStringLiteral("/kept.jpg"), "k"));
    ScriptedAnswers answers({PromptAnswer::Yes, PromptAnswer::No});
    EXPECT_TRUE(platform::DeleteItems({home.DataHome()}).aborted);
    EXPECT_EQ(ReadFile(home.DataHome() + QStringLiteral("/kept.jpg")), "k");
    EXPECT_EQ(Entries(home.DataHome() + QStringLiteral("/Trash/info")), QStringList());
    ASSERT_EQ(answers.Questions().size(), 2u);
    EXPECT_EQ(answers.Questions()[1].text,
              QStringLiteral("\"%1\" can't be moved to the trash: Invalid argument. Delete it for good?")
                  .arg(home.DataHome()));
}

// A file system whose rename refuses RENAME_NOREPLACE (EINVAL); at its first
// refusal, when asked, another program takes the name meanwhile.
class NoReplaceUnsupported : public platform::FileSystemCalls {
public:
    // Renames that may replace go to the real calls; every no-replace rename returns EINVAL. When
    // takenMeanwhile is set, the first refusal also writes a file at the target, so whatever the
    // operation does next must find that name taken.
    int Rename(const char* from, const char* to, bool replace) override {
        if (replace)
            return platform::FileSystemCalls::Rename(from, to, replace);
        if (takenMeanwhile && ++refusals == 1)
            WriteFile(QFile::decodeName(to), "another program's");
        return EINVAL;
    }
    bool takenMeanwhile = false;
    int refusals = 0;
};

// On a file system whose rename refuses RENAME_NOREPLACE (EINVAL: NFS, some
// FUSE mounts) a file or a folder still goes to the trash, without a word
// about deleting it for good, and never onto an entry that took its name in
// the trash meanwhile.
TEST(ShellFilesTrash, ItemsGoToTheTrashWhereRenamesCannotRefuseToReplace) {
    // inTrash is the name the item must end up under in Trash/files.
    struct Case {
        const char* what;
        bool folder;
        bool takenMeanwhile;
        QString inTrash;
    };
    for (const Case& c : {
             Case{"a file", false, false, QStringLiteral("gone.jpg")},
             Case{"a folder", true, false, QStringLiteral("gone.jpg")},
             Case{"a name taken meanwhile", false, true, QStringLiteral("gone (2).jpg")},
         }) {
        SCOPED_TRACE(c.what);
        PrivateHome home;
        const QString item = home.Home() + QStringLiteral("/gone.jpg");
        const QString files = home.DataHome() + QStringLiteral("/Trash/files/");
        const QString inner = c.folder ? QStringLiteral("/inner.jpg") : QString();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(item));
        }
        ASSERT_TRUE(WriteFile(item + inner, "g"));
        NoReplaceUnsupported calls;
        calls.takenMeanwhile = c.takenMeanwhile;
        ScriptedAnswers answers({PromptAnswer::Yes});
        // The lambda limits the refusing calls to the DeleteItems call, so the checks after it use
        // the real file system.
        const auto outcome = [&] {
            platform::ScopedFileSystemCalls inUse(calls);
            return platform::DeleteItems({item});
        }();
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_FALSE(outcome.aborted);
        EXPECT_EQ(answers.Questions().size(), 1u);  // nothing asked about deleting for good
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(ReadFile(files + c.inTrash + inner), "g");
        // The entry that took the name meanwhile is kept as it was, not overwritten.
        if (c.takenMeanwhile) {
            EXPECT_EQ(ReadFile(files + QStringLiteral("gone.jpg")), "another program's");
        }
        // The info file carries the name actually used in the trash, gone (2).jpg in the taken
        // case.
        EXPECT_TRUE(QFileInfo::exists(home.DataHome() + QStringLiteral("/Trash/info/") + c.inTrash +
                                      QStringLiteral(".trashinfo")));
    }
}

// RenameNoReplace leaves both files alone when the target exists. A target whose last part is
// empty, ".", ".." or ends in a slash is an InvalidName. A free name renames, and a missing source
// gives Failed.
TEST_F(ShellFiles, RenameNeverReplaces) {
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("old.jpg")), "old"));
    ASSERT_TRUE(WriteFile(Source(QStringLiteral("taken.jpg")), "taken"));
    EXPECT_EQ(platform::RenameNoReplace(Source(QStringLiteral("old.jpg")), Source(QStringLiteral("taken.jpg"))),
              platform::RenameStatus::TargetExists);
    EXPECT_EQ(ReadFile(Source(QStringLiteral("old.jpg"))), "old");
    EXPECT_EQ(ReadFile(Source(QStringLiteral("taken.jpg"))), "taken");
    for (const char* bad : {"", ".", "..", "a/"}) {
        EXPECT_EQ(platform::RenameNoReplace(Source(QStringLiteral("old.jpg")), source_ + u'/' + QString::fromUtf8(bad)),
                  platform::RenameStatus::InvalidName)
            << bad;
    }
    EXPECT_EQ(platform::RenameNoReplace(Source(QStringLiteral("old.jpg")), Source(QStringLiteral("new.jpg"))),
              platform::RenameStatus::Renamed);
    EXPECT_EQ(ReadFile(Source(QStringLiteral("new.jpg"))), "old");
    EXPECT_EQ(platform::RenameNoReplace(Source(QStringLiteral("missing.jpg")), Source(QStringLiteral("x.jpg"))),
              platform::RenameStatus::Failed);
}

// Only one path component is tested. Backslashes, colons, spaces and leading dots are allowed, but
// not the names "." and ".." on their own. Empty names, slashes and a NUL character are refused.
TEST(ShellFilesNames, ValidNames) {
    for (const char* name : {"a", "a.jpg", ".hidden", "..x", "with space", "C:\\x"}) {
        EXPECT_TRUE(platform::IsValidFileName(QString::fromUtf8(name))) << name;
    }
    for (const char* name : {"", ".", "..", "a/b", "/"}) {
        EXPECT_FALSE(platform::IsValidFileName(QString::fromUtf8(name))) << name;
    }
    EXPECT_FALSE(platform::IsValidFileName(QString(QChar(0))));
}

}  // namespace

namespace {

// The message box of a failed copy, as the user meets it: no progress window
// of the copy is left to come up over it, and Return closes it.
TEST(ShellFilesMessages, ACopyErrorShowsWithoutItsProgressWindowAndTakesReturn) {
    // Message boxes need a QApplication, so this test makes its own.
    int argc = 1;
    char name[] = "shellfiles-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath(QStringLiteral("big.jpg"));
    const QString dest = root.filePath(QStringLiteral("dest"));
    ASSERT_TRUE(QDir().mkpath(dest));
    ASSERT_TRUE(WriteFile(source, QByteArray(256 * 1024, 'x')));

    QString shown;
    bool progressLeft = false;
    bool answered = false;
    QTimer poll;
    // Every 10 ms the poll looks for a visible modal box that has a native window, and answers it
    // only once. At that moment it records the box's text and whether any QProgressDialog is still
    // a top-level widget, even a hidden one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (answered || box == nullptr || !box->isVisible() || box->windowHandle() == nullptr)
            return;
        shown = box->text();
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressLeft = progressLeft || qobject_cast<QProgressDialog*>(widget) != nullptr;
        answered = true;
        // As the window system delivers it: a modal window above the box would swallow it.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    poll.start(10);
    // Should the key not reach the box, the test fails instead of hanging.
    QTimer::singleShot(30000, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Cancel);
    });
    platform::FileOpOutcome outcome;
    {
        // The same 256 KiB file against the 64 KiB limit as above, so the copy fails while it
        // writes.
        const FileSizeLimit limit(64 * 1024);
        outcome = platform::CopyOrMoveItems(FileOpKind::Copy, {source}, dest, true);
    }
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown, QStringLiteral("Can't copy \"%1\": File too large").arg(source));
    EXPECT_FALSE(progressLeft);
    EXPECT_EQ(Entries(dest), QStringList());
}

// The real message boxes of a copy of several files, answered with one key
// each: on a destination that refuses every later file one box comes and
// Return ends the copy; a file that fails on its own gets Skip, Skip All and
// Cancel, Return skipping it and Escape stopping the copy.
TEST(ShellFilesMessages, OneKeyPerBoxSkipsAFileOrEndsTheCopy) {
    int argc = 1;
    char name[] = "shellfiles-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // A file with mode 0 is unreadable only while permission modes are honoured; otherwise the
    // test is skipped.
    const HonourFileModes modes;
    if (!modes.Active())
        GTEST_SKIP() << "root without the capabilities to drop";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath(QStringLiteral("source"));
    ASSERT_TRUE(QDir().mkpath(source));
    QStringList items;
    for (const char* file : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
        items.append(source + u'/' + QString::fromUtf8(file));
        ASSERT_TRUE(WriteFile(items.back(), file));
    }
    struct Case {
        const char* name;
        bool full;  // the files after a.jpg are too big for the file-size limit; else b.jpg and d.jpg cannot be read
        Qt::Key key;
        int boxes;
        QStringList copied;
    };
    for (const Case& c : {Case{"full", true, Qt::Key_Return, 1, {QStringLiteral("a.jpg")}},
                          Case{"unreadable, Return",
                               false,
                               Qt::Key_Return,
                               2,
                               {QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}},
                          Case{"unreadable, Escape", false, Qt::Key_Escape, 1, {QStringLiteral("a.jpg")}}}) {
        SCOPED_TRACE(c.name);
        // Each case copies into a folder of its own, named after the case.
        const QString dest = root.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(QDir().mkpath(dest));
        // b.jpg and d.jpg are made writable first, because an earlier case may have left them at
        // mode 0 and WriteFile would then fail.
        for (const int i : {1, 3})
            ASSERT_EQ(::chmod(QFile::encodeName(items[i]).constData(), 0644), 0);
        for (qsizetype i = 1; i < items.size(); ++i)
            ASSERT_TRUE(WriteFile(items[i], c.full ? QByteArray(256 * 1024, 'x') : QByteArray("small")));
        for (const int i : {1, 3})
            ASSERT_EQ(::chmod(QFile::encodeName(items[i]).constData(), c.full ? 0644 : 0), 0);

        // QPointer becomes null when the answered box is destroyed, so a later box at the same
        // address is not taken for one already answered.
        int boxes = 0;
        QString firstText;
        QStringList buttons;
        QPointer<QMessageBox> answered;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box == answered || !box->isVisible() || box->windowHandle() == nullptr)
                return;
            answered = box;
            // The first box's text is kept. Buttons are gathered again for each box, so the list
            // is the last box's, with the & of shortcuts removed.
            if (++boxes == 1)
                firstText = box->text();
            buttons.clear();
            for (QAbstractButton* button : box->buttons())
                buttons.append(button->text().remove(u'&'));
            QTest::keyClick(box->windowHandle(), c.key);
        });
        poll.start(10);
        // Should a key not reach its box, the test fails instead of hanging.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Cancel);
        });
        // A timer per case, started after the poll, so each case has its own 30 seconds.
        stuck.start(30000);
        platform::FileOpOutcome outcome;
        {
            const FileSizeLimit limit(64 * 1024);
            outcome = platform::CopyOrMoveItems(FileOpKind::Copy, items, dest, true);
        }
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(boxes, c.boxes);
        const QString why = c.full ? QStringLiteral("File too large") : QStringLiteral("Permission denied");
        EXPECT_EQ(firstText, QStringLiteral("Can't copy \"%1\": %2").arg(items[1], why));
        // Sorting makes the check independent of the order the box lays out its buttons.
        buttons.sort();
        EXPECT_EQ(buttons,
                  c.full ? QStringList({QStringLiteral("OK")})
                         : QStringList({QStringLiteral("Cancel"), QStringLiteral("Skip"), QStringLiteral("Skip All")}));
        // "full": Return on the single OK box ends the copy after a.jpg. "unreadable, Return":
        // Return skips each of the two unreadable files, leaving a, c and e. "unreadable, Escape":
        // Escape stops at the first box, leaving only a.jpg.
        EXPECT_EQ(Entries(dest), c.copied);
        // What was copied is whole.
        EXPECT_EQ(ReadFile(dest + QStringLiteral("/a.jpg")), QByteArray("a.jpg"));
    }
}

}  // namespace
