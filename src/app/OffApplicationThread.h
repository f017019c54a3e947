#pragma once

namespace kiri::app {

// Marks the thread it lives on as one that is never the application's
// thread, for as long as it lives: the door's runs from it run there at
// once and never ask Qt's application object which thread it has. For a
// thread that may start before that object exists or while it is being
// made (the listing of the start-up archive).
class OffApplicationThread {
public:
    OffApplicationThread();
    ~OffApplicationThread();
    OffApplicationThread(const OffApplicationThread&) = delete;
    OffApplicationThread& operator=(const OffApplicationThread&) = delete;

    // Whether the calling thread is marked.
    static bool Marked();

private:
    bool wasMarked_;
};

} // namespace kiri::app
