/*
 * Keeps one flag per thread; each guard restores the value it found, so nested guards work.
 */
#include "app/OffApplicationThread.h"

namespace kiri::app {

namespace {
thread_local bool marked = false;
}

OffApplicationThread::OffApplicationThread() : wasMarked_(marked) {
    marked = true;
}

OffApplicationThread::~OffApplicationThread() {
    marked = wasMarked_;
}

bool OffApplicationThread::Marked() {
    return marked;
}

} // namespace kiri::app
