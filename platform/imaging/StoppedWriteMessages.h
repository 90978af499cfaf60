#pragma once
// Qt's image writers take a block their output refuses for a failure of
// their own and report it on the log: the JPEG writer as "Bogus message code
// 0" (libjpeg gives up there without a message), libpng as "Write Error",
// libtiff as a write error at some scanline. When the refusal is a stop the
// program asked for (a cancelled batch, a save given up), those reports say
// nothing true. From a write's stop to its end, the messages of its thread
// are dropped; every other message goes on to the handler that was
// installed when the first of the stopped writes began to drop.

namespace imaging {

// One write that may be stopped, on the thread that runs it.
class StoppedWriteMessages {
public:
    StoppedWriteMessages() = default;
    ~StoppedWriteMessages();
    StoppedWriteMessages(const StoppedWriteMessages&) = delete;
    StoppedWriteMessages& operator=(const StoppedWriteMessages&) = delete;

    // The write was stopped: its thread's messages are dropped until this
    // object ends. Called on the writing thread; more calls change nothing.
    void Begin();

private:
    bool dropping_ = false;
};

}  // namespace imaging
