/*
 * Tests renaming a picture in place, together with a sound note of the same base name, and the
 * popup line editor that collects the new name. Each test gets an empty temporary folder.
 * ScriptedAnswers records the prompts shown, so tests can check that a refused or blocked rename
 * asks exactly one question and a good one asks none. The returned RenameResult (renamed flag,
 * newPath, oldPaths, newPaths) is compared with the folder's entries and file contents. The Editor
 * fixture opens a CPopupEdit offscreen, records every commit callback, and checks through a
 * guarded pointer that the editor's host goes away after closing.
 */
#include "browser/thumbs/InPlaceRename.h"
#include "browser/thumbs/PopupEdit.h"

#include "platform/prompt/Prompt.h"
#include "support/FileFixtures.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class Rename : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops the test here, so Path is never built on a folder that was not created.
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path();
    }
    // For example, Path("a.jpg") is the folder path followed by "/a.jpg".
    QString Path(const QString& name) const { return folder_ + u'/' + name; }

    QTemporaryDir dir_;
    QString folder_;
};

TEST_F(Rename, GoodNamesRenameThePictureKeepingItsExtension) {
    // The extension is appended to whatever is typed, so ".hidden" becomes ".hidden.jpg" and
    // "two.dots.here" becomes "two.dots.here.jpg".
    const QStringList names{QStringLiteral("b"),       QStringLiteral("Summer holiday 2023"), QStringLiteral("Ärger é"),
                            QStringLiteral(".hidden"), QStringLiteral("two.dots.here"),       QString(251, u'x')};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Made inside the loop so Questions() holds only the prompts of this one rename.
        ScriptedAnswers answers;
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
        const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), name);
        EXPECT_TRUE(result.renamed);
        EXPECT_EQ(result.newPath, Path(name + QStringLiteral(".jpg")));
        EXPECT_EQ(Entries(folder_), QStringList{name + QStringLiteral(".jpg")});
        EXPECT_EQ(result.oldPaths, QStringList{Path(QStringLiteral("a.jpg"))});
        EXPECT_TRUE(answers.Questions().empty());
        // Removing the result leaves the folder empty, so the next iteration's Entries check sees
        // only its own file.
        QFile::remove(result.newPath);
    }
}

TEST_F(Rename, EachRefusedNameGivesAMessageAndRenamesNothing) {
    // The length limit counts bytes, not characters: 252 x's plus ".jpg" is 256 bytes, and 128 é's
    // are 256 UTF-8 bytes before the extension.
    const QStringList refused{QStringLiteral("a/b"),
                              QString(),
                              QStringLiteral("."),
                              QStringLiteral(".."),
                              QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
                              QString(252, u'x'),
                              QString(128, QChar(0x00e9))};
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
    for (const QString& name : refused) {
        // The size is traced instead of the name, because some of these names are empty or hold a
        // NUL.
        SCOPED_TRACE(name.size());
        ScriptedAnswers answers;
        EXPECT_TRUE(RefusedNameReason(name, QStringLiteral(".jpg")));
        const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), name);
        EXPECT_FALSE(result.renamed);
        EXPECT_EQ(Entries(folder_), QStringList{QStringLiteral("a.jpg")});
        // ASSERT, so front() is never called on an empty list.
        ASSERT_EQ(answers.Questions().size(), 1u);
        EXPECT_EQ(answers.Questions().front().icon, platform::PromptIcon::Error);
    }
    // 251 + ".jpg" is 255 bytes: the longest name that fits.
    EXPECT_FALSE(RefusedNameReason(QString(251, u'x'), QStringLiteral(".jpg")));
}

