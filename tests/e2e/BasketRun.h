#pragma once
// Running the basket of the real program and closing it again, as a user
// does with the keyboard.

#include "tests/e2e/E2eSession.h"

#include <gtest/gtest.h>

// Runs the basket of the program's main window: Enter opens Batch Settings,
// whose Enter (OK) starts the run. Gives the main and progress windows;
// `unanswered` says what it means when Batch Settings does not come.
inline void RunTheBasket(E2eSession& session, int timeoutMs, const char* unanswered, unsigned long& window,
                         unsigned long& progress) {
    window = session.FindWindow(QStringLiteral("^ORVEK Vespera 3"), timeoutMs);
    ASSERT_NE(window, 0u) << session.ErrorOutput().toStdString();
    ASSERT_TRUE(session.SendKeys(window, QStringLiteral("Return")));
    const unsigned long settings = session.FindWindow(QStringLiteral("^Batch Settings$"), timeoutMs);
    ASSERT_NE(settings, 0u) << unanswered << session.ErrorOutput().toStdString();
    ASSERT_TRUE(session.SendKeys(settings, QStringLiteral("Return")));
    progress = session.FindWindow(QStringLiteral("^Batch processing$"));
    ASSERT_NE(progress, 0u) << session.ErrorOutput().toStdString();
}

// Closes the progress window and then the main window, and waits for the
// program to end. Closing the progress window while the run is still ending
// (its outputs can all be there a moment before) only cancels it and leaves
// the window with "Done", as it does for a user; it is closed again until it
// is gone.
inline void CloseProgressAndProgram(E2eSession& session, unsigned long progress, unsigned long window) {
    EXPECT_TRUE(E2eSession::WaitFor(
        [&] {
            session.CloseWindow(progress);
            return session.WaitForWindowGone(QStringLiteral("^Batch processing$"), 1000);
        },
        20000));
    session.CloseWindow(window);
    EXPECT_TRUE(session.WaitForExit(20000).has_value());
}
