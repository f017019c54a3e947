#pragma once

// Shared pieces of the operation tests: prompts answered from a script, a
// window over the listing of a real archive, and archives made with the
// real LZH library.

#include "app/RecordingArchiverLibrary.h"
#include "contents/ListingParser.h"
#include "lha/CommandInterpreter.h"
#include "lha/CommandLine.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kiri::test {

namespace fs = std::filesystem;

// The bytes of the path are read as UTF-8, which the Japanese file names in the tests depend on.
inline QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Runs one command with the real LZH library and fails the test when it fails.
inline std::string Lha(const std::string& command, const fs::path& workingDirectory = {}) {
    // A new session for every command keeps modes and other session state away from the door being
    // tested.
    lha::Session session;
    const auto result = lha::runCommand(session, command, workingDirectory);
    // Not fatal: the output is returned even after a failure, and the caller carries on. The
    // command and the library's text are printed to make the cause visible.
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
}

// An archive holding `files` (relative path -> content) stored with their paths.
inline void MakeArchive(const fs::path& archive, const std::map<std::string, std::string>& files,
                        const fs::path& scratch) {
    fs::create_directories(scratch);
    makeTree(scratch, files);
    // Quoting lets archive and member names contain blanks or quotes. The command runs inside
    // scratch, so the relative names resolve there and are stored as given.
    std::string command = "a -x1 " + lha::quoteForCommand(archive.string());
    // Members are added in the map's sorted order. Tests rely on this when they address rows by
    // number or expect commands in sequence.
    for (const auto& [path, content] : files) {
        command += " " + lha::quoteForCommand(path);
    }
    Lha(command, scratch);
}

// The last argument of Message() is not kept, so tests cannot check it.
struct RecordedMessage {
    QString text;
    QString title;
    operations::MessageIcon icon;
    operations::MessageButtons buttons;
};

// The progress pushes of every window the prompts opened, in order.
struct ProgressRecord {
    std::vector<operations::ProgressState> pushes;
    // opened and closed add up over all windows that share this record; a test that wants figures
    // for one run assigns a fresh record first.
    int opened = 0;
    int closed = 0;
    bool stop = false; // what the stop button has done
};

// Holds nothing itself: everything goes into the caller's record, which must outlive the window.
// That is how pushes can still be read after the operation has destroyed its window.
class RecordingProgress : public operations::ProgressWindow {
public:
    explicit RecordingProgress(ProgressRecord& record) : record_(record) { ++record_.opened; }
    ~RecordingProgress() override { ++record_.closed; }
    void Push(const operations::ProgressState& state) override { record_.pushes.push_back(state); }
    // Reads the flag afresh on every call, so a test can set it from a callback in the middle of a
    // run.
    bool StopRequested() const override { return record_.stop; }
    // There is no real widget behind this window, so callers must cope with null.
    QWidget* InputWindow() override { return nullptr; }

private:
    ProgressRecord& record_;
};

struct WaitRecord {
    std::vector<std::pair<QString, QString>> shown; // caption, message
    int opened = 0;
    int closed = 0;
};

// Follows the same scheme as the progress window: construction and destruction are counted, and
// the texts stay in the record afterwards.
class RecordingWait : public operations::WaitWindow {
public:
    explicit RecordingWait(WaitRecord& record) : record_(record) { ++record_.opened; }
    ~RecordingWait() override { ++record_.closed; }
    void Show(const QString& caption, const QString& message) override {
        record_.shown.emplace_back(caption, message);
    }

private:
    WaitRecord& record_;
};

// Prompts answered from queues; every question is recorded.
class ScriptedPrompts : public operations::OperationPrompts {
public:
    std::vector<RecordedMessage> messages;
    // Queued answers are used up in order; after the last one the defaults apply, so a test
    // scripts just the answers it cares about.
    std::deque<operations::MessageAnswer> messageAnswers; // default: Ok / Yes
    std::vector<operations::OverwriteQuestion> overwriteQuestions;
    std::deque<operations::OverwriteDecision> overwriteAnswers; // default: yes
    // Not a queue: the same choice is returned each time until the test changes it, and an empty
    // value plays a cancelled dialog. packChoice and saveChoice work the same way.
    std::optional<operations::DirectoryChoice> directory;
    std::vector<std::pair<QString, bool>> directoryRequests;
    std::optional<operations::PackChoice> packChoice;
    QStringList packRequests;
    std::optional<operations::SaveChoice> saveChoice;
    std::vector<QString> saveRequests;
    std::deque<operations::UpdateAnswer> updateAnswers;
    std::vector<QString> updateQuestions;
    ProgressRecord extractProgress;
    ProgressRecord packProgress;
    WaitRecord wait;

