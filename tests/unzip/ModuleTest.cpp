// The module's C entry points, through dlopen of the built libkiri-unzip.so
// as the application binds it.

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "unzip/UnzipModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kiri::test;

namespace {

// Owns one dlopen handle for the length of a test. The pointers that entry() returns lead into the
// loaded library, so they may be called only while this object lives. Copying is deleted because
// two owners would close the same handle twice.
class Module {
public:
    // RTLD_NOW binds undefined symbols at load time, so an unresolved one leaves handle_ null and
    // shows in loaded() instead of breaking a later call.
    Module() : handle_(dlopen(KIRI_LIB_DIR "/libkiri-unzip.so", RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle_) {
            dlclose(handle_);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // F is taken on trust and has to match the exported function's real signature. An unknown name
    // gives a null pointer.
    template <typename F> F entry(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    bool loaded() const { return handle_ != nullptr; }

private:
    void* handle_;
};

using GetVersion = unsigned short (*)();
using SetMode = void (*)(int);
using UnZipEntry = int (*)(const char*, char*, unsigned long);
using LastSize = unsigned long (*)();
using CopyLast = unsigned long (*)(char*, unsigned long);

} // namespace

TEST(Module, ExportsTheEntryPointsAndHandsOverOutputOfAnyLength) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    auto getVersion = module.entry<GetVersion>("UnZipGetVersion");
    auto setBackground = module.entry<SetMode>("UnZipSetBackGroundMode");
    auto setCursor = module.entry<SetMode>("UnZipSetCursorMode");
    auto unZip = module.entry<UnZipEntry>("UnZip");
    auto lastSize = module.entry<LastSize>("UnZipGetLastOutputSize");
    auto copyLast = module.entry<CopyLast>("UnZipCopyLastOutput");
    ASSERT_TRUE(getVersion && setBackground && setCursor && unZip && lastSize && copyLast);
    EXPECT_GE(getVersion(), 60);
    setBackground(0);
    setCursor(1);

    TempDir dir;
    std::vector<ZipEntry> entries;
    // Two hundred names of multi-byte characters push the listing past the 10000 bytes required
    // below, far beyond the small buffer.
    for (int i = 0; i < 200; ++i) {
        ZipEntry e;
        e.name = "ディレクトリ/ファイル" + std::to_string(i) + ".txt";
        e.data = "member " + std::to_string(i);
        entries.push_back(e);
    }
    writeFile(dir / "many.zip", buildZip(entries));
    const std::string command = "-lv " + (dir / "many.zip").string() + " ";

    // A small buffer gets the beginning, zero-terminated, not cut inside a character.
    std::vector<char> small(101, '\x7f');
    // The buffer has 101 bytes but the call is told 100, so the last one keeps its 0x7f unless the
    // module writes past the size it was given. The terminator takes one of the 100, which leaves
    // at most 99 bytes of text.
    ASSERT_EQ(unZip(command.c_str(), small.data(), 100), 0);
    std::string start(small.data());
    EXPECT_LE(start.size(), 99u);
    EXPECT_EQ(small[100], '\x7f');
    // The size leaves out the terminator, hence the extra byte in the buffer below. copyLast hands
    // over the output of the same run again, without a second UnZip call.
    unsigned long fullSize = lastSize();
    ASSERT_GT(fullSize, 10000u);
    std::string whole(fullSize + 1, '\0');
    EXPECT_EQ(copyLast(whole.data(), whole.size()), fullSize);
    whole.resize(fullSize);
    EXPECT_TRUE(whole.starts_with(start));
    EXPECT_GT(start.size(), 90u); // cut at most a character short
    EXPECT_NE(whole.find("^ディレクトリ/ファイル199.txt\n"), std::string::npos);
    // The last "-" ends the dash line; adding 2 steps over it and the newline. In the totals line
    // the count is right-aligned in the eight columns from 22: five blanks and "200".
    EXPECT_EQ(whole.substr(whole.rfind('-') + 2 + 22, 8), "     200");

    // Cut inside a multi-byte character: the whole character is left out.
    std::size_t inName = whole.find("ディ") + 1;
    // inName is the offset of the second byte of a three-byte character. If the character starts
    // at 50, inName is 51 and the buffer has 52 bytes: 51 fit before the terminator, one byte into
    // the character, so 50 is the expected length.
    std::vector<char> cut(inName + 1);
    ASSERT_EQ(copyLast(cut.data(), cut.size()), inName - 1);
    EXPECT_EQ(std::string(cut.data()), whole.substr(0, inName - 1));

    // Failure: non-zero, the reason in the output; a zero-size buffer is left alone.
    char one = 'x';
    const std::string missing = "-lv " + (dir / "missing.zip").string() + " ";
    EXPECT_NE(unZip(missing.c_str(), &one, 0), 0);
    EXPECT_EQ(one, 'x');
    // The failed run has replaced the listing as the last output, so both the size and the text
    // are now those of its message.
    std::string reason(lastSize() + 1, '\0');
    copyLast(reason.data(), reason.size());
    EXPECT_NE(reason.find("missing.zip"), std::string::npos);

    // Extraction through the module.
    const std::string extract = " -xv -o -j " + (dir / "many.zip").string() + "  " +
                                (dir / "out").string() + "/ ディレクトリ/ファイル7.txt";
    char output[32000];
    // With -j the member loses its directory part, so it is looked for directly under "out".
    ASSERT_EQ(unZip(extract.c_str(), output, sizeof output), 0) << output;
    EXPECT_EQ(readFile(dir / "out/ファイル7.txt"), "member 7");
}

namespace {

// The session entries of the module as built.
struct SessionEntries {
    // The types come from the declarations in the module's header. An operand of decltype is not
    // evaluated, so the test needs no link to the library, and a changed signature in the header
    // reaches these pointers by itself.
    explicit SessionEntries(const Module& module)
        : open(module.entry<decltype(&UnZipOpenSession)>("UnZipOpenSession")),
          close(module.entry<decltype(&UnZipCloseSession)>("UnZipCloseSession")),
          run(module.entry<decltype(&UnZipRunSession)>("UnZipRunSession")),
          output(module.entry<decltype(&UnZipSessionOutput)>("UnZipSessionOutput")),
          outcomes(module.entry<decltype(&UnZipSessionOutcomes)>("UnZipSessionOutcomes")),
          listed(module.entry<decltype(&UnZipSessionListed)>("UnZipSessionListed")),
          reason(module.entry<decltype(&UnZipSessionReason)>("UnZipSessionReason")) {}
    bool complete() const { return open && close && run && output && outcomes && listed && reason; }

