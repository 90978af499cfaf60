// Every key the help pages name, read from the pages themselves, against
// what the program does with it: the main window's accelerator table, the
// thumbnail view's own keys, the panes Tab visits in the main window with
// the Browse window open, and the words the page must (and must not) use
// where it names the key, so that a page never promises an action the key
// does not have.

#include "app/frame/CommandActions.h"
#include "app/frame/FrameIds.h"
#include "app/frame/FrameResources.h"
#include "browser/browse/BrowseWnd.h"
#include "browser/thumbs/ThumbsIds.h"
#include "browser/thumbs/ThumbsView.h"
#include "browser/tree/ShellTree.h"
#include "platform/resources/CommandIds.h"
#include "tests/app/frame/FrameTestSupport.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// The main window runs `id` on `key`.
bool Accelerator(const char* key, int id) {
    const QKeySequence sequence(QString::fromLatin1(key), QKeySequence::PortableText);
    for (const AcceleratorResource& accelerator : LoadAcceleratorTable(IDR_MAINFRAME))
        if (accelerator.key == sequence && accelerator.id == id)
            return true;
    return false;
}

// The thumbnail view (the browser's and the basket's) runs `id` on `key`.
bool ThumbsViewKey(const char* key, int id) {
    const QKeyCombination combination = QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText)[0];
    const QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    return CThumbsView::ClipboardCommandOf(event) == id;
}

// The panes Tab (or Shift+Tab) visits in the real main window, in batch
// mode with the Browse window open, from the folder tree round to it again,
// named by the words the help uses for them.
QStringList PanesVisited(bool backward) {
    PrivateHome home;
    auto app = MakeApp();
    if (!app->InitInstance({}))
        return {};
    CMainFrame* frame = app->m_pMainWnd;
    for (int id : {ID_BATCH_MODE, ID_BATCH_BROWSE}) {
        QAction* action = frame->Actions().Action(id);
        frame->Actions().Update(action);
        action->trigger();
        Settle();
    }
    frame->activateWindow();
    QStringList visited;
    if (frame->BrowseWindow() != nullptr && QTest::qWaitForWindowActive(frame)) {
        const std::pair<QWidget*, QString> panes[] = {
            {frame->BrowseWindow()->Tree(), QStringLiteral("tree")},
            {frame->GetBasketView(), QStringLiteral("basket")},
            {frame->BrowseWindow()->ThumbsView(), QStringLiteral("thumbnails")},
        };
        auto focused = [&] {
            QWidget* focus = QApplication::focusWidget();
            for (const auto& [pane, word] : panes)
                if (focus != nullptr && (focus == pane || pane->isAncestorOf(focus)))
                    return word;
            return QStringLiteral("(another widget)");
        };
        panes[0].first->setFocus(Qt::OtherFocusReason);
        visited << focused();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), backward ? Qt::Key_Backtab : Qt::Key_Tab,
                            backward ? Qt::ShiftModifier : Qt::NoModifier);
            visited << focused();
        }
    }
    app->ExitInstance();
    return visited;
}

const QStringList& TabOrder() {
    static const QStringList order = PanesVisited(false);
    return order;
}

struct KeyAction {
    // The program has the key: true when it acts on it as the page says.
    std::function<bool()> handled;
    // Words the page's sentence (or table row) about the key uses, and
    // words it must not use.
    QStringList says;
    QStringList neverSays;
    // Words the page must use in this order (empty: any order).
    std::function<QStringList()> inOrder = nullptr;
};

