// The file dialogs of File > Open and Resize and Save, offscreen, as Qt's
// own dialog: the folder they start in, across starts of the program, and
// the detail view's columns, wide enough for what they show.
#include "app/frame/DesktopFileDialog.h"
#include "core/document/QVVesperaDoc.h"
#include "platform/paths/Paths.h"
#include "platform/profile/ProfileStore.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

QString Clean(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

// Runs `step` on the file dialog once it is the modal window (from a timer,
// inside the dialog's own loop); `step` ends the dialog.
void WhenTheDialogShows(std::function<void(QFileDialog&)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(*dialog);
    });
    timer->start();
}

// Runs `command`, which shows a file dialog, notes the folder the dialog
// shows first and chooses `file` in it, or cancels when `file` is empty.
QString StartFolderOfADialog(const std::function<void()>& command, const QString& file) {
    QString shown;
    WhenTheDialogShows([&](QFileDialog& dialog) {
        shown = Clean(dialog.directory().absolutePath());
        if (file.isEmpty()) {
            dialog.reject();
            return;
        }
        // The file's folder and its name typed in the name field, then the
        // dialog's button.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            ADD_FAILURE() << "no name field";
            dialog.reject();
            return;
        }
        dialog.setDirectory(QFileInfo(file).absolutePath());
        name->setText(QFileInfo(file).fileName());
        QMetaObject::invokeMethod(&dialog, "accept");
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog took nothing";
            dialog.reject();
        }
    });
    command();
    return shown;
}

QString WritePicture(const QString& path, QSize size = QSize(16, 16)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    // Noise, so that the file is as large as a photograph's PNG.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

class FileDialogTest : public ::testing::Test {
protected:
    PrivateHome home_;
};

// The dialogs start in the folder of the last file opened or saved through
// them, across starts; a choice that could not be opened or saved leaves the
// folder as it was, and the system's areas (/proc, /sys, /dev) are never
// taken, neither from a save nor from the settings.
TEST_F(FileDialogTest, TheDialogsStartInTheFolderOfTheLastOpenOrSaveAcrossStarts) {
    const QString shots = home_.Path() + QStringLiteral("/shots");
    const QString picture = WritePicture(shots + QStringLiteral("/a.png"));
    const QString out = home_.Path() + QStringLiteral("/out");
    const QString junk = home_.Path() + QStringLiteral("/junk");
    const QString refused = home_.Path() + QStringLiteral("/refused");
    for (const QString& folder : {out, junk, refused})
        QDir().mkpath(folder);
    ASSERT_TRUE(WriteFile(junk + QStringLiteral("/broken.png"), "not a picture"));
    // A folder of the system's areas that a user may write in.
    QTemporaryDir shared(QStringLiteral("/dev/shm/vespera-test-XXXXXX"));
    const QString pictures = Clean(platform::PicturesFolder());
    ASSERT_NE(pictures, Clean(QDir::currentPath()));
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        ScriptedAnswers answers;
        bool done = false;
        const auto open = [&] { done = app->OpenImage(QString()); };
        const auto save = [&] { done = app->GetDocument()->ResizeAndSave(nullptr); };
        // Nothing chosen yet: the pictures folder, not the working directory.
        EXPECT_EQ(StartFolderOfADialog(open, picture), pictures);
        EXPECT_TRUE(done);
        EXPECT_EQ(StartFolderOfADialog(save, out + QStringLiteral("/b.png")), Clean(shots));
        EXPECT_TRUE(done);
        // A save that fails, a save into a system area and a file that does
        // not open keep the folder.
        EXPECT_EQ(StartFolderOfADialog(save, refused + QStringLiteral("/c.txt")), Clean(out));
        EXPECT_FALSE(done);
        if (shared.isValid()) {
            EXPECT_EQ(StartFolderOfADialog(save, shared.filePath(QStringLiteral("d.png"))), Clean(out));
            EXPECT_TRUE(done);
        }
        EXPECT_EQ(StartFolderOfADialog(open, junk + QStringLiteral("/broken.png")), Clean(out));
        EXPECT_FALSE(done);
        // A cancelled dialog leaves the folder of the last file used.
        EXPECT_EQ(StartFolderOfADialog(open, QString()), Clean(out));
        EXPECT_EQ(answers.Questions().size(), 2u);  // why the open and the save failed
        app->ExitInstance();
    }
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        EXPECT_EQ(StartFolderOfADialog([&] { app->OpenImage(QString()); }, QString()), Clean(out));
        app->ExitInstance();
    }
    // A folder that is gone, or one of the system's areas stored, gives the
    // pictures folder again.
    QStringList stored = {QStringLiteral("/proc"), QStringLiteral("/sys/kernel")};
    if (shared.isValid())
        stored << shared.path();
    ASSERT_TRUE(QDir(out).removeRecursively());
    for (const QString& folder : QStringList{out} + stored) {
        SCOPED_TRACE(folder.toStdString());
        if (folder != out) {
            platform::ProfileStore profile(ProfilePath(home_));
            profile.WriteString(QStringLiteral("FILEDIALOG"), QStringLiteral("FOLDER"), folder);
            ASSERT_TRUE(profile.Sync());
        }
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        EXPECT_EQ(StartFolderOfADialog([&] { app->OpenImage(QString()); }, QString()), pictures);
        app->ExitInstance();
    }
}

TEST_F(FileDialogTest, TheDetailColumnsAreWideEnoughForWhatTheyShow) {
    EnsureApplication();
    const QString folder = home_.Path() + QStringLiteral("/shots");
    WritePicture(folder + QStringLiteral("/photograph.png"), QSize(380, 380));
    bool checked = false;
    WhenTheDialogShows([&](QFileDialog& dialog) {
        // Whatever the checks find, the dialog ends.
        const std::unique_ptr<QObject, std::function<void(QObject*)>> end(&dialog, [&](QObject*) { dialog.reject(); });
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        ASSERT_TRUE(details->isVisible());
        auto* model = qobject_cast<QFileSystemModel*>(details->model());
        ASSERT_NE(model, nullptr);
        // The model reads the folder's entries and their details on a thread.
        const QModelIndex photograph = model->index(folder + QStringLiteral("/photograph.png"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return details->rootIndex() == photograph.parent() &&
                   !photograph.siblingAtColumn(3).data().toString().isEmpty();
        }));
        QApplication::processEvents();
        QHeaderView* header = details->header();
        for (int column = 1; column < header->count(); ++column) {
            const QString text = photograph.siblingAtColumn(column).data().toString();
            SCOPED_TRACE(text.toStdString());
            EXPECT_GE(header->sectionSize(column), details->fontMetrics().horizontalAdvance(text)) << column;
            EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
                << column;
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
        }
        checked = true;
    });
    int index = 1;
    EXPECT_FALSE(RunDesktopFileDialog(true, folder, QStringLiteral("PNG Files (*.png)"), &index));
    EXPECT_TRUE(checked);
}

}  // namespace