    decltype(&UnZipOpenSession) open;
    decltype(&UnZipCloseSession) close;
    decltype(&UnZipRunSession) run;
    decltype(&UnZipSessionOutput) output;
    decltype(&UnZipSessionOutcomes) outcomes;
    decltype(&UnZipSessionListed) listed;
    decltype(&UnZipSessionReason) reason;
};

// One outcome held by value. Strings compare by content, where the C record's pointers would
// compare by address.
struct Told {
    int kind;
    std::string path, reason, line;
    bool operator==(const Told&) const = default;
};

// Copies the records out, so the result stays usable after the session runs another command. A run
// without outcomes leaves count at 0, and the null array is not touched.
std::vector<Told> toldBy(const SessionEntries& entries, const UnZipSession* session) {
    unsigned long count = 0;
    const UnZipOutcome* outcomes = entries.outcomes(session, &count);
    std::vector<Told> told;
    for (unsigned long i = 0; i < count; ++i) {
        told.push_back({outcomes[i].kind, outcomes[i].path, outcomes[i].reason, outcomes[i].line});
    }
    return told;
}

} // namespace

TEST(Module, SessionsGiveTheTextAndItsRecords) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    EXPECT_GE(module.entry<GetVersion>("UnZipGetVersion")(), UNZIP_SESSION_VERSION);
    const SessionEntries entries(module);
    ASSERT_TRUE(entries.complete());
    UnZipSession* session = entries.open();
    ASSERT_NE(session, nullptr);

    TempDir dir;
    std::vector<ZipEntry> members(3);
    members[0].name = "a.txt";
    members[0].data = "alpha";
    members[1].name = "dir/";
    members[1].externalAttributes = 040755u << 16;
    members[2].name = "dir/b.txt";
    members[2].data = "beta";
    writeFile(dir / "t.zip", buildZip(members));
    const std::string archive = (dir / "t.zip").string();
    ASSERT_EQ(entries.run(session, ("-lv " + archive).c_str()), 0);
    EXPECT_EQ(entries.listed(session), 3u);
    // Starts at 7 so that the 0 expected below proves the call wrote the count.
    unsigned long count = 7;
    EXPECT_EQ(entries.outcomes(session, &count), nullptr);
    EXPECT_EQ(count, 0u);

    // A file in the way without -o, a member written, a name that is none.
    writeFile(dir / "out/a.txt", "mine");
    const std::string out = (dir / "out").string() + "/";
    // Status 1 means the command ran but a member failed; the skipped file alone is not reported
    // as a failure. A command that cannot run at all gives 2, as below.
    ASSERT_EQ(
        entries.run(session, ("-xv -j " + archive + " " + out + " a.txt dir/b.txt no.txt").c_str()),
        1);
    unsigned long size = 0;
    const std::string text = entries.output(session, &size);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(text, "    skipped: " + out + "a.txt (exists; -o replaces it)\n" +
                        " extracting: " + out + "b.txt\n" + "error: no.txt: no such member\n");
    // The records name members as the archive does, "dir/b.txt", while the text names the file
    // written, "b.txt" under -j. A line is kept just for the failure.
    EXPECT_EQ(toldBy(entries, session),
              (std::vector<Told>{
                  {UNZIP_SKIPPED, "a.txt", "exists; -o replaces it", ""},
                  {UNZIP_EXTRACTED, "dir/b.txt", "", ""},
                  {UNZIP_FAILED, "no.txt", "no such member", "error: no.txt: no such member"}}));
    // A failed member does not set the session's reason, which is for a command that could not
    // run.
    EXPECT_STREQ(entries.reason(session), "");
    EXPECT_EQ(readFile(dir / "out/a.txt"), "mine");

    // A command that cannot run: its reason, which is its text.
    const std::string missing = "-lv " + (dir / "missing.zip").string();
    EXPECT_EQ(entries.run(session, missing.c_str()), 2);
    // The size pointer may be null. The reason has no line end of its own; the text adds it.
    EXPECT_EQ(std::string(entries.output(session, nullptr)),
              std::string(entries.reason(session)) + "\n");
    EXPECT_NE(std::string(entries.reason(session)).find("missing.zip"), std::string::npos);
    // The three outcomes of the run before are gone: each run starts its records afresh.
    EXPECT_TRUE(toldBy(entries, session).empty());
    entries.close(session);
}
