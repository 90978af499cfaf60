// Batch Settings offscreen: every control, the default folder, the folder
// made level by level, the read-only folder, the quality field and its spin.

#include "batch/BatchDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include "batch/FolderLevels.h"
#include "core/settings/AppSettings.h"
#include "tests/batch/BatchFixtures.h"
#include "tests/batch/WidgetTestMain.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/PrivateHome.h"

namespace {

using platform::PromptAnswer;

// ASSERT_* cannot be used in a function that returns a value. So a missing name is reported
// through EXPECT_NE, and nullptr goes back to the caller.
template <typename T>
T* Control(QWidget& dialog, const char* name) {
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// findChild returns the first QDialogButtonBox among the dialog's children.
QPushButton* OkButton(QWidget& dialog) { return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

QPushButton* CancelButton(QWidget& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
}

// A click on the button's indicator, where a click always lands on it.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// Select all followed by Delete empties the field whatever it held, so the typed text replaces the
// old text instead of being added to it. Empty text leaves the field empty.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The spin box needs focus so the key clicks reach its editor. Typing goes through the editor, not
// setValue, so a value outside the range can be entered for OK to check.
void TypeQuality(QSpinBox* spin, const QString& text) {
    spin->setFocus();
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, text);
}

class BatchDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The name is joined to the temporary folder with '/' and is otherwise kept as given, trailing
    // separator included. For example, Folder("stored/") gives "<temp>/stored/".
    QString Folder(const QString& name) const { return dir_.path() + u'/' + name; }

    PrivateHome home_;
    QTemporaryDir dir_;
};

TEST_F(BatchDlgTest, ShowsAndReturnsEveryOption) {
    AppSettings settings;
    // Overwrite method 2 shows as the IDC_UNIQUE choice, and format 3 as combo index 3. Both
    // folders are created so that OK asks no question.
    settings.m_nOverwriteMethod = 2;
    settings.m_nOutFormat = 3;
    settings.m_strOutFolder = Folder("stored/");
    settings.m_bNewName = 1;
    settings.m_nBatchJpegQuality = 85;
    settings.m_bSameFolder = 0;
    QDir().mkpath(Folder("stored"));
    QDir().mkpath(Folder("picked"));

    CBatchDlg dialog;
    dialog.LoadFrom(settings);
    dialog.SetFolderChooser([&](QWidget*) { return Folder("picked"); });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Batch Settings");
    EXPECT_EQ(Control<QLineEdit>(dialog, "IDC_OUTFOLDER")->text(), Folder("stored/"));  // a stored folder stays
    EXPECT_TRUE(Control<QCheckBox>(dialog, "IDC_NEWNAME")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, "IDC_SAMEFOLDER")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, "IDC_UNIQUE")->isChecked());
    EXPECT_EQ(Control<QComboBox>(dialog, "IDC_OUTFORMAT")->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(dialog, "IDC_OUTFORMAT")->itemText(0), "Don't change");
    EXPECT_EQ(Control<QComboBox>(dialog, "IDC_OUTFORMAT")->itemText(4), "PNG files (*.png)");
    EXPECT_EQ(Control<QSpinBox>(dialog, "IDC_QUALITY")->value(), 85);

    // The user changes every control.
    QTest::mouseClick(Control<QPushButton>(dialog, "IDC_BROWSE"), Qt::LeftButton);
    // Browse takes the chooser's "picked" and adds a separator, giving "picked/".
    EXPECT_EQ(Control<QLineEdit>(dialog, "IDC_OUTFOLDER")->text(), Folder("picked/"));
    Click(Control<QCheckBox>(dialog, "IDC_NEWNAME"));
    // The IDC_SKIP choice is stored back as overwrite method 0.
    Click(Control<QRadioButton>(dialog, "IDC_SKIP"));
    auto* combo = Control<QComboBox>(dialog, "IDC_OUTFORMAT");
    combo->setFocus();
    // Up moves the format combo from index 3 to 2, and StoreTo writes 2.
    QTest::keyClick(combo, Qt::Key_Up);
    TypeQuality(Control<QSpinBox>(dialog, "IDC_QUALITY"), "42");
    // ScriptedAnswers records every question the dialog asks. An empty list means OK checked the
    // existing folder without prompting.
    ScriptedAnswers answers;
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    EXPECT_TRUE(answers.Questions().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    AppSettings back;
    dialog.StoreTo(back);
    EXPECT_EQ(back.m_nOverwriteMethod, 0);
    EXPECT_EQ(back.m_nOutFormat, 2);
    EXPECT_EQ(back.m_strOutFolder, Folder("picked/"));
    EXPECT_EQ(back.m_bNewName, 0);
    EXPECT_EQ(back.m_nBatchJpegQuality, 42);
    EXPECT_EQ(back.m_bSameFolder, 0);
}

