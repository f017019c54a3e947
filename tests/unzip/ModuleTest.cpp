// The module's C entry points, through dlopen of the built libkiri-unzip.so
// as the application binds it.

#include "ZipBuilder.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace kiri::test;

namespace {

class Module {
public:
    Module() : handle_(dlopen(KIRI_LIB_DIR "/libkiri-unzip.so", RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle_) {
            dlclose(handle_);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    template <typename F> F entry(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    bool loaded() const { return handle_ != nullptr; }

private:
    void* handle_;
};

using GetVersion = unsigned short (*)();
using SetMode = void (*)(int);
using UnZip = int (*)(const char*, char*, unsigned long);
using LastSize = unsigned long (*)();
using CopyLast = unsigned long (*)(char*, unsigned long);

} // namespace

TEST(Module, ExportsTheEntryPointsAndHandsOverOutputOfAnyLength) {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    auto getVersion = module.entry<GetVersion>("UnZipGetVersion");
    auto setBackground = module.entry<SetMode>("UnZipSetBackGroundMode");
    auto setCursor = module.entry<SetMode>("UnZipSetCursorMode");
    auto unZip = module.entry<UnZip>("UnZip");
    auto lastSize = module.entry<LastSize>("UnZipGetLastOutputSize");
    auto copyLast = module.entry<CopyLast>("UnZipCopyLastOutput");
    ASSERT_TRUE(getVersion && setBackground && setCursor && unZip && lastSize && copyLast);
    EXPECT_GE(getVersion(), 60);
    setBackground(0);
    setCursor(1);

    TempDir dir;
    std::vector<ZipEntry> entries;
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
    ASSERT_EQ(unZip(command.c_str(), small.data(), 100), 0);
    std::string start(small.data());
    EXPECT_LE(start.size(), 99u);
    EXPECT_EQ(small[100], '\x7f');
    unsigned long fullSize = lastSize();
    ASSERT_GT(fullSize, 10000u);
    std::string whole(fullSize + 1, '\0');
    EXPECT_EQ(copyLast(whole.data(), whole.size()), fullSize);
    whole.resize(fullSize);
    EXPECT_TRUE(whole.starts_with(start));
    EXPECT_GT(start.size(), 90u); // cut at most a character short
    EXPECT_NE(whole.find("^ディレクトリ/ファイル199.txt\n"), std::string::npos);
    EXPECT_EQ(whole.substr(whole.rfind('-') + 2 + 22, 8), "     200");

    // Cut inside a multi-byte character: the whole character is left out.
    std::size_t inName = whole.find("ディ") + 1;
    std::vector<char> cut(inName + 1);
    ASSERT_EQ(copyLast(cut.data(), cut.size()), inName - 1);
    EXPECT_EQ(std::string(cut.data()), whole.substr(0, inName - 1));

    // Failure: non-zero, the reason in the output; a zero-size buffer is left alone.
    char one = 'x';
    const std::string missing = "-lv " + (dir / "missing.zip").string() + " ";
    EXPECT_NE(unZip(missing.c_str(), &one, 0), 0);
    EXPECT_EQ(one, 'x');
    std::string reason(lastSize() + 1, '\0');
    copyLast(reason.data(), reason.size());
    EXPECT_NE(reason.find("missing.zip"), std::string::npos);

    // Extraction through the module.
    const std::string extract = " -xv -o -j " + (dir / "many.zip").string() + "  " +
                                (dir / "out").string() + "/ ディレクトリ/ファイル7.txt";
    char output[32000];
    ASSERT_EQ(unZip(extract.c_str(), output, sizeof output), 0) << output;
    EXPECT_EQ(readFile(dir / "out/ファイル7.txt"), "member 7");
}
