#pragma once

#include "app/ArchiverLibrary.h"
#include "operations/OperationPrompts.h"

#include <QString>
#include <cstddef>
#include <string>

namespace kiri::operations {

// Counts what the library runs of one operation really did: members done,
// and runs that failed with the library's reason, so that the messages
// afterwards tell the truth.
class RunTally {
public:
    void Done(int members = 1) { done_ += members; }
    // A run for `name` failed; the reason is the run's first failure.
    void Failed(const QString& name, const app::ArchiverRun& run, int members = 1);
    // A failure the operation found itself (a copy that could not be written).
    void FailedWith(const QString& name, const QString& reason, int members = 1);

    int DoneCount() const { return done_; }
    int FailedCount() const { return failed_; }

    // "ファイル'name'を<verb>できませんでした。" (or "%d個のファイルを…" for
    // several) and the first reason on the next line.
    QString FailureText(const QString& verb) const;

    // After an operation: the completion message (with `completionFormat`'s
    // %1 the members done) when `showCompletion` is set and something was
    // done, then the failure message when a run failed. When every run failed
    // only the failure message shows.
    void Report(OperationPrompts& prompts, bool showCompletion, const QString& completionFormat,
                const QString& title, const QString& verb) const;

    // Why a run failed, in Japanese: its records' first failure, or for a
    // run without records (a ZIP module bound the old way) its text's.
    static QString Reason(const app::ArchiverRun& run);
    // Members an LZH run really added or replaced: from its records, or for
    // a run without them from its text's report lines.
    static std::size_t Added(const app::ArchiverRun& run);

    // The first line of a library's output that says why a run failed, as
    // the library wrote it, and in Japanese.
    static QString ReasonLine(const std::string& output);
    static QString Reason(const std::string& output);
    // Whether a line of a library's output reports what was done.
    static bool IsReportLine(const QString& line);

private:
    int done_ = 0;
    int failed_ = 0;
    QString firstName_;
    QString firstReason_;
};

} // namespace kiri::operations
