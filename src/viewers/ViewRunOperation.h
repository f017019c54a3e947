#pragma once

#include "app/ArchiverLibrary.h"
#include "app/Settings.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "operations/ViewedEntries.h"
#include "viewers/EntryViewers.h"
#include "viewers/ProgramStarter.h"

#include <QString>
#include <functional>
#include <optional>

namespace kiri::viewers {

// The first marked entry, extracted into the work directory.
struct ViewingCopy {
    QString MemberPath;    // the member's true path ("src/main.c")
    QString FileName;      // its last component ("main.c")
    QString Extension;     // EntryExtension of the member ("C")
    QString Stamp;         // EntryDateTime of its entry
    QString ExtractedPath; // work directory + member path
};

// The view and run commands: the first marked entry is copied into the work
// directory and shown in a built-in viewer, the designated editor, or the
// application the desktop opens it with; an LZH entry opened for reading or
// editing is recorded for the update after editing.
class ViewRunOperation {
public:
    // The default application's command for a file; nothing when none.
    using ApplicationLookup = std::function<std::optional<QStringList>(const QString& filePath)>;

    ViewRunOperation(app::ArchiverLibrary& door, app::Settings& settings,
                     operations::OperationWindow& window, operations::OperationPrompts& prompts,
                     operations::ViewedEntries& viewed, EntryViewers& viewers,
                     ProgramStarter& starter, ApplicationLookup lookup = DesktopDefault);

    // Extracts the first marked entry; nothing when none is marked or the
    // extraction failed (the library's reason has been shown).
    std::optional<ViewingCopy> ExtractForViewing();
    void ViewEntry();
    void RunEntry();

    // The library command that extracts `entry` for viewing.
    QString ExtractionCommand(const contents::ArchiveEntry& entry) const;
    // The freedesktop default application (DefaultApplication).
    static std::optional<QStringList> DesktopDefault(const QString& filePath);

private:
    void openTextViewer(const ViewingCopy& copy);
    void record(const ViewingCopy& copy);
    void fail(const QString& text, const QString& title);

    app::ArchiverLibrary& door_;
    app::Settings& settings_;
    operations::OperationWindow& window_;
    operations::OperationPrompts& prompts_;
    operations::ViewedEntries& viewed_;
    EntryViewers& viewers_;
    ProgramStarter& starter_;
    ApplicationLookup lookup_;
};

} // namespace kiri::viewers
