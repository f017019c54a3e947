// Drag and drop between processes: files dropped onto kiri from a drag
// source, marked entries dragged out of kiri onto a recording drop target
// and onto another kiri, all through the X server's XDND protocol with
// the pointer driven by XTest.
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

namespace kiri::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string PackTitle = "ファイルの圧縮";

struct Point {
    int x = 0;
    int y = 0;
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string window;
    Point At(double fx, double fy) const { return {x + int(width * fx), y + int(height * fy)}; }
};

std::string Xdo(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv).out;
}

// Waits for `done` for up to `tenths` tenths of a second (half a minute
// unless told); false when it never came.
bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The first window whose title matches `pattern`; empty when none shows
// within `tenths` tenths of a second.
std::string FindWindow(const std::string& pattern, int tenths = 300) {
    std::string id;
    WaitFor(
        [&] {
            const std::string out = Xdo({"search", "--onlyvisible", "--name", pattern});
            id = out.substr(0, out.find('\n'));
            return !id.empty();
        },
        tenths);
    return id;
}

// Answers the box titled `title` with `key`; false when none showed.
bool Answer(const std::string& title, const std::string& key = "Return", int tenths = 300) {
    const std::string box = FindWindow(title, tenths);
    if (box.empty()) {
        return false;
    }
    Xdo({"windowactivate", "--sync", box});
    Xdo({"key", key});
    return WaitFor([&] {
        return Xdo({"search", "--onlyvisible", "--name", title}).find(box) == std::string::npos;
    });
}

Geometry GeometryOf(const std::string& window) {
    std::map<std::string, int> values;
    const std::string out = Xdo({"getwindowgeometry", "--shell", window});
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"], window};
}

Geometry Place(const std::string& window, int x, int y) {
    Xdo({"windowmove", "--sync", window, std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(200ms);
    return GeometryOf(window);
}

void MoveTo(Point p) {
    Xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
}

// Presses at `from`, moves in steps to `to` and releases there, with Ctrl
// held at the drop when asked.
void Drag(Point from, Point to, bool ctrl = false) {
    MoveTo(from);
    std::this_thread::sleep_for(300ms);
    Xdo({"mousedown", "1"});
    std::this_thread::sleep_for(200ms);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        std::this_thread::sleep_for(60ms);
    }
    if (ctrl) {
        Xdo({"keydown", "ctrl"});
    }
    // Hover a while, moving a little, so that the target has answered the
    // position before the release even on a busy machine.
    MoveTo({to.x + 2, to.y + 2});
    std::this_thread::sleep_for(400ms);
    MoveTo({to.x + 3, to.y + 3});
    std::this_thread::sleep_for(300ms);
    Xdo({"mouseup", "1"});
    if (ctrl) {
        Xdo({"keyup", "ctrl"});
    }
    std::this_thread::sleep_for(300ms);
}

// Drags from `from` to `to` until the box titled `title` answers the drop,
// up to three times: on a busy X server a drop can end before the target
// has accepted it, and then nothing is dropped at all.
bool DropAnswered(Point from, Point to, const std::string& title, bool ctrl = false,
                  const std::string& key = "Return") {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Drag(from, to, ctrl);
        if (Answer(title, key, 150)) {
            return true;
        }
    }
    return false;
}

class XdndTest : public ::testing::Test {
protected:
    XdndTest() {
        for (const char* dir : {"config", "data", "run", "tmp", "files"}) {
            fs::create_directories(temp / dir);
        }
        fs::permissions(temp / "run", fs::perms::owner_all);
    }
    ~XdndTest() override {
        for (const int pid : copies) {
            ::kill(pid, SIGTERM);
        }
    }

