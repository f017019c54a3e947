#pragma once

#include "viewers/EntryViewers.h"

#include <QPointer>
#include <QWidget>

namespace kiri::app {
class ProfileFile;
}

namespace kiri::viewers {

// The program's viewers: the text viewer, the picture and icon viewers and
// WAVE playback, each over the main window.
class WindowEntryViewers : public EntryViewers {
public:
    // `profile`: KIRI.INI, whose [ViewOption] the text viewer reads.
    WindowEntryViewers(QWidget* mainWindow, app::ProfileFile* profile);

    ViewerSize OpenTextViewer(const QString& path, const TextViewerOptions& options) override;
    void ShowBitmap(const QString& path, const QString& name) override;
    void ShowIcon(const QString& path, const QString& name) override;
    void PlaySound(const QString& path) override;

private:
    QPointer<QWidget> mainWindow_;
    app::ProfileFile* profile_;
};

} // namespace kiri::viewers