    operations::MessageAnswer Message(const QString& text, const QString& title,
                                      operations::MessageIcon icon,
                                      operations::MessageButtons buttons, bool) override {
        // Recorded before the answer is picked, so a message shows up whether its answer was
        // scripted or not.
        messages.push_back({text, title, icon, buttons});
        if (!messageAnswers.empty()) {
            auto answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        // The default depends on the buttons offered: Ok for Ok and OkCancel, Yes for the two
        // kinds with a Yes button. The prompt thus never returns a default that its box lacks.
        return buttons == operations::MessageButtons::Ok ||
                       buttons == operations::MessageButtons::OkCancel
                   ? operations::MessageAnswer::Ok
                   : operations::MessageAnswer::Yes;
    }
    operations::OverwriteDecision Ask(const operations::OverwriteQuestion& question) override {
        overwriteQuestions.push_back(question);
        // An unscripted question is answered yes, so a test expecting no questions has to check
        // overwriteQuestions itself.
        if (overwriteAnswers.empty()) {
            return {operations::OverwriteYes, {}};
        }
        auto answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }
    std::optional<operations::DirectoryChoice> ChooseExtractDirectory(const QString& initialDir,
                                                                      bool xOption) override {
        directoryRequests.emplace_back(initialDir, xOption);
        return directory;
    }
    std::optional<operations::PackChoice> ChoosePackFiles(const QString& initialDir, bool,
                                                          bool) override {
        // The two flags are ignored; only the start directory is recorded.
        packRequests.push_back(initialDir);
        return packChoice;
    }
    std::optional<operations::SaveChoice> ChooseSaveAs(const QString& initialDir) override {
        saveRequests.push_back(initialDir);
        return saveChoice;
    }
    operations::UpdateAnswer ConfirmUpdate(const QString& message) override {
        updateQuestions.push_back(message);
        if (updateAnswers.empty()) {
            return operations::UpdateAnswer::Yes;
        }
        auto answer = updateAnswers.front();
        updateAnswers.pop_front();
        return answer;
    }
    std::unique_ptr<operations::ProgressWindow> OpenExtractProgress() override {
        // Every window opened writes into the same member, so the record spans all runs of a test
        // unless it is reset.
        return std::make_unique<RecordingProgress>(extractProgress);
    }
    std::unique_ptr<operations::ProgressWindow> OpenPackProgress() override {
        return std::make_unique<RecordingProgress>(packProgress);
    }
    std::unique_ptr<operations::WaitWindow> OpenWaitWindow() override {
        return std::make_unique<RecordingWait>(wait);
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& message : messages) {
            texts << message.text;
        }
        return texts;
    }
};

// A main window over the listing of a real archive: the listing is made
// with the real LZH library (never through the door under test, so a
// recording door records only the operation's own runs).
class ListedWindow : public operations::OperationWindow {
public:
    QString archivePath = QStringLiteral("newfile.lzh");
    app::ArchiveKind kind = app::ArchiveKind::Lzh;
    fs::path workDirectory;
    // MarkedEntries() hands out pointers into this vector. Load() and ClearArchive() invalidate
    // them, so they must not be kept across a new listing.
    std::vector<contents::ArchiveEntry> entries;
    QStringList directories;
    // Row numbers into entries. A set keeps them unique and in ascending order, so marked entries
    // come out in listing order whatever order they were marked in.
    std::set<int> marked;
    int listings = 0;
    bool lastListingOk = true;
    int cleared = 0;
    bool escapeCloses = true;
    // Empty until the operation first sets it, which lets a test tell "never touched" from
    // "switched off".
    std::optional<bool> openAndEnd;
    // The whole history is kept: front() shows the states at the start of a run and back() those
    // left at its end.
    std::vector<contents::CommandStates> states;
    // Set in a callback to observe the window in the middle of a run.
    std::function<void()> onStates;

