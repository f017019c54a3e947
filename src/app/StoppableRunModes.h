#pragma once

#include "app/ArchiverLibrary.h"

namespace kiri::app {

// The LZH library's modes around a run with a stop button: while the object
// lives the library runs in background mode (the progress window's stop
// button is served) without the wait cursor; when it goes away, however the
// run ended, the start-up modes hold again (cursor 1, then background 0).
// Extraction and packing switch the two modes in opposite orders.
class StoppableRunModes {
public:
    enum class Operation { Extraction, Packing };

    StoppableRunModes(ArchiverLibrary& library, Operation operation);
    ~StoppableRunModes();
    StoppableRunModes(const StoppableRunModes&) = delete;
    StoppableRunModes& operator=(const StoppableRunModes&) = delete;

private:
    ArchiverLibrary& library_;
};

} // namespace kiri::app
