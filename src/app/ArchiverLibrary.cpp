/*
 * Finds the line that explains a failed run, and builds the result of one that could not run.
 */
#include "app/ArchiverLibrary.h"

namespace kiri::app {

std::string RunRecords::FirstFailureLine() const {
    if (!reason.empty()) {
        return reason;
    }
    for (const MemberOutcome& member : members) {
        if (member.kind == MemberOutcome::Kind::Failed) {
            return member.failureLine;
        }
    }
    return {};
}

ArchiverRun ArchiverRun::CouldNotRun(std::string reason) {
    RunRecords records;
    // Copied, since the next line still moves the text into the output.
    records.reason = reason;
    return {2, std::move(reason), std::move(records)};
}

} // namespace kiri::app