    fs::path File(const std::string& name, const std::string& content) {
        const fs::path path = temp / "files" / name;
        fs::create_directories(path.parent_path());
        writeFile(path, content);
        return path;
    }
    // An archive of `files` (relative path -> content) with their paths.
    fs::path Archive(const std::string& name, const std::map<std::string, std::string>& files) {
        const fs::path scratch = temp / ("scratch-" + name);
        std::vector<std::string> argv{builtProgram("kiri-lha").string(), "a", "-x1",
                                      (temp / "files" / name).string()};
        for (const auto& [path, content] : files) {
            fs::create_directories((scratch / path).parent_path());
            writeFile(scratch / path, content);
            argv.push_back(path);
        }
        EXPECT_EQ(runProcess(argv, scratch).exitCode, 0);
        return temp / "files" / name;
    }
    std::string Listing(const fs::path& archive) {
        return runProcess({builtProgram("kiri-lha").string(), "l", archive.string()}).out;
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((temp / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((temp / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((temp / "run").string()));
        environment.insert("TMPDIR", QString::fromStdString((temp / "tmp").string()));
        return environment;
    }
    QProcess& Start(const fs::path& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromStdString(program.string()), arguments);
        EXPECT_TRUE(process->waitForStarted());
        processes.push_back(std::move(process));
        return *processes.back();
    }
    // kiri on `archive`, its window moved to (x, y).
    Geometry Kiri(const fs::path& archive, int x, int y) {
        Start(builtProgram("kiri"), {QString::fromStdString(archive.string())});
        const std::string window = FindWindow(archive.filename().string());
        EXPECT_FALSE(window.empty()) << "no window for " << archive;
        return Place(window, x, y);
    }
    Geometry Source(const std::vector<std::string>& items) {
        // One source at a time, so that the press lands on the new one.
        if (lastSource) {
            lastSource->kill();
            lastSource->waitForFinished();
        }
        const std::string title = "kiri-test-drag-source-" + std::to_string(++sources);
        QStringList arguments{QString::fromStdString(title)};
        for (const std::string& item : items) {
            arguments << QString::fromStdString(item);
        }
        lastSource = &Start(builtProgram("viewers_DragSource"), arguments);
        return Place(FindWindow(title + "$"), 40, 40);
    }
    Geometry Target() {
        Start(builtProgram("viewers_DropTarget"),
              {"kiri-test-drop-target", QString::fromStdString(record().string())});
        return Place(FindWindow("kiri-test-drop-target"), 40, 600);
    }
    fs::path record() const { return temp / "record.txt"; }
    // Marks every entry of the kiri window at `geometry` (its 全ﾏｰｸ button).
    void MarkAll(const Geometry& geometry) {
        Xdo({"windowactivate", "--sync", geometry.window});
        Xdo({"key", "alt+a"});
        std::this_thread::sleep_for(300ms);
    }
    // The directories drags have extracted into, below every work directory.
    std::vector<fs::path> DragDirectories() const {
        std::vector<fs::path> found;
        for (const auto& work : fs::directory_iterator(temp / "tmp")) {
            if (!work.is_directory()) {
                continue;
            }
            for (const auto& item : fs::directory_iterator(work.path())) {
                if (item.path().filename().string().rfind(".drag", 0) == 0) {
                    found.push_back(item.path());
                }
            }
        }
        return found;
    }
    // kiri's list, where a press starts a drag of the marks.
    static Point ListPoint(const Geometry& kiri) { return kiri.At(0.3, 0.4); }

    TempDir temp;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<int> copies;
    int sources = 0;
    QProcess* lastSource = nullptr;
};

TEST_F(XdndTest, DroppedFilesAreOpenedOrPacked) {
    const fs::path open = Archive("open.lzh", {{"FIRST.TXT", "first"}});
    const Geometry kiri = Kiri(open, 500, 100);
    const Point onKiri = kiri.At(0.5, 0.5);

    // One file with a blank and Japanese characters in its name: packed.
    const fs::path one = File("メモ one.txt", "one");
    // The pack ends with its completion message.
    EXPECT_TRUE(DropAnswered(Source({one.string()}).At(0.5, 0.5), onKiri, PackTitle));
    EXPECT_NE(Listing(open).find("メモ one.txt"), std::string::npos) << Listing(open);

    // Several with Ctrl, one of them with a leading "-": all packed; a URI
    // that is no file is left out.
    const fs::path dash = File("-dash.txt", "dash");
    const fs::path plain = File("plain.txt", "plain");
    EXPECT_TRUE(DropAnswered(
        Source({dash.string(), "https://example.invalid/x.txt", plain.string()}).At(0.5, 0.5),
        onKiri, PackTitle, true));
    EXPECT_NE(Listing(open).find("-dash.txt"), std::string::npos) << Listing(open);
    EXPECT_NE(Listing(open).find("plain.txt"), std::string::npos) << Listing(open);

    // One folder: packed below its name after the question.
    File("tree/sub/leaf.txt", "leaf");
    ASSERT_TRUE(DropAnswered(Source({(temp / "files" / "tree").string()}).At(0.5, 0.5), onKiri,
                             "ｻﾌﾞﾃﾞｨﾚｸﾄﾘのドロップ"));
    // Its subdirectories too (はい); the directory mode has no completion message.
    ASSERT_TRUE(Answer("ﾌｧｲﾙの圧縮", "y"));
    EXPECT_TRUE(WaitFor([&] { return Listing(open).find("leaf.txt") != std::string::npos; }));
    EXPECT_NE(Listing(open).find("leaf.txt"), std::string::npos) << Listing(open);

    // Several without a modifier: the first archive opens here, the next in
    // a new copy; the text file is skipped.
    const fs::path here = Archive("here.lzh", {{"H.TXT", "h"}});
    const fs::path there = Archive("there.lzh", {{"T.TXT", "t"}});
    Drag(Source({here.string(), plain.string(), there.string()}).At(0.5, 0.5), onKiri);
    EXPECT_FALSE(FindWindow("here\\.lzh").empty());
    const std::string copy = FindWindow("there\\.lzh");
    ASSERT_FALSE(copy.empty());
    copies.push_back(std::atoi(Xdo({"getwindowpid", copy}).c_str()));

    // One archive: opens in place of the open one.
    const fs::path other = Archive("other.lzh", {{"O.TXT", "o"}});
    Drag(Source({other.string()}).At(0.5, 0.5), onKiri);
    EXPECT_FALSE(FindWindow("other\\.lzh").empty());
}

TEST_F(XdndTest, MarkedEntriesAreDraggedOutAsFiles) {
    const fs::path archive = Archive(
        "out.lzh", {{"A/README.TXT", "from a"}, {"B/README.TXT", "from b"}, {"TOP.TXT", "top"}});
    const Geometry kiri = Kiri(archive, 500, 100);
    const Geometry target = Target();
    // Ending on the root window extracts nothing.
    MarkAll(kiri);
    Drag(ListPoint(kiri), {1200, 980});
    EXPECT_TRUE(DragDirectories().empty());

    Drag(ListPoint(kiri), target.At(0.5, 0.5));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record()); }));
    const std::string text = readFile(record());
    const std::size_t dropped = text.find("dropped\n");
    ASSERT_NE(dropped, std::string::npos) << text;
    const std::size_t verdict = text.rfind('\n', text.size() - 2) + 1;
    const std::string passing = text.substr(8, dropped - 8);
    const std::string files = text.substr(dropped + 8, verdict - dropped - 8);
    EXPECT_EQ(text.substr(verdict, 10), "all there ") << text;
    // What was asked for on the way is what was dropped: one extraction.
    EXPECT_EQ(passing, files);
    const auto directories = DragDirectories();
    ASSERT_EQ(directories.size(), 1u);
    const fs::path into = directories[0];
    for (const char* item : {"A", "B", "TOP.TXT"}) {
        EXPECT_NE(files.find((into / item).string() + "\n"), std::string::npos) << files;
    }
    EXPECT_EQ(readFile(into / "A" / "README.TXT"), "from a");
    EXPECT_EQ(readFile(into / "B" / "README.TXT"), "from b");
    EXPECT_EQ(readFile(into / "TOP.TXT"), "top");
}

