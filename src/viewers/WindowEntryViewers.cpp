/*
 * Forwards the calls of the EntryViewers interface to the viewer dialogs and the sound player,
 * handing each the main window.
 */
#include "viewers/WindowEntryViewers.h"

#include "viewers/CBmpViewerDlg.h"
#include "viewers/CIconViewerDlg.h"
#include "viewers/CViewerDlg.h"
#include "viewers/SoundPlayer.h"

namespace kiri::viewers {

// The profile is kept as a plain pointer and passed on at each OpenTextViewer() call, so it must
// outlive this object. The window is held in a QPointer, which becomes null once the window is
// destroyed.
WindowEntryViewers::WindowEntryViewers(QWidget* mainWindow, app::ProfileFile* profile)
    : mainWindow_(mainWindow), profile_(profile) {
}

ViewerSize WindowEntryViewers::OpenTextViewer(const QString& path,
                                              const TextViewerOptions& options) {
    ViewerOptions viewer;
    viewer.width = options.Width;
    viewer.height = options.Height;
    viewer.archivePath = options.ArchivePath;
    viewer.readOnlyReason = options.ReadOnlyReason;
    viewer.profile = profile_;
    const ViewerResult result = CViewerDlg::Open(mainWindow_, path, viewer);
    // The size the dialog reports goes back to the caller; nothing is stored here.
    return ViewerSize{result.width, result.height};
}

void WindowEntryViewers::ShowBitmap(const QString& path, const QString& name) {
    CBmpViewerDlg::Show(mainWindow_, path, name);
}

void WindowEntryViewers::ShowIcon(const QString& path, const QString& name) {
    (void)name; // the icon viewer's caption is its own
    CIconViewerDlg::Show(mainWindow_, path);
}

void WindowEntryViewers::PlaySound(const QString& path) {
    SoundPlayer::PlayWave(mainWindow_, path, SoundPlayer::ButtonPanelFailureText());
}

} // namespace kiri::viewers
