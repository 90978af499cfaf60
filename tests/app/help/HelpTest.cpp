/*
 * Tests the help commands and the help window: the about box, the home-page command, F1 and Help
 * Topics, link handling in the help window, the links inside the bundled help pages, and the
 * What's This texts of controls. The fixture swaps the address opener for one that records each
 * URL instead of starting a web browser, and puts the earlier opener back afterwards. It also
 * deletes the help window after each test, so the next test does not find a window left over.
 * Tests that expect a modal dialog start a timer before the blocking call, and the timer answers
 * the dialog from inside its event loop.
 */
#include "app/help/CAboutDlg.h"
#include "app/help/HelpCommands.h"
#include "app/help/HelpIds.h"
#include "app/help/HelpWindow.h"
#include "app/help/WhatsThis.h"
#include "core/version/VersionInfo.h"
#include "platform/prompt/Prompt.h"
#include "platform/resources/CommandIds.h"
#include "platform/shellexec/OpenAddress.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // InstallAddressOpener returns the opener it replaces, which TearDown reinstalls. The
        // lambda returns true, so the commands treat every address as opened.
        previous_ = platform::InstallAddressOpener([this](const QUrl& url) {
            opened_ << url.toString();
            return true;
        });
    }
    void TearDown() override {
        // The earlier opener is restored first. Then the window that OpenHelpWindow reports is
        // deleted, so F1, Help Topics and ShowHelp in a later test do not reuse a window from this
        // one. Deleting a null pointer does nothing.
        platform::InstallAddressOpener(previous_);
        delete help::OpenHelpWindow();
    }

    platform::AddressOpener previous_;
    // Each URL handed to the recording opener, as text, in the order it was opened.
    QStringList opened_;
};

TEST_F(HelpTest, AboutBoxShowsTheVersionFromTheBuild) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About"));
    // The about box shows the built version. VersionText puts its four numbers after "v. ", joined
    // by dots.
    EXPECT_EQ(dlg.VersionLabel()->text(), QStringLiteral("ORVEK Vespera v. 3.0.0.0"));
    EXPECT_EQ(CAboutDlg::VersionText(2, 1, 0, 7), QStringLiteral("ORVEK Vespera v. 2.1.0.7"));
    dlg.show();
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(HelpTest, AboutCommandShowsTheBoxModally) {
    QWidget frame;
    help::HelpCommands commands([&] { return &frame; });
    QString shown;
    // RunCommand shows the box modally and blocks in the box's event loop. The zero-delay timer
    // fires inside that loop, reads the label and presses Return to accept the box, which lets
    // RunCommand return. Without the timer the test would wait for ever.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            shown = dlg->VersionLabel()->text();
            QTest::keyClick(dlg, Qt::Key_Return);
        }
    });
    EXPECT_TRUE(commands.RunCommand(ID_APP_ABOUT));
    EXPECT_EQ(shown, QStringLiteral("ORVEK Vespera v. 3.0.0.0"));
}

TEST_F(HelpTest, HomePageOpensTheMakersAddress) {
    // An empty window getter: the home-page command works with no frame.
    help::HelpCommands commands({});
    EXPECT_TRUE(commands.RunCommand(ID_HOME_PAGE));
    EXPECT_EQ(opened_, QStringList{QLatin1String(vespera::kHomePage)});
}

// With no web browser to open it, a message box says so.
TEST_F(HelpTest, HomePageWithoutAWebBrowserSaysItCouldNotBeOpened) {
    // An opener that fails. TearDown still reinstalls previous_, the opener from before the
    // fixture.
    platform::InstallAddressOpener([](const QUrl&) { return false; });
    const std::shared_ptr<platform::Prompt> previous = platform::InstallPrompt(nullptr);
    help::HelpCommands commands({});
    QString shown;
    QTimer poll;
    // The box appears only after the opener fails, so a 10 ms poll looks for it. The check on
    // shown reads only the first box, and accept() closes it so RunCommand can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !shown.isEmpty())
            return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); label != nullptr)
            shown = label->text();
        box->accept();
    });
    poll.start(10);
    EXPECT_TRUE(commands.RunCommand(ID_HOME_PAGE));
    platform::InstallPrompt(previous);
    EXPECT_TRUE(shown.contains(QStringLiteral("could not be opened"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String(vespera::kHomePage))) << shown.toStdString();
}

