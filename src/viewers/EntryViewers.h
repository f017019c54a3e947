#pragma once

#include <QString>

namespace kiri::viewers {

// How the built-in text viewer is opened on a copy in the work directory.
struct TextViewerOptions {
    int Width = 0;  // Settings.ViewW
    int Height = 0; // Settings.ViewH
    QString ArchivePath;
    // Not empty: the text cannot go back into the archive (a ZIP member);
    // the viewer opens read-only and shows this reason.
    QString ReadOnlyReason;
};

// The viewer's size when it closed, handed back to the settings.
struct ViewerSize {
    int Width = 0;
    int Height = 0;
};

// The built-in viewers the view and run commands show a copy in. Each call
// returns when its window has closed (the sound when it has ended). The
// program's implementation creates the viewer windows; tests record.
class EntryViewers {
public:
    virtual ~EntryViewers() = default;

    virtual ViewerSize OpenTextViewer(const QString& path, const TextViewerOptions& options) = 0;
    // `name` is the member's name, for the window's caption.
    virtual void ShowBitmap(const QString& path, const QString& name) = 0;
    virtual void ShowIcon(const QString& path, const QString& name) = 0;
    virtual void PlaySound(const QString& path) = 0;
};

} // namespace kiri::viewers