const std::map<QString, KeyAction>& Actions() {
    static const std::map<QString, KeyAction> actions{
        {"Ctrl+O", {[] { return Accelerator("Ctrl+O", ID_FILE_OPEN); }, {"Open"}, {}}},
        {"Ctrl+S", {[] { return Accelerator("Ctrl+S", ID_FILE_SAVE); }, {"Save"}, {}}},
        {"Enter",
         {[] { return Accelerator("Return", ID_BATCH_RUN) && Accelerator("Enter", ID_BATCH_RUN); }, {"batch"}, {}}},
        {"Ctrl+C",
         {[] { return Accelerator("Ctrl+C", ID_EDIT_COPY) && ThumbsViewKey("Ctrl+C", ID_BROWSER_COPY); }, {"op"}, {}}},
        {"Ctrl+X",
         {[] { return Accelerator("Ctrl+X", ID_EDIT_CUT) && ThumbsViewKey("Ctrl+X", ID_BROWSER_CUT); }, {"ut"}, {}}},
        {"Ctrl+V",
         {[] { return Accelerator("Ctrl+V", ID_EDIT_PASTE) && ThumbsViewKey("Ctrl+V", ID_BROWSER_PASTE); },
          {"aste"},
          {}}},
        {"Ctrl+A", {[] { return ThumbsViewKey("Ctrl+A", ID_BROWSER_SELECTALL); }, {"elect all"}, {}}},
        {"F1", {[] { return Accelerator("F1", ID_HELP); }, {"elp"}, {}}},
        {"Shift+F1", {[] { return Accelerator("Shift+F1", ID_CONTEXT_HELP); }, {"control"}, {}}},
        // The preview's own keys (the view's key handler).
        {"Right", {nullptr, {"ext"}, {}}},
        {"Left", {nullptr, {"revious"}, {}}},
        // The tab-stop navigation of the Browse window: the panes in the
        // order Tab visits them, and Shift+Tab the same the other way.
        {"Tab", {[] { return TabOrder().size() == 4 && TabOrder().front() == TabOrder().back(); }, {}, {}, TabOrder}},
        {"Shift+Tab",
         {[] {
              QStringList backward = PanesVisited(true);
              std::reverse(backward.begin(), backward.end());
              return TabOrder().size() == 4 && backward == TabOrder();
          },
          {"other way"},
          {}}},
        // The folder tree's keys: neither the thumbnails nor the basket
        // have them (a file is renamed by a click on its caption).
        {"Delete", {[] { return ThumbsViewKey("Del", 0); }, {"folder", "trash"}, {"files", "items", "basket"}}},
        {"F2", {[] { return ThumbsViewKey("F2", 0); }, {"folder"}, {"file", "in place"}}},
    };
    return actions;
}

// The plain text of the table row, or else of the sentence, that holds the
// key's mention at `at`.
QString Context(const QString& html, qsizetype at) {
    const qsizetype rowStart = html.lastIndexOf(QStringLiteral("<tr>"), at);
    const qsizetype rowEnd = html.indexOf(QStringLiteral("</tr>"), at);
    QString text;
    if (rowStart >= 0 && rowEnd >= 0 && html.lastIndexOf(QStringLiteral("</tr>"), at) < rowStart) {
        text = html.mid(rowStart, rowEnd - rowStart);
    } else {
        static const QRegularExpression blockEnd(QStringLiteral("</(li|p)>"));
        const qsizetype blockStart =
            std::max({html.lastIndexOf(QStringLiteral("<li>"), at), html.lastIndexOf(QStringLiteral("<p>"), at),
                      html.lastIndexOf(QStringLiteral(". "), at) + 1});
        qsizetype end = html.indexOf(blockEnd, at);
        const qsizetype sentenceEnd = html.indexOf(QStringLiteral(". "), at);
        if (sentenceEnd >= 0 && (end < 0 || sentenceEnd < end))
            end = sentenceEnd;
        text = html.mid(blockStart, end - blockStart);
    }
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag).simplified();
}

TEST(HelpKeys, EveryKeyTheHelpNamesDoesWhatItsPageSays) {
    const QRegularExpression kbd(QStringLiteral("<kbd>([^<]*)</kbd>"));
    int keys = 0;
    QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString page = it.next();
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto match = kbd.globalMatch(html); match.hasNext();) {
            const QRegularExpressionMatch mention = match.next();
            const QString key = mention.captured(1);
            const QString context = Context(html, mention.capturedStart());
            SCOPED_TRACE((page + QStringLiteral(": ") + context).toStdString());
            ++keys;
            const auto action = Actions().find(key);
            ASSERT_NE(action, Actions().end()) << "a key the program does not have: " << key.toStdString();
            if (action->second.handled) {
                EXPECT_TRUE(action->second.handled()) << key.toStdString();
            }
            for (const QString& word : action->second.says)
                EXPECT_TRUE(context.contains(word, Qt::CaseInsensitive))
                    << key.toStdString() << " without " << word.toStdString();
            for (const QString& word : action->second.neverSays)
                EXPECT_FALSE(context.contains(word, Qt::CaseInsensitive))
                    << key.toStdString() << " with " << word.toStdString();
            if (action->second.inOrder) {
                const QStringList order = action->second.inOrder();
                EXPECT_FALSE(order.isEmpty()) << key.toStdString();
                qsizetype at = 0;
                for (const QString& word : order) {
                    at = context.indexOf(word, at, Qt::CaseInsensitive);
                    EXPECT_GE(at, 0) << key.toStdString() << ": not in the order " << order.join(", ").toStdString();
                    if (at < 0)
                        break;
                    at += word.size();
                }
            }
        }
    }
    EXPECT_GT(keys, 10);
}

}  // namespace
