// Files written whole or not at all, under names whose bytes need not be
// UTF-8.
#include "platform/files/LocalSaveFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/FolderEntries.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "support/HonourFileModes.h"
#include "support/RecordingFileCalls.h"

namespace {

using platform::LocalSaveFile;

class LocalSaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_EQ(::mkdir(folder_.constData(), 0700), 0);
    }
    void TearDown() override {
        for (const QString& name : platform::NonFolderEntryNames(platform::FileNameFromLocal(folder_)))
            ::unlink((folder_ + '/' + platform::LocalFileName(name)).constData());
        ::rmdir(folder_.constData());
    }
    QStringList Names() const {
        QStringList names = platform::NonFolderEntryNames(platform::FileNameFromLocal(folder_));
        names.sort();
        return names;
    }
    // Saves `bytes` onto `path`; the reason when it failed.
    static std::string Save(const std::string& path, const std::string& bytes) {
        LocalSaveFile file(path);
        if (!file.Open() || !file.Write(bytes.data(), bytes.size()) || !file.Commit())
            return file.ErrorString().toStdString();
        return "saved";
    }
    std::string Bytes(const std::string& path) const {
        const auto bytes = platform::ReadRegularFile(path, 1 << 20);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    }

    QTemporaryDir root_;
    const QByteArray folder_ = QFile::encodeName(root_.path()) + "/caf\xE9";
    const std::string path_ = (folder_ + "/n\xE9.jpg").toStdString();
};

TEST_F(LocalSaveFileTest, TheFileTakesItsNameOnlyWhenCommitted) {
    LocalSaveFile file(path_);
    ASSERT_TRUE(file.Open()) << file.ErrorString().toStdString();
    ASSERT_TRUE(file.Write("new", 3));
    // Not under its name while it is written (at most a hidden temporary).
    EXPECT_FALSE(Names().contains(platform::FileNameFromLocal("n\xE9.jpg")));
    ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
    EXPECT_EQ(Bytes(path_), "new");
    EXPECT_EQ(Names(), QStringList{platform::FileNameFromLocal("n\xE9.jpg")});
}

TEST_F(LocalSaveFileTest, AReplacedFileKeepsItsPermissionsAndAnAbandonedOneIsLeftAsItWas) {
    {
        LocalSaveFile file(path_);
        ASSERT_TRUE(file.Open() && file.Write("old", 3) && file.Commit());
    }
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    {
        LocalSaveFile file(path_);
        ASSERT_TRUE(file.Open() && file.Write("abandoned", 9));
        file.Cancel();
    }
    {
        LocalSaveFile file(path_);
        ASSERT_TRUE(file.Open() && file.Write("dropped", 7));
    }  // dropped without a commit
    EXPECT_EQ(Bytes(path_), "old");
    LocalSaveFile file(path_);
    ASSERT_TRUE(file.Open() && file.Write("new", 3) && file.Commit());
    EXPECT_EQ(Bytes(path_), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names().size(), 1);
}

TEST_F(LocalSaveFileTest, AMissingFolderSaysWhy) {
    LocalSaveFile file((folder_ + "/gone/n.jpg").toStdString());
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.ErrorString(), QStringLiteral("No such file or directory"));
}