    QString ArchivePath() const override { return archivePath; }
    app::ArchiveKind ArchiveKind() const override { return kind; }
    fs::path WorkDirectory() const override { return workDirectory; }
    std::vector<const contents::ArchiveEntry*> MarkedEntries() const override {
        std::vector<const contents::ArchiveEntry*> result;
        for (int row : marked) {
            // The row is not checked, so marks must be cleared or replaced whenever the entries
            // change.
            result.push_back(&entries[std::size_t(row)]);
        }
        return result;
    }
    qsizetype ShownEntryCount() const override { return qsizetype(entries.size()); }
    qsizetype DirectoryItemCount() const override { return directories.size(); }
    QStringList ListedPaths() const override {
        QStringList paths;
        for (const auto& entry : entries) {
            paths << entry.Path();
        }
        return paths;
    }
    bool ListArchive() override {
        // Counts the listings requested through the interface. A test calling Load() directly does
        // not raise the number.
        ++listings;
        lastListingOk = Load();
        return lastListingOk;
    }
    void ClearArchive() override {
        ++cleared;
        entries.clear();
        directories.clear();
        marked.clear();
    }
    void SetCommandStates(const contents::CommandStates& s) override {
        // Stored before the callback runs, so onStates can already read the new states from
        // states.back().
        states.push_back(s);
        if (onStates) {
            onStates();
        }
    }
    void SetOpenAndEndEnabled(bool enabled) override { openAndEnd = enabled; }
    void SetEscapeCloses(bool on) override { escapeCloses = on; }
    void FocusList() override {}

    // Lists the archive file with the real library; false when it fails.
    bool Load() {
        // Cleared before anything can fail, so an unsuccessful load leaves an empty window instead
        // of entries from an earlier archive.
        entries.clear();
        directories.clear();
        marked.clear();
        const fs::path file = operations::ArchiveFile(*this);
        // Archives of other kinds give false here; tests for them fill in the entries themselves.
        if (kind != app::ArchiveKind::Lzh) {
            return false;
        }
        const QString argument = operations::ArchiveCommandArgument(*this);
        lha::Session session;
        // The parser gets the same argument that was used in the command, along with the listing's
        // text.
        const auto result = lha::runCommand(session, ("l -x " + argument).toStdString());
        if (result.status != 0) {
            return false;
        }
        auto parsed = contents::ParseListing(result.output, kind, argument);
        if (!parsed.ok) {
            return false;
        }
        entries = std::move(parsed.listing.entries);
        directories = parsed.listing.directories;
        return true;
    }
    void MarkAll() {
        for (int i = 0; i < int(entries.size()); ++i) {
            marked.insert(i);
        }
    }
    // Marks the entries whose true paths are given.
    void Mark(const QStringList& paths) {
        for (int i = 0; i < int(entries.size()); ++i) {
            // Adds to the marks already present, so clear them first to mark nothing else. A path
            // that is not listed is passed over without an error.
            if (paths.contains(entries[std::size_t(i)].Path())) {
                marked.insert(i);
            }
        }
    }
};

// A small tmpfs mounted for one test: the full disk. Only root may mount;
// tests skip when the mount fails.
class SmallVolume {
public:
    // The directory is created even without the rights to mount; mounted() then stays false, and
    // the caller has to check it before relying on the size limit.
    explicit SmallVolume(const fs::path& where, const std::string& size = "3m") : where_(where) {
        fs::create_directories(where_);
        if (::geteuid() != 0) {
            return;
        }
        const std::string options = "size=" + size;
        // The size option caps the volume, 3m by default, so that a file of a few megabytes is
        // enough to fill it.
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallVolume() {
        // Unmounts only what this object mounted. MNT_DETACH detaches the volume at once even if a
        // file on it is still open, so the surrounding directory can be removed afterwards.
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// A macro and not a function because GTEST_SKIP returns from the function it stands in; it has to
// expand in the test body to end the test. The do/while wrapper makes it behave as a single
// statement, also under an if without braces.
#define KIRI_REQUIRE_MOUNT(volume)                                                                 \
    do {                                                                                           \
        if (!(volume).mounted()) {                                                                 \
            GTEST_SKIP() << "a tmpfs cannot be mounted here (not root?)";                          \
        }                                                                                          \
    } while (0)

} // namespace kiri::test