TEST_F(HelpTest, F1OpensTheHelpWindowOnItsFirstPage) {
    QWidget frame;
    help::HelpCommands commands([&] { return &frame; });
    // F1 reaches ID_HELP only through this shortcut, which fires only while the window is active.
    // That is why the test waits for activation before the key click.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &frame);
    QObject::connect(f1, &QShortcut::activated, [&] { commands.RunCommand(ID_HELP); });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F1);

    help::HelpWindow* window = help::OpenHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CurrentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QLatin1String("ORVEK Vespera Help")));
    // The pages' style sheet is applied: the heading is drawn in its colour.
    const QImage shown = window->Browser()->viewport()->grab().toImage();
    // Pixels count only when they match the heading colour exactly. More than 50 such pixels means
    // the pages' style sheet coloured the rendered heading.
    int headingPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            headingPixels += shown.pixel(x, y) == qRgb(0x24, 0x46, 0x6b) ? 1 : 0;
    }
    EXPECT_GT(headingPixels, 50);

    // Help Topics again: the same window, back on the first page.
    Q_EMIT window->Browser()->anchorClicked(QUrl(QStringLiteral("batch.html#run")));
    EXPECT_EQ(window->CurrentPage(), QUrl(QStringLiteral("qrc:/help/batch.html#run")));
    EXPECT_TRUE(commands.RunCommand(ID_HELP_FINDER));
    EXPECT_EQ(help::OpenHelpWindow(), window);
    EXPECT_EQ(window->CurrentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

TEST_F(HelpTest, LinksOutsideThePagesGoToTheBrowserOrNowhere) {
    help::HelpWindow* window = help::ShowHelp(nullptr, QStringLiteral("updates.html"));
    // Of the three schemes, only https reaches the opener. The file and javascript links neither
    // open anything nor change the page shown.
    Q_EMIT window->Browser()->anchorClicked(QUrl(QStringLiteral("https://www.orvek.example/vespera/")));
    Q_EMIT window->Browser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    Q_EMIT window->Browser()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(opened_, QStringList{QStringLiteral("https://www.orvek.example/vespera/")});
    EXPECT_EQ(window->CurrentPage(), QUrl(QStringLiteral("qrc:/help/updates.html")));
}

// Every link and image of every help page names a page or file that is
// there, and every "#anchor" an id in its page.
TEST_F(HelpTest, EveryHelpPageLinkResolves) {
    // Captures every double-quoted href or src value, whatever tag it sits on.
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    int pages = 0;
    int links = 0;
    QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString page = it.next();
        ++pages;
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto match = link.globalMatch(html); match.hasNext();) {
            // "qrc" plus ":/help/a.html" gives "qrc:/help/a.html", and links resolve against that.
            // For example, "batch.html#run" becomes qrc:/help/batch.html#run. Its path is
            // /help/batch.html, which is opened below as ":/help/batch.html".
            const QUrl target = QUrl(QStringLiteral("qrc") + page).resolved(QUrl(match.next().captured(1)));
            // Web links are neither opened nor counted.
            if (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http"))
                continue;
            ++links;
            // A relative link keeps the qrc scheme. Any other scheme, such as file or mailto,
            // fails here.
            ASSERT_EQ(target.scheme(), QStringLiteral("qrc")) << page.toStdString();
            QFile linked(u':' + target.path());
            ASSERT_TRUE(linked.open(QIODevice::ReadOnly))
                << page.toStdString() << " -> " << target.toString().toStdString();
            if (target.hasFragment()) {
                const QString text = QString::fromUtf8(linked.readAll());
                // The fragment is found as the literal text id="name" in the target page. An
                // anchor written with single quotes, or with name=, would not match.
                EXPECT_TRUE(text.contains(QStringLiteral("id=\"%1\"").arg(target.fragment())))
                    << page.toStdString() << " -> " << target.toString().toStdString();
            }
        }
    }
    // These lower bounds catch the case where no page is found, or the pattern matches nothing,
    // and the loops pass without checking anything.
    EXPECT_GE(pages, 8);
    EXPECT_GE(links, 50);
}

TEST_F(HelpTest, ControlsGetTheirWhatsThisTexts) {
    EXPECT_TRUE(help::WhatsThisText(1020).contains(QLatin1String("algorithm")));
    EXPECT_TRUE(help::WhatsThisText(1030).startsWith(QLatin1String("Lock settings")));
    // An id with no text gives an empty string, not a placeholder.
    EXPECT_TRUE(help::WhatsThisText(4242).isEmpty());
    QWidget combo;
    help::SetWhatsThis(&combo, 1017);
    EXPECT_TRUE(combo.whatsThis().startsWith(QLatin1String("Keep aspect")));

    // A form's controls by their ids; a control without a text keeps none.
    QWidget form;
    auto* algorithm = new QWidget(&form);
    algorithm->setProperty("controlId", 1020);
    auto* unknown = new QWidget(&form);
    unknown->setProperty("controlId", 4242);
    auto* label = new QWidget(&form);
    label->setProperty("controlId", -1);
    // ApplyWhatsThis reads each child's controlId property. A child whose id has no text,
    // including -1, keeps an empty whatsThis.
    help::ApplyWhatsThis(&form);
    EXPECT_EQ(algorithm->whatsThis(), help::WhatsThisText(1020));
    EXPECT_TRUE(unknown->whatsThis().isEmpty());
    EXPECT_TRUE(label->whatsThis().isEmpty());

    help::HelpCommands commands({});
    EXPECT_TRUE(commands.RunCommand(ID_CONTEXT_HELP));
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // What's This mode is global to the application, so leaving it here keeps later tests from
    // starting in it.
    QWhatsThis::leaveWhatsThisMode();
}

}  // namespace