TEST_F(BatchDlgTest, ProposesResizedImagesInPicturesWhenNoFolderIsStored) {
    CBatchDlg dialog;
    // The quality is set within 1 to 100, as in the later tests, so that OK's range check raises
    // no message.
    dialog.m_nQuality = 90;
    dialog.show();
    const QString folder = Control<QLineEdit>(dialog, "IDC_OUTFOLDER")->text();
    // Only the start, the home given by PrivateHome, and the final "/Resized_Images/" are checked;
    // the levels between them are not.
    EXPECT_TRUE(folder.startsWith(home_.Path())) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/Resized_Images/")) << folder.toStdString();
}

TEST_F(BatchDlgTest, SaveInInitialFolderDisablesTheFolderAndSkipsItsTest) {
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    dialog.m_strOutFolder = Folder("never/made/");
    dialog.show();
    auto* same = Control<QCheckBox>(dialog, "IDC_SAMEFOLDER");
    // Checking the box disables the folder field, Browse and new-name controls, and a second click
    // enables them again. After the third click the box stays checked while the rest of the test
    // runs.
    Click(same);
    EXPECT_FALSE(Control<QLineEdit>(dialog, "IDC_OUTFOLDER")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, "IDC_BROWSE")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dialog, "IDC_NEWNAME")->isEnabled());
    Click(same);
    EXPECT_TRUE(Control<QLineEdit>(dialog, "IDC_OUTFOLDER")->isEnabled());
    Click(same);
    TypeInto(Control<QLineEdit>(dialog, "IDC_OUTFOLDER"), "");

    ScriptedAnswers answers;
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    EXPECT_TRUE(answers.Questions().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_bSameFolder, 1);
    // With the box checked, OK does not test the stored folder, so no question is asked and
    // never/made is not created.
    EXPECT_FALSE(QDir(Folder("never")).exists());
}

