#pragma once

#include "app/ArchiveKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kiri::viewers {

// One file or directory dropped onto a main window.
struct DroppedItem {
    QString path;
    bool directory = false;

    bool operator==(const DroppedItem&) const = default;
};

// One thing a drop does, in the order the steps are to run.
struct DropStep {
    enum class Kind {
        OpenHere,      // open the archive in this window
        StartCopy,     // open it in a new copy of the program
        ZipMissing,    // tell that the ZIP module is not bound
        PackFiles,     // pack `paths` into the open LZH archive
        PackDirectory, // ask, then pack the tree below `paths[0]`
    };
    Kind kind;
    QStringList paths;

    bool operator==(const DropStep&) const = default;
};

// Which rule a drop takes: one archive opens, one other file or one
// directory is packed into the open LZH archive, several files are all
// packed with a modifier key held, and without one each archive among
// them opens, the first here and every further one in a new copy.
class DropRule {
public:
    struct Window {
        app::ArchiveKind openKind = app::ArchiveKind::Lzh;
        bool zipAvailable = false;
    };

    // The steps for `items` (in drop order); none when the drop does nothing.
    static std::vector<DropStep> Decide(const std::vector<DroppedItem>& items, bool modifierHeld,
                                        const Window& window);

private:
    static std::vector<DropStep> single(const DroppedItem& item, const Window& window);
    static std::vector<DropStep> openEach(const std::vector<DroppedItem>& items,
                                          const Window& window);
};

} // namespace kiri::viewers