// The message for a name too long to rename into, in a real message box:
// the name is shortened in the middle, so the box fits the screen and its
// text, closing quote included, ends inside the box (the label's last
// column of pixels is empty).
TEST_F(Rename, TheMessageForATooLongNameFitsItsBoxWithTheNameShortenedInTheMiddle) {
    // No prompt is installed, so the rename shows a real modal box; the previous prompt is kept to
    // restore afterwards.
    const std::shared_ptr<platform::Prompt> previous = platform::InstallPrompt(nullptr);
    // 308 characters, far past the 251 that fit with ".jpg".
    const QString name = QStringLiteral("Start") + QString(300, u'x') + QStringLiteral("End");
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
    QString text;
    QImage label;
    QRect box;
    QTimer poll;
    // The box is modal, so RenameWithSoundNote blocks in its own event loop; this timer's slot
    // runs inside that loop and is the only way to read and close the box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Once the label is captured, later ticks do nothing.
        if (shown == nullptr || !label.isNull())
            return;
        auto* message = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (message == nullptr)
            return;
        text = message->text();
        // RGB32 drops alpha, so the edge comparison below looks only at colour.
        label = message->grab().toImage().convertToFormat(QImage::Format_RGB32);
        box = shown->frameGeometry();
        // Accepting closes the box and lets the rename call return.
        shown->accept();
    });
    poll.start(10);
    EXPECT_FALSE(RenameWithSoundNote(Path(QStringLiteral("a.jpg")), name).renamed);
    // Restored before the ASSERTs below, so a failing ASSERT cannot return early and leave no
    // prompt installed.
    platform::InstallPrompt(previous);
    ASSERT_FALSE(label.isNull());
    EXPECT_TRUE(text.startsWith(QStringLiteral("The name \"Start"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("End\" is too long."))) << text.toStdString();
    // U+2026 is the ellipsis that marks where the middle was cut.
    EXPECT_TRUE(text.contains(QChar(0x2026)));
    EXPECT_LE(box.width(), QApplication::primaryScreen()->availableGeometry().width());
    // The top-right pixel is taken as the background; any differing pixel in the last column means
    // text touches the edge.
    const QRgb background = label.pixel(label.width() - 1, 0);
    for (int y = 0; y < label.height(); ++y)
        ASSERT_EQ(label.pixel(label.width() - 1, y), background) << "text cut at the edge, row " << y;
}

TEST_F(Rename, AnExistingFileIsNeverReplaced) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture a"));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("b.jpg")), "picture b"));
    const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), QStringLiteral("b"));
    EXPECT_FALSE(result.renamed);
    // Both files keep their own contents, so neither was overwritten.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("a.jpg"))), QByteArray("picture a"));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("b.jpg"))), QByteArray("picture b"));
    EXPECT_EQ(answers.Questions().size(), 1u);
}

TEST_F(Rename, TheSoundNoteFollowsThePicture) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
    // The note's extension differs in case from "wav", yet the note is still found, and it keeps
    // its own extension when renamed.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.WAV")), "note"));
    const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), QStringLiteral("b"));
    ASSERT_TRUE(result.renamed);
    EXPECT_EQ(Entries(folder_), (QStringList{"b.WAV", "b.jpg"}));
    // The record lists the picture first, then its note.
    EXPECT_EQ(result.oldPaths, (QStringList{Path("a.jpg"), Path("a.WAV")}));
    EXPECT_EQ(result.newPaths, (QStringList{Path("b.jpg"), Path("b.WAV")}));
    EXPECT_TRUE(answers.Questions().empty());
}

TEST_F(Rename, ANoteThatCannotFollowKeepsItsNameAndIsLeftOutOfTheRecord) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.wav")), "note a"));
    // b.wav already exists, so the note cannot take the new name; the picture is renamed anyway.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("b.wav")), "note of another"));
    const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), QStringLiteral("b"));
    ASSERT_TRUE(result.renamed);
    EXPECT_EQ(Entries(folder_), (QStringList{"a.wav", "b.jpg", "b.wav"}));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("b.wav"))), QByteArray("note of another"));
    // Only the picture is recorded, because the note did not move.
    EXPECT_EQ(result.newPaths, QStringList{Path("b.jpg")});
}