TEST_F(XdndTest, ADragOntoKiriItselfChangesNothingAndAnotherKiriPacksIt) {
    const fs::path from = Archive("from.lzh", {{"ONE.TXT", "one entry"}});
    const fs::path into = Archive("into.lzh", {{"Z.TXT", "z"}});
    const std::string before = readFile(from);
    const Geometry first = Kiri(from, 40, 100);
    const Geometry second = Kiri(into, 650, 100);
    MarkAll(first);

    // Onto its own window, list and buttons alike.
    Drag(ListPoint(first), first.At(0.85, 0.3));
    Drag(ListPoint(first), first.At(0.2, 0.7));
    EXPECT_EQ(readFile(from), before);
    EXPECT_TRUE(DragDirectories().empty());

    EXPECT_TRUE(DropAnswered(ListPoint(first), second.At(0.5, 0.5), PackTitle));
    EXPECT_NE(Listing(into).find("ONE.TXT"), std::string::npos) << Listing(into);
    EXPECT_EQ(readFile(from), before);
}

// The menu window (MenuType=0) takes the same drops and drags.
TEST_F(XdndTest, TheMenuWindowPacksADroppedFileAndDragsEntriesOut) {
    writeFile(temp / "config" / "kiri" / "KIRI.INI",
              "[IniNew]\nNewFlag=Yes\n[Flags]\nMenuType=0\nUnpackFlag=1\nEndFlag=1\n");
    const fs::path archive = Archive("menu.lzh", {{"M/ONE.TXT", "one"}});
    const Geometry kiri = Kiri(archive, 500, 100);
    const Geometry target = Target();

    EXPECT_TRUE(DropAnswered(Source({File("dropped.txt", "dropped").string()}).At(0.5, 0.5),
                             kiri.At(0.5, 0.6), PackTitle));
    EXPECT_NE(Listing(archive).find("dropped.txt"), std::string::npos) << Listing(archive);

    Xdo({"windowactivate", "--sync", kiri.window});
    Xdo({"key", "ctrl+a"});
    std::this_thread::sleep_for(300ms);
    Drag(kiri.At(0.3, 0.5), target.At(0.5, 0.5));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record()); }));
    const auto directories = DragDirectories();
    ASSERT_EQ(directories.size(), 1u);
    EXPECT_EQ(readFile(directories[0] / "M" / "ONE.TXT"), "one");
    EXPECT_EQ(readFile(directories[0] / "dropped.txt"), "dropped");
}

} // namespace
} // namespace kiri::test
