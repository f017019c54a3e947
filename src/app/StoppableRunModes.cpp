/*
 * Switches two modes of the archiver library in the constructor and sets them back in the
 * destructor, so the library must outlive the object.
 */
#include "app/StoppableRunModes.h"

namespace kiri::app {

StoppableRunModes::StoppableRunModes(ArchiverLibrary& library, Operation operation)
    : library_(library) {
    if (operation == Operation::Extraction) {
        library_.setLhaBackgroundMode(1);
        library_.setLhaCursorMode(0);
    } else {
        library_.setLhaCursorMode(0);
        library_.setLhaBackgroundMode(1);
    }
}

StoppableRunModes::~StoppableRunModes() {
    library_.setLhaCursorMode(1);
    library_.setLhaBackgroundMode(0);
}

} // namespace kiri::app
