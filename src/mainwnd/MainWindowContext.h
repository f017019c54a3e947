#pragma once

#include <QString>

namespace kiri::app {
class ArchiverLibrary;
class ProfileFile;
class InstanceSlot;
} // namespace kiri::app

namespace kiri::mainwnd {

// What the application hands to the main window it runs: the archiver
// door, KIRI.INI, this copy's instance slot, and the command line.
struct MainWindowContext {
    app::ArchiverLibrary& door;
    app::ProfileFile& profile;
    const app::InstanceSlot& slot;
    // The archive named on the command line; empty when none.
    QString commandLine;
    // Where the work directory is made; empty: $TMPDIR, else /tmp.
    QString workParent;
    // The running program, for InstDir and for starting further copies.
    QString programPath;
};

} // namespace kiri::mainwnd