// A save onto a symbolic link writes the file the link names, through a
// temporary in that file's folder, and the link stays as it was.
TEST_F(LocalSaveFileTest, ASaveOntoALinkWritesTheFileItNamesAndKeepsTheLink) {
    const std::string folder = folder_.toStdString();
    const std::string other = folder + "/other";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    const struct {
        const char* name;
        std::string link, pointsAt, written;  // the link, its text, the file it names in the end
    } cases[] = {
        {"beside", folder + "/link.jpg", "real.jpg", folder + "/real.jpg"},
        {"elsewhere", folder + "/far.jpg", other + "/far-real.jpg", other + "/far-real.jpg"},
        {"chain", folder + "/chain.jpg", "link.jpg", folder + "/real.jpg"},
        {"dangling", folder + "/new.jpg", "other/not-yet.jpg", other + "/not-yet.jpg"},
    };
    ASSERT_EQ(Save(folder + "/real.jpg", "old"), "saved");
    ASSERT_EQ(Save(other + "/far-real.jpg", "old"), "saved");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(c.pointsAt.c_str(), c.link.c_str()), 0);
        EXPECT_EQ(Save(c.link, c.name), "saved");
        EXPECT_EQ(Bytes(c.written), c.name);
        struct stat status {};
        ASSERT_EQ(::lstat(c.link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    // Nothing was left beside the links or the files.
    EXPECT_EQ(platform::NonFolderEntryNames(platform::FileNameFromLocal(QByteArray::fromStdString(other))).size(), 2);
    EXPECT_EQ(Names().size(), 5);
    for (const QString& name :
         platform::NonFolderEntryNames(platform::FileNameFromLocal(QByteArray::fromStdString(other))))
        ::unlink((other + '/' + platform::LocalFilePath(name)).c_str());
    ::rmdir(other.c_str());
}

// A file this user may not write is not replaced, even in a folder where
// the rename that would replace it is allowed; the system says why.
TEST_F(LocalSaveFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
    ASSERT_EQ(Save(path_, "old"), "saved");
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    {
        const HonourFileModes modes;
        if (!modes.Active())
            GTEST_SKIP() << "file modes cannot be made to hold for this user";
        EXPECT_EQ(Save(path_, "new"), "Permission denied");
    }
    EXPECT_EQ(Bytes(path_), "old");
    EXPECT_EQ(Names().size(), 1);
}

// Names up to the longest a file system takes are saved: the temporary's
// name does not grow with the destination's.
TEST_F(LocalSaveFileTest, ANameOfTwoHundredAndFiftyBytesIsSavedAndReplaced) {
    const std::string name = std::string(246, 'n') + ".jpg";
    ASSERT_EQ(name.size(), 250u);
    const std::string path = folder_.toStdString() + '/' + name;
    EXPECT_EQ(Save(path, "first"), "saved");
    EXPECT_EQ(Save(path, "second"), "saved");
    EXPECT_EQ(Bytes(path), "second");
    EXPECT_EQ(Names().size(), 1);
}

// The file is on disk before it takes the name, and the folder is synced
// after the rename, so that a crash can neither undo the save nor leave the
// name on a file whose bytes were lost.
TEST_F(LocalSaveFileTest, TheFileIsSyncedThenRenamedThenItsFolderIsSynced) {
    RecordingFileCalls calls;
    {
        const platform::ScopedFileSystemCalls seam(calls);
        ASSERT_EQ(Save(path_, "new"), "saved");
    }
    const int fileSync = calls.SyncOf(path_);
    const int rename = calls.RenameTo(path_);
    ASSERT_GE(fileSync, 0);
    ASSERT_GT(rename, fileSync);
    EXPECT_GT(calls.SyncOf(folder_.toStdString(), static_cast<std::size_t>(rename)), rename);
}

// A kernel before 6.10 refuses a link by descriptor to a process without
// CAP_DAC_READ_SEARCH.
class NoLinkByDescriptor : public platform::FileSystemCalls {
public:
    int LinkByDescriptor(int, const char*) override { return ENOENT; }
};

// Without /proc (a container, a sandbox) the save still succeeds: the file
// is linked by its descriptor, or, where the kernel refuses that, written
// under a named temporary. The save runs in a child with a mount namespace
// of its own from which /proc is taken, once as the kernel allows and once
// as an older kernel would.
TEST_F(LocalSaveFileTest, ASaveSucceedsWithoutProc) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool root = ::geteuid() == 0;
        if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || ::umount2("/proc", MNT_DETACH) != 0)
            std::_Exit(77);
        if (::access("/proc/self/fd", F_OK) == 0)
            std::_Exit(78);
        const bool byDescriptor = Save(path_, "first") == "saved" && ::chmod(path_.c_str(), 0640) == 0;
        NoLinkByDescriptor older;
        const platform::ScopedFileSystemCalls seam(older);
        const bool byCopy = Save(path_, "second") == "saved";
        struct stat status {};
        const bool kept = ::stat(path_.c_str(), &status) == 0 && (status.st_mode & 07777) == 0640;
        std::_Exit(byDescriptor && byCopy && kept && Bytes(path_) == "second" && Names().size() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 78)
        GTEST_SKIP() << "no mount namespace without /proc can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