TEST_F(Rename, LetterCaseAloneIsARenameAndTheSameNameIsNone) {
    ScriptedAnswers answers;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.jpg")), "picture"));
    // Typing the current name renames nothing and asks nothing.
    EXPECT_FALSE(RenameWithSoundNote(Path(QStringLiteral("a.jpg")), QStringLiteral("a")).renamed);
    EXPECT_TRUE(answers.Questions().empty());
    const RenameResult result = RenameWithSoundNote(Path(QStringLiteral("a.jpg")), QStringLiteral("A"));
    EXPECT_TRUE(result.renamed);
    EXPECT_EQ(Entries(folder_), QStringList{QStringLiteral("A.jpg")});
}

// The editor, offscreen with real keys.
class Editor : public Rename {
protected:
    // commits_ is cleared first, so each opened editor's record starts empty; editing_ is handed
    // over so the test can see it go true while open and false after closing.
    CPopupEdit* Open(const QString& path) {
        commits_.clear();
        CPopupEdit* edit = CPopupEdit::Open(
            path, QRect(100, 100, 160, 20), nullptr,
            [this](const QString& oldPath, const QString& typed) {
                commits_.append({oldPath, typed});
            },
            &editing_);
        // A QPointer, so it turns null once the host is deleted; this is how the tests see the
        // editor close.
        host_ = edit->Host();
        return edit;
    }
    // Lets the closed box delete itself.
    void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QList<std::pair<QString, QString>> commits_;
    bool editing_ = false;
    QPointer<QWidget> host_;
};

TEST_F(Editor, StartsWithTheNameSelectedAndEnterCommitsOnce) {
    CPopupEdit* edit = Open(Path(QStringLiteral("Holiday.jpg")));
    // The extension is left out of the text and the whole base name is selected, so typing
    // replaces it.
    EXPECT_EQ(edit->text(), QStringLiteral("Holiday"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Holiday"));
    EXPECT_TRUE(editing_);
    EXPECT_EQ(host_->windowTitle(), QStringLiteral("Popup"));
    QTest::keyClicks(edit, QStringLiteral("Beach"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(commits_.size(), 1);
    EXPECT_EQ(commits_.front().first, Path(QStringLiteral("Holiday.jpg")));
    EXPECT_EQ(commits_.front().second, QStringLiteral("Beach"));
    Settle();
    EXPECT_TRUE(host_.isNull());
    EXPECT_FALSE(editing_);
    // Closing after Enter does not commit a second time.
    EXPECT_EQ(commits_.size(), 1);
}

TEST_F(Editor, EscClosesWithoutRenamingAndTheLaterFocusLossDoesNothing) {
    CPopupEdit* edit = Open(Path(QStringLiteral("a.jpg")));
    QTest::keyClicks(edit, QStringLiteral("zzz"));
    QTest::keyClick(edit, Qt::Key_Escape);
    // After Esc the editor is done, so the focus loss sent next is ignored instead of committing
    // "zzz".
    EXPECT_TRUE(edit->IsDone());
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    Settle();
    EXPECT_TRUE(commits_.isEmpty());
    EXPECT_TRUE(host_.isNull());
    EXPECT_FALSE(editing_);
}

TEST_F(Editor, LosingTheFocusCommitsTheTypedName) {
    CPopupEdit* edit = Open(Path(QStringLiteral("a.jpg")));
    QTest::keyClicks(edit, QStringLiteral("b"));
    // A mouse-driven focus loss counts as accepting the typed text.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &out);
    ASSERT_EQ(commits_.size(), 1);
    EXPECT_EQ(commits_.front().second, QStringLiteral("b"));
    Settle();
    EXPECT_TRUE(host_.isNull());
}

TEST_F(Editor, ItsOwnContextMenuDoesNotCommit) {
    CPopupEdit* edit = Open(Path(QStringLiteral("a.jpg")));
    // Popup focus reason stands for the editor's own context menu opening, which must leave the
    // edit open and uncommitted.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_TRUE(commits_.isEmpty());
    EXPECT_FALSE(edit->IsDone());
    // Cancel closes the editor this test left open, so Settle can delete it.
    edit->Cancel();
    Settle();
}

}  // namespace
