#include "platform/imaging/StoppedWriteMessages.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <QString>
#include <QtGlobal>

namespace imaging {

namespace {

// The filter is on top of the handlers while any write of any thread is
// stopped, and passes on what it does not drop to the handler it replaced.
std::mutex g_installMutex;
int g_stoppedWrites = 0;  // under g_installMutex
std::atomic<QtMessageHandler> g_next{nullptr};

thread_local bool t_dropping = false;
thread_local bool t_passingOn = false;  // a handler that calls back into the filter ends here

void DropMessagesOfStoppedWrites(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (t_dropping)
        return;
    const QtMessageHandler next = g_next.load();
    if (next == nullptr || t_passingOn) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    t_passingOn = true;
    next(type, context, message);
    t_passingOn = false;
}

}  // namespace

void StoppedWriteMessages::Begin() {
    if (dropping_)
        return;
    dropping_ = true;
    t_dropping = true;
    const std::lock_guard lock(g_installMutex);
    if (g_stoppedWrites++ == 0)
        g_next.store(qInstallMessageHandler(DropMessagesOfStoppedWrites));
}

StoppedWriteMessages::~StoppedWriteMessages() {
    if (!dropping_)
        return;
    t_dropping = false;
    const std::lock_guard lock(g_installMutex);
    if (--g_stoppedWrites > 0)
        return;
    // A handler installed meanwhile stays on top: the filter below it then
    // passes everything on.
    const QtMessageHandler top = qInstallMessageHandler(g_next.load());
    if (top != DropMessagesOfStoppedWrites)
        qInstallMessageHandler(top);
}

}  // namespace imaging
