/*
 * Answers the operations' questions from the contents list and passes their orders to the window.
 * It holds references, so both must outlive it, and it calls the two callbacks unchecked, so
 * neither may be empty.
 */
#include "operations/ContentsOperationWindow.h"

namespace kiri::operations {

ContentsOperationWindow::ContentsOperationWindow(contents::ContentsList& contents,
                                                 contents::ContentsWindow& window,
                                                 std::function<void(bool)> setOpenAndEndEnabled,
                                                 std::function<void(bool)> setEscapeCloses)
    : contents_(contents), window_(window), setOpenAndEnd_(std::move(setOpenAndEndEnabled)),
      setEscape_(std::move(setEscapeCloses)) {
}

// Unmarked entries are included, because the operations check a member's name against the others
// in this list.
QStringList ContentsOperationWindow::ListedPaths() const {
    QStringList paths;
    for (const contents::ArchiveEntry& entry : contents_.store().Entries()) {
        paths << entry.Path();
    }
    return paths;
}

void ContentsOperationWindow::ClearArchive() {
    contents_.Clear();
}

} // namespace kiri::operations