TEST_F(BatchDlgTest, AMissingFolderIsMadeLevelByLevelWhenTheUserAgrees) {
    QDir().mkpath(Folder("a"));
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    dialog.show();
    // Only "a" exists, so OK has to make both b and c.
    TypeInto(Control<QLineEdit>(dialog, "IDC_OUTFOLDER"), Folder("a/b/c"));
    // ScriptedAnswers gives these answers, in order, to the questions the dialog asks.
    ScriptedAnswers answers({PromptAnswer::Yes});
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(answers.Questions()[0].text, "Folder\n" + Folder("a/b/c") + "\ndoes not exist.\nCreate this folder?");
    EXPECT_EQ(answers.Questions()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_TRUE(QDir(Folder("a/b/c")).exists());
    // The folder is stored with a trailing separator, though it was typed without one.
    EXPECT_EQ(dialog.m_strOutFolder, Folder("a/b/c/"));  // stored with its separator
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(BatchDlgTest, DecliningCreationEndsWithOkAndMakesNothing) {
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    dialog.m_strOutFolder = Folder("x/y/");
    dialog.show();
    ScriptedAnswers answers({PromptAnswer::No});
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    // Declining still accepts the dialog; only the creation of the folder is skipped.
    EXPECT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(QDir(Folder("x")).exists());
}

TEST_F(BatchDlgTest, AFolderThatCannotBeMadeKeepsTheDialogOpen) {
    // Creating "sub" under a plain file fails even after Yes. The failure is reported as a second
    // question, and the dialog is left open with result 0.
    ASSERT_TRUE(WriteFile(Folder("file"), "x"));  // a file where a level should be
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    dialog.m_strOutFolder = Folder("file/sub");
    dialog.show();
    ScriptedAnswers answers({PromptAnswer::Yes});
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    ASSERT_EQ(answers.Questions().size(), 2u);
    EXPECT_EQ(answers.Questions()[1].text,
              "Can't create folder\n" + Folder("file/sub") + ".\nPlease check folder name.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

// The folder field is one line: a pasted list of file links (a file
// manager's copy of folders) gives the first link's path, a pasted text its
// first line; OK then makes that folder and nothing else.
TEST_F(BatchDlgTest, APastedListGivesTheFolderFieldItsFirstLineAsAPath) {
    struct Case {
        const char* what;
        QString pasted;
        QString shown;
    };
    const QString first = Folder("out one");
    // Each case pastes two paths. In one they are file URLs, each followed by CRLF. In the other
    // they are plain lines joined by a single newline.
    const Case cases[] = {
        {"file links",
         QUrl::fromLocalFile(first).toString() + "\r\n" + QUrl::fromLocalFile(Folder("two")).toString() + "\r\n",
         first},
        {"lines of text", first + "\n" + Folder("two"), first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBatchDlg dialog;
        dialog.m_nQuality = 90;
        // A folder shown before that is longer than what replaces it.
        dialog.m_strOutFolder = Folder(QString(200, u's') + u'/');
        dialog.show();
        auto* edit = Control<QLineEdit>(dialog, "IDC_OUTFOLDER");
        edit->setFocus();
        // The old text is selected, so the paste replaces all of it and nothing of the
        // 200-character name may remain.
        edit->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // In the link case the file URL is shown as its local path. In the text case the first
        // line is kept as it is, space and all.
        EXPECT_EQ(edit->text().toStdString(), c.shown.toStdString());
        ScriptedAnswers answers({PromptAnswer::Yes});
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strOutFolder.toStdString(), (c.shown + u'/').toStdString());
        // Only "out one" is made. The second pasted path is never created.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u'|').toStdString(),
                  "out one");
        // The folder is removed so that the next case starts from an empty temporary folder.
        QDir(first).removeRecursively();
    }
}

// A folder name with a control character is refused with the folder
// message, and nothing is made.
TEST_F(BatchDlgTest, AFolderWithAControlCharacterIsRefused) {
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    // The tab character is part of the stored folder name.
    dialog.m_strOutFolder = Folder("tab\there");
    dialog.show();
    ScriptedAnswers answers({PromptAnswer::Yes});
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(answers.Questions()[0].text,
              "Can't create folder\n" + Folder("tab\there") + ".\nPlease check folder name.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The queued Yes is never used: the refusal comes before any question about creating the
    // folder.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BatchDlgTest, AReadOnlyFolderIsRefused) {
    QDir().mkpath(Folder("ro"));
    ASSERT_TRUE(batchtests::MakeReadOnly(Folder("ro")));
    CBatchDlg dialog;
    dialog.m_nQuality = 90;
    dialog.m_strOutFolder = Folder("ro");
    dialog.show();
    ScriptedAnswers answers;
    {
        // File modes do not stop every user from writing (root, for example), so the test is
        // skipped when they cannot be enforced.
        const batchtests::HonourFileModes modes;
        if (!modes.Active())
            GTEST_SKIP() << "file modes cannot be made to hold for this user";
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    }
    // The folder is made writable again before any assertion, so a failed check cannot leave
    // behind a folder the temporary directory cannot clean up.
    batchtests::MakeWritable(Folder("ro"));
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(answers.Questions()[0].text,
              "Folder\n" + Folder("ro") + "\nhas read only attribute.\nPlease select another folder.");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(BatchDlgTest, AQualityOutsideOneToHundredShowsTheRangeMessage) {
    QDir().mkpath(Folder("out"));
    // Each value is one past an end of the range 1 to 100.
    for (const char* typed : {"0", "101"}) {
        SCOPED_TRACE(typed);
        CBatchDlg dialog;
        dialog.m_nQuality = 90;
        dialog.m_strOutFolder = Folder("out/");
        dialog.show();
        TypeQuality(Control<QSpinBox>(dialog, "IDC_QUALITY"), typed);
        ScriptedAnswers answers;
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
        ASSERT_EQ(answers.Questions().size(), 1u);
        EXPECT_EQ(answers.Questions()[0].text, "Please enter an integer between 1 and 100.");
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(BatchDlgTest, TheQualitySpinKeepsWithinOneToHundred) {
    CBatchDlg dialog;
    dialog.m_nQuality = 99;
    dialog.show();
    auto* spin = Control<QSpinBox>(dialog, "IDC_QUALITY");
    spin->setFocus();
    // From 99, Up reaches 100 and a second Up stays there. After 0 is typed, Up gives 1 and Down
    // stays at 1, so 1 and 100 are the limits the arrows keep.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 100);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 100);
    TypeQuality(spin, "0");
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 1);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->value(), 1);
}

TEST_F(BatchDlgTest, CancelAndEscapeChangeNothing) {
    // Both ways reject the dialog without checking the folder. That is why the missing folder
    // raises no question.
    for (bool escape : {false, true}) {
        CBatchDlg dialog;
        dialog.m_nQuality = 90;
        dialog.m_strOutFolder = Folder("missing/");
        dialog.show();
        ScriptedAnswers answers;
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(CancelButton(dialog), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(answers.Questions().empty());
    }
}

TEST(CreateFolderLevels, MakesEveryMissingLevel) {
    QTemporaryDir dir;
    // The path is absolute and has a doubled and a trailing separator. Every missing level is
    // made.
    EXPECT_TRUE(CreateFolderLevels(dir.path() + "/a/b//c/"));
    EXPECT_TRUE(QDir(dir.path() + "/a/b/c").exists());
    EXPECT_TRUE(CreateFolderLevels(dir.path() + "/a/b"));  // levels that exist are passed over
    // The root always exists, so the call succeeds.
    EXPECT_TRUE(CreateFolderLevels("/"));
    // Relative paths and the empty path are refused without creating anything.
    EXPECT_FALSE(CreateFolderLevels("relative/path"));
    EXPECT_FALSE(CreateFolderLevels(""));
    ASSERT_TRUE(WriteFile(dir.path() + "/f", "x"));
    // A level that exists as a file cannot be made into a folder, so the call fails.
    EXPECT_FALSE(CreateFolderLevels(dir.path() + "/f/g"));
}

}  // namespace

VESPERA_WIDGET_TEST_MAIN()
