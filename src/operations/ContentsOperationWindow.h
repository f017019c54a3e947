#pragma once

#include "contents/ContentsList.h"
#include "contents/ContentsWindow.h"
#include "operations/OperationWindow.h"

#include <functional>

namespace kiri::operations {

// The operations' view of a main window: the contents list for the archive
// and its entries, the window for the command states, the totals and the
// two flags only the window holds (the open and end commands, Esc).
class ContentsOperationWindow : public OperationWindow {
public:
    ContentsOperationWindow(contents::ContentsList& contents, contents::ContentsWindow& window,
                            std::function<void(bool)> setOpenAndEndEnabled,
                            std::function<void(bool)> setEscapeCloses);

    QString ArchivePath() const override { return contents_.ArchivePath(); }
    app::ArchiveKind ArchiveKind() const override { return contents_.ArchiveKind(); }
    std::filesystem::path WorkDirectory() const override { return contents_.WorkDirectory(); }
    std::vector<const contents::ArchiveEntry*> MarkedEntries() const override {
        return contents_.MarkedEntries();
    }
    qsizetype ShownEntryCount() const override { return contents_.model().rowCount(); }
    qsizetype DirectoryItemCount() const override { return contents_.store().Directories().size(); }
    QStringList ListedPaths() const override;
    bool ListArchive() override { return contents_.ListArchive(contents_.ArchivePath()); }
    void ClearArchive() override;
    void SetCommandStates(const contents::CommandStates& states) override {
        window_.setCommandStates(states);
    }
    void SetOpenAndEndEnabled(bool enabled) override { setOpenAndEnd_(enabled); }
    void SetEscapeCloses(bool on) override { setEscape_(on); }
    void FocusList() override { window_.focusList(); }

private:
    contents::ContentsList& contents_;
    contents::ContentsWindow& window_;
    std::function<void(bool)> setOpenAndEnd_;
    std::function<void(bool)> setEscape_;
};

} // namespace kiri::operations
