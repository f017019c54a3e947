/*
 * Decides what a drop does without doing any of it: Decide turns the items, the modifier state and
 * the window's state into steps for the caller to run in order. One item goes to single whether or
 * not a modifier is held. Several go to openEach without a modifier, and with one they become a
 * single packing step. An empty result means that the drop does nothing.
 */
#include "viewers/DropRule.h"

#include "contents/ContentsList.h"

namespace kiri::viewers {

namespace {

// A directory is never an archive, whatever its name ends in.
std::optional<app::ArchiveKind> archiveOf(const DroppedItem& item) {
    if (item.directory) {
        return std::nullopt;
    }
    return contents::ContentsList::ArchiveOfName(item.path);
}

} // namespace

std::vector<DropStep> DropRule::Decide(const std::vector<DroppedItem>& items, bool modifierHeld,
                                       const Window& window) {
    if (items.empty()) {
        return {};
    }
    if (items.size() == 1) {
        return single(items.front(), window);
    }
    if (!modifierHeld) {
        return openEach(items, window);
    }
    // ZIP archives are never packed into.
    if (window.openKind == app::ArchiveKind::Zip) {
        return {};
    }
    // Archives among the items are packed like other files here: their names are not looked at.
    QStringList paths;
    paths.reserve(qsizetype(items.size()));
    for (const DroppedItem& item : items) {
        paths << item.path;
    }
    return {{DropStep::Kind::PackFiles, paths}};
}

std::vector<DropStep> DropRule::single(const DroppedItem& item, const Window& window) {
    if (const auto kind = archiveOf(item)) {
        if (*kind == app::ArchiveKind::Zip && !window.zipAvailable) {
            return {{DropStep::Kind::ZipMissing, {item.path}}};
        }
        return {{DropStep::Kind::OpenHere, {item.path}}};
    }
    // Only an item that is not an archive gets this far, and an open ZIP archive cannot take it
    // in.
    if (window.openKind == app::ArchiveKind::Zip) {
        return {};
    }
    const auto kind = item.directory ? DropStep::Kind::PackDirectory : DropStep::Kind::PackFiles;
    return {{kind, {item.path}}};
}

std::vector<DropStep> DropRule::openEach(const std::vector<DroppedItem>& items,
                                         const Window& window) {
    std::vector<DropStep> steps;
    bool openedHere = false;
    for (const DroppedItem& item : items) {
        const auto kind = archiveOf(item);
        if (!kind) {
            continue;
        }
        if (openedHere) {
            // The new copy tells for itself when it cannot open a ZIP archive.
            steps.push_back({DropStep::Kind::StartCopy, {item.path}});
        } else if (*kind == app::ArchiveKind::Zip && !window.zipAvailable) {
            steps.push_back({DropStep::Kind::ZipMissing, {item.path}});
        } else {
            // Only an archive opened here sets the flag. Without the ZIP module, a ZIP, an LZH and
            // another ZIP archive give ZipMissing, OpenHere and StartCopy.
            steps.push_back({DropStep::Kind::OpenHere, {item.path}});
            openedHere = true;
        }
    }
    return steps;
}

} // namespace kiri::viewers
