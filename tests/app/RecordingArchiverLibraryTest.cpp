/*
 * Checks a fake archiver library that runs no archiver: it hands out prepared answers and logs
 * what it was asked. A run is matched against the scripted commands by exact text, then takes the
 * next queued answer, then the default. Runs and mode changes share one log in call order, and
 * each run in it also carries the modes in force at that moment. The cases cover the choice of
 * answer, the records an answer may carry, and the log.
 */
#include "app/RecordingArchiverLibrary.h"

#include <gtest/gtest.h>

namespace kiri::app {
namespace {

using Call = RecordingArchiverLibrary::Call;

TEST(RecordingArchiverLibrary, AnswersFromTheScriptThenTheQueueThenTheDefault) {
    RecordingArchiverLibrary library;
    // Two answers for one command text are given out in turn.
    library.script("l -x a.lzh ", {0, "first listing"});
    library.script("l -x a.lzh ", {0, "second listing"});
    library.script("e -p a.lzh  out/ A.TXT", {1, "failed"});
    library.queue({0, "queued 1"});
    library.queue({0, "queued 2"});
    library.setDefault({2, "default"});

    struct Step {
        const char* command;
        int result;
        const char* output;
    };
    // "other" has no script and takes from the queue, even between the two listings, while
    // scripted commands leave the queue alone. When both queued answers are used up, the default
    // with result 2 replies.
    for (const Step& step : {
             Step{"l -x a.lzh ", 0, "first listing"}, Step{"other", 0, "queued 1"},
             Step{"l -x a.lzh ", 0, "second listing"},
             Step{"l -x a.lzh ", 0, "second listing"}, // the last answer keeps answering
             Step{"e -p a.lzh  out/ A.TXT", 1, "failed"}, Step{"other", 0, "queued 2"},
             Step{"other", 2, "default"}, Step{"l -x A.LZH ", 2, "default"}, // exact text only
         }) {
        SCOPED_TRACE(step.command);
        auto run = library.run(ArchiveKind::Lzh, step.command);
        EXPECT_EQ(run.result, step.result);
        EXPECT_EQ(run.output, step.output);
    }
}

TEST(RecordingArchiverLibrary, ScriptedAnswersReplayTheirRecords) {
    using Kind = MemberOutcome::Kind;
    RecordingArchiverLibrary library;
    // The outcomes are replayed as given and not worked out from the command, which is why "e" can
    // appear here though the command does not name it. The counts follow from the kinds: one
    // added, one replaced, one failed, and NotNewer counted as skipped.
    library.script("a x.lzh  b c d", RecordingArchiverLibrary::Answer(
                                         1, "text",
                                         {{Kind::Added, "b", "", ""},
                                          {Kind::NotNewer, "c", "", ""},
                                          {Kind::Failed, "d", "no such file", "d: no such file"},
                                          {Kind::Replaced, "e", "", ""}}));
    // No members, but a failure line for the run as a whole. That is enough for the run to have
    // records, and FirstFailureLine then returns this line.
    library.queue(RecordingArchiverLibrary::Answer(2, "cannot run\n", {}, "cannot run"));
    library.queue({0, "text alone"});

    const ArchiverRun added = library.run(ArchiveKind::Lzh, "a x.lzh  b c d");
    ASSERT_TRUE(added.records);
    const RunCounts& counts = added.records->counts;
    EXPECT_EQ(added.output, "text");
    EXPECT_EQ(added.records->members.size(), 4u);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.replaced, 1u);
    EXPECT_EQ(counts.skipped, 1u);
    EXPECT_EQ(counts.failed, 1u);
    // The line comes from the last field of the failed member, not from its shorter reason "no
    // such file".
    EXPECT_EQ(added.records->FirstFailureLine(), "d: no such file");

    const ArchiverRun refused = library.run(ArchiveKind::Lzh, "other");
    ASSERT_TRUE(refused.records);
    EXPECT_EQ(refused.records->FirstFailureLine(), "cannot run");
    // An answer of text alone has no records, as an old ZIP module's runs.
    EXPECT_FALSE(library.run(ArchiveKind::Zip, "other").records);
}

TEST(RecordingArchiverLibrary, RecordsRunsAndModeCallsInOrder) {
    RecordingArchiverLibrary library;
    library.setZipAvailable(false);
    EXPECT_FALSE(library.zipAvailable());
    // The modes before any change are background 0 and cursor 1. The first run below must log
    // exactly these.
    EXPECT_EQ(library.backgroundMode(), 0);
    EXPECT_EQ(library.cursorMode(), 1);

    std::vector<std::string> seenDuringRuns;
    // The hook is called for runs and not for mode changes: two commands are seen although four
    // calls are logged.
    library.onRun([&](const Call& call) { seenDuringRuns.push_back(call.command); });

    // An invented address that the test never follows. It serves to show that the same pointer
    // arrives in the log.
    auto* window = reinterpret_cast<QWidget*>(0x1);
    library.run(ArchiveKind::Zip, "-lv /a.zip");
    // Both modes change between the two runs, so the first must keep 0 and 1 in its log entry
    // while the second shows 1 and 0. A log that looked up the modes later would give both runs
    // the same values.
    library.setLhaBackgroundMode(1);
    library.setLhaCursorMode(0);
    library.run(ArchiveKind::Lzh, "a new.lzh  x.c", "/work", window);

    EXPECT_EQ(library.commands(), (std::vector<std::string>{"-lv /a.zip", "a new.lzh  x.c"}));
    EXPECT_EQ(seenDuringRuns, library.commands());
    EXPECT_EQ(library.modeCalls(), (std::vector<std::string>{"background 1", "cursor 0"}));

    const auto& calls = library.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].type, Call::Type::Run);
    EXPECT_EQ(calls[0].kind, ArchiveKind::Zip);
    EXPECT_EQ(calls[0].backgroundMode, 0);
    EXPECT_EQ(calls[0].cursorMode, 1);
    EXPECT_EQ(calls[1].type, Call::Type::BackgroundMode);
    EXPECT_EQ(calls[1].flag, 1);
    EXPECT_EQ(calls[2].type, Call::Type::CursorMode);
    EXPECT_EQ(calls[2].flag, 0);
    EXPECT_EQ(calls[3].kind, ArchiveKind::Lzh);
    EXPECT_EQ(calls[3].workingDirectory, "/work");
    EXPECT_EQ(calls[3].inputWindow, window);
    EXPECT_EQ(calls[3].backgroundMode, 1);
    EXPECT_EQ(calls[3].cursorMode, 0);

    library.clearCalls();
    EXPECT_TRUE(library.calls().empty());
}

} // namespace
} // namespace kiri::app
