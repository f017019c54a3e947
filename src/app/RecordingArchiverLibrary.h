#pragma once

#include "app/ArchiverLibrary.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kiri::app {

// A door for tests: records every call in order and answers runs from a
// script instead of running a library.
//
// A run's answer is, first that applies: the next answer scripted for its
// exact command text (the last one scripted for a command keeps answering);
// the next answer of the queue; the default answer (result 0, no output).
// An answer carries records as the real door's runs do (see Answer()); one
// with text alone stands for a ZIP module bound the old way.
class RecordingArchiverLibrary : public ArchiverLibrary {
public:
    // An answer with records: the outcomes given, their counts, and for
    // result 2 the reason; `output` is the text beside them.
    static ArchiverRun Answer(int result, std::string output,
                              std::vector<MemberOutcome> members = {}, std::string reason = {});

    struct Call {
        enum class Type { Run, BackgroundMode, CursorMode, DeferDurability, MakeDurable };
        Type type = Type::Run;
        // Runs:
        ArchiveKind kind = ArchiveKind::Lzh;
        std::string command;
        std::filesystem::path workingDirectory;
        QWidget* inputWindow = nullptr;
        // Mode calls: the value set. Runs: the modes in force during the run.
        int flag = 0;
        int backgroundMode = 0;
        int cursorMode = 0;
    };

    // Answers `command` with `answer`; several answers for one command are
    // given out in turn.
    void script(const std::string& command, ArchiverRun answer);
    // Answers the next run that has no answer of its own.
    void queue(ArchiverRun answer);
    void setDefault(ArchiverRun answer);
    void setZipAvailable(bool available) { zipAvailable_ = available; }
    // Called during every run before it is answered, e.g. to put files on
    // disk as the library would, or to press a stop button.
    void onRun(std::function<void(const Call&)> action) { onRun_ = std::move(action); }

    ArchiverRun run(ArchiveKind kind, const std::string& command,
                    const std::filesystem::path& workingDirectory = {},
                    QWidget* inputWindow = nullptr) override;
    bool zipAvailable() const override { return zipAvailable_; }
    void setLhaBackgroundMode(int flag) override;
    void setLhaCursorMode(int flag) override;
    void deferLhaDurability() override;
    std::string makeLhaDurable() override;
    // What makeLhaDurable() answers from now on (empty: success).
    void failDurability(std::string reason) { durabilityFailure_ = std::move(reason); }

    const std::vector<Call>& calls() const { return calls_; }
    // The command texts of the runs, in order.
    std::vector<std::string> commands() const;
    // The mode calls in order, as "background 1", "cursor 0", ...
    std::vector<std::string> modeCalls() const;
    int backgroundMode() const { return backgroundMode_; }
    int cursorMode() const { return cursorMode_; }
    void clearCalls() { calls_.clear(); }

private:
    ArchiverRun answerFor(const std::string& command);

    std::vector<Call> calls_;
    std::map<std::string, std::deque<ArchiverRun>> scripted_;
    std::deque<ArchiverRun> queued_;
    ArchiverRun default_;
    std::function<void(const Call&)> onRun_;
    bool zipAvailable_ = true;
    std::string durabilityFailure_;
    // The start-up modes, as the real door sets them.
    int backgroundMode_ = 0;
    int cursorMode_ = 1;
};

} // namespace kiri::app
