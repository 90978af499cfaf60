// The message box of the desktop prompt: its caption is the program's name
// and the box is wide enough for a window manager to show that name whole;
// a question asked under a wait cursor shows the arrow; Ctrl+C copies what
// the box says.
#include "platform/prompt/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Room a title bar takes beside its text: the window's icon and its three
// buttons, at least.
constexpr int kTitleBarButtons = 120;

TEST(MessageBoxPrompt, TheBoxIsWideEnoughForItsWholeCaption) {
    int argc = 1;
    char name[] = "prompt-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ORVEK Vespera 3"));
    for (const QString& text : {QStringLiteral("OK"), QStringLiteral("No updates found!")}) {
        int width = 0;
        QString caption;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            width = box->frameGeometry().width();
            caption = box->windowTitle();
            box->done(QMessageBox::Ok);
        });
        poll.start(10);
        platform::MessageBoxPrompt prompt;
        EXPECT_EQ(prompt.Ask(platform::PromptIcon::Information, platform::PromptButtons::Ok, text),
                  platform::PromptAnswer::Ok);
        EXPECT_EQ(caption, QStringLiteral("ORVEK Vespera 3"));
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarButtons) << text.toStdString();
    }
}

// The override cursor's shape now, or -1 without one.
int OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? static_cast<int>(cursor->shape()) : -1;
}

class CursorAtQuestion : public platform::Prompt {
public:
    platform::PromptAnswer Ask(platform::PromptIcon, platform::PromptButtons, const QString&) override {
        shapes.push_back(OverrideShape());
        return platform::PromptAnswer::Ok;
    }
    std::vector<int> shapes;
};

// Work under a wait cursor that fails says so in a message box: the box shows
// the pointer, and the work's cursors are back once it is answered.
TEST(Prompt, AQuestionLiftsTheOverrideCursorsUntilItIsAnswered) {
    int argc = 1;
    char name[] = "prompt-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto prompt = std::make_shared<CursorAtQuestion>();
    const auto previous = platform::InstallPrompt(prompt);
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok, QStringLiteral("Can't save file"));
    EXPECT_EQ(prompt->shapes, std::vector<int>{-1});
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideShape(), Qt::BusyCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideShape(), -1);
    platform::InstallPrompt(previous);
}

TEST(MessageBoxPrompt, CtrlCCopiesTheCaptionTheTextAndTheButtons) {
    int argc = 1;
    char name[] = "prompt-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ORVEK Vespera"));
    QApplication::clipboard()->clear();
    QString copied;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    platform::MessageBoxPrompt prompt;
    prompt.Ask(platform::PromptIcon::Warning, platform::PromptButtons::OkCancel,
               QStringLiteral("Can't create output image!"));
    const QString rule = QStringLiteral("---------------------------\n");
    EXPECT_EQ(copied, rule + QStringLiteral("ORVEK Vespera\n") + rule + QStringLiteral("Can't create output image!\n") +
                          rule + QStringLiteral("OK   Cancel\n") + rule);
}

}  // namespace
