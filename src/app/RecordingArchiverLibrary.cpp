/*
 * Stands in for an archiver library in tests: it notes each call in calls_ and hands out prepared
 * answers. A run is recorded with the modes in force, then shown to the onRun_ action, and is
 * answered last, from the scripted answers, the queue or the default in that order. The mode
 * setters both record their call and change the state that later runs are stamped with.
 * clearCalls() empties the record alone; modes and prepared answers remain.
 */
#include "app/RecordingArchiverLibrary.h"

namespace kiri::app {

// Derives the counts from the kinds of the members, so the two cannot disagree: two Extracted and
// one NotNewer give extracted 2, skipped 1. `result` is taken as given and not checked against
// them.
ArchiverRun RecordingArchiverLibrary::Answer(int result, std::string output,
                                             std::vector<MemberOutcome> members,
                                             std::string reason) {
    RunRecords records;
    for (const MemberOutcome& member : members) {
        RunCounts& counts = records.counts;
        switch (member.kind) {
        case MemberOutcome::Kind::Extracted:
            ++counts.extracted;
            break;
        case MemberOutcome::Kind::Skipped:
        case MemberOutcome::Kind::NotNewer:
            ++counts.skipped;
            break;
        case MemberOutcome::Kind::Added:
            ++counts.added;
            break;
        case MemberOutcome::Kind::Replaced:
            ++counts.replaced;
            break;
        case MemberOutcome::Kind::Deleted:
            ++counts.deleted;
            break;
        case MemberOutcome::Kind::Tested:
            ++counts.tested;
            break;
        case MemberOutcome::Kind::Failed:
            ++counts.failed;
            break;
        }
    }
    // Moved only after the loop above has counted them.
    records.members = std::move(members);
    records.reason = std::move(reason);
    return {result, std::move(output), std::move(records)};
}

void RecordingArchiverLibrary::script(const std::string& command, ArchiverRun answer) {
    scripted_[command].push_back(std::move(answer));
}

void RecordingArchiverLibrary::queue(ArchiverRun answer) {
    queued_.push_back(std::move(answer));
}

void RecordingArchiverLibrary::setDefault(ArchiverRun answer) {
    default_ = std::move(answer);
}

ArchiverRun RecordingArchiverLibrary::run(ArchiveKind kind, const std::string& command,
                                          const std::filesystem::path& workingDirectory,
                                          QWidget* inputWindow) {
    Call call;
    call.type = Call::Type::Run;
    call.kind = kind;
    call.command = command;
    call.workingDirectory = workingDirectory;
    call.inputWindow = inputWindow;
    call.backgroundMode = backgroundMode_;
    call.cursorMode = cursorMode_;
    // Recorded before the action runs, so that the action finds this run in calls(). The action
    // gets the local copy, which stays valid if it makes further calls and calls_ grows.
    calls_.push_back(call);
    if (onRun_) {
        onRun_(call);
    }
    // Looked up after the action, so an answer that the action scripts or queues can still serve
    // this run.
    return answerFor(command);
}

ArchiverRun RecordingArchiverLibrary::answerFor(const std::string& command) {
    if (auto found = scripted_.find(command); found != scripted_.end()) {
        auto& answers = found->second;
        // Copied, not moved, because the last answer stays in place: A and B scripted for one
        // command give A, B, B and so on. The list is not empty here, since script() creates it
        // together with its first answer.
        ArchiverRun answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        return answer;
    }
    if (!queued_.empty()) {
        ArchiverRun answer = std::move(queued_.front());
        // Unlike scripted answers, a queued one is used up, even when it is the last.
        queued_.pop_front();
        return answer;
    }
    return default_;
}

void RecordingArchiverLibrary::setLhaBackgroundMode(int flag) {
    // Kept apart from the record, so the mode outlives clearCalls().
    backgroundMode_ = flag;
    Call call;
    call.type = Call::Type::BackgroundMode;
    call.flag = flag;
    calls_.push_back(call);
}

void RecordingArchiverLibrary::setLhaCursorMode(int flag) {
    cursorMode_ = flag;
    Call call;
    call.type = Call::Type::CursorMode;
    call.flag = flag;
    calls_.push_back(call);
}

void RecordingArchiverLibrary::deferLhaDurability() {
    Call call;
    call.type = Call::Type::DeferDurability;
    calls_.push_back(call);
}

std::string RecordingArchiverLibrary::makeLhaDurable() {
    Call call;
    call.type = Call::Type::MakeDurable;
    calls_.push_back(call);
    // Empty unless failDurability() set a reason; the reason is not used up and answers later
    // calls too.
    return durabilityFailure_;
}

std::vector<std::string> RecordingArchiverLibrary::commands() const {
    std::vector<std::string> texts;
    for (const auto& call : calls_) {
        if (call.type == Call::Type::Run) {
            texts.push_back(call.command);
        }
    }
    return texts;
}

std::vector<std::string> RecordingArchiverLibrary::modeCalls() const {
    std::vector<std::string> texts;
    for (const auto& call : calls_) {
        if (call.type == Call::Type::BackgroundMode) {
            texts.push_back("background " + std::to_string(call.flag));
        } else if (call.type == Call::Type::CursorMode) {
            texts.push_back("cursor " + std::to_string(call.flag));
        }
    }
    return texts;
}

} // namespace kiri::app
