// The archive operations against the LZH tool they drive, in the same run:
//   - 1,000 marked members of a 100,000-member archive extracted through
//     ExtractEntries (one library run per member, the real door, the
//     program's worker thread per run, no windows) against one
//     `kiri-lha e` run extracting the same members;
//   - the corpus's 5,000 small files (--small-files) packed through PackFiles
//     (one library run per file, their flushes made together at the pack
//     command's end) against one `kiri-lha a` over the same files;
//   - 5,000 files of about 30 bytes packed the same way: the work of a run
//     itself, beside the system calls that a durable one-file append needs.
// Usage: operations-bench --work DIR [--lha PATH] [--members N] [--extract K] [--pack M]
//                         [--small-files DIR]
// Prints the best of several timings of each and their ratio; no pass/fail.

#include "app/ArchiverLibraryImpl.h"
#include "app/LibraryRunner.h"
#include "contents/ListingParser.h"
#include "lha/CommandInterpreter.h"
#include "operations/CPackProgressDlg.h"
#include "operations/ExtractOperation.h"
#include "operations/OperationPrompts.h"
#include "operations/OperationWindow.h"
#include "operations/PackOperation.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kiri;

namespace {

// Answers nothing and shows nothing: the runs alone are measured.
class SilentPrompts : public operations::OperationPrompts {
public:
    class NoProgress : public operations::ProgressWindow {
    public:
        void Push(const operations::ProgressState&) override {}
        bool StopRequested() const override { return false; }
        QWidget* InputWindow() override { return nullptr; }
    };
    class NoWait : public operations::WaitWindow {
    public:
        void Show(const QString&, const QString&) override {}
    };
    int messages = 0;

    operations::MessageAnswer Message(const QString& text, const QString&, operations::MessageIcon,
                                      operations::MessageButtons, bool) override {
        ++messages;
        std::cerr << "message: " << text.toStdString() << "\n";
        return operations::MessageAnswer::Ok;
    }
    operations::OverwriteDecision Ask(const operations::OverwriteQuestion&) override {
        return {operations::OverwriteYes, {}};
    }
    std::optional<operations::DirectoryChoice> ChooseExtractDirectory(const QString&,
                                                                      bool) override {
        return std::nullopt;
    }
    std::optional<operations::PackChoice> ChoosePackFiles(const QString&, bool, bool) override {
        return std::nullopt;
    }
    std::optional<operations::SaveChoice> ChooseSaveAs(const QString&) override {
        return std::nullopt;
    }
    operations::UpdateAnswer ConfirmUpdate(const QString&) override {
        return operations::UpdateAnswer::Cancel;
    }
    std::unique_ptr<operations::ProgressWindow> OpenExtractProgress() override {
        return std::make_unique<NoProgress>();
    }
    bool realProgressWindows = false; // the program's own progress windows (offscreen)

    std::unique_ptr<operations::ProgressWindow> OpenPackProgress() override {
        if (realProgressWindows) {
            return std::make_unique<operations::CPackProgressDlg>();
        }
        return std::make_unique<NoProgress>();
    }
    std::unique_ptr<operations::WaitWindow> OpenWaitWindow() override {
        return std::make_unique<NoWait>();
    }
};

class BenchWindow : public operations::OperationWindow {
public:
    QString archivePath;
    fs::path workDirectory;
    std::vector<contents::ArchiveEntry> marked;

    QString ArchivePath() const override { return archivePath; }
    app::ArchiveKind ArchiveKind() const override { return app::ArchiveKind::Lzh; }
    fs::path WorkDirectory() const override { return workDirectory; }
    std::vector<const contents::ArchiveEntry*> MarkedEntries() const override {
        std::vector<const contents::ArchiveEntry*> result;
        for (const auto& entry : marked) {
            result.push_back(&entry);
        }
        return result;
    }
    qsizetype ShownEntryCount() const override { return qsizetype(marked.size()); }
    qsizetype DirectoryItemCount() const override { return 0; }
    QStringList ListedPaths() const override { return {}; }
    bool ListArchive() override { return true; }
    void ClearArchive() override {}
    void SetCommandStates(const contents::CommandStates&) override {}
    void SetOpenAndEndEnabled(bool) override {}
    void SetEscapeCloses(bool) override {}
    void FocusList() override {}
};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of `runs`, each after `prepare` (not timed). The short runs of
// packing take five, so that a busy machine disturbs the least of them less.
double best(const std::function<void()>& prepare, const std::function<void()>& work, int runs = 3) {
    double least = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        least = std::min(least, seconds(work));
    }
    return least;
}

// The system calls of a plain durable one-file append, and nothing else:
// look at the file and the archive, open and read the file, open the
// archive, write the member and the end marker, flush, write the commit
// byte, flush. Timed over the same files, it shows what the system calls of
// one run per file cost on this machine (a run of ours, with the archive's
// descriptor kept and the file read ahead, makes fewer).
double appendSystemCallsAlone(const QStringList& files, const fs::path& scratch) {
    const int archive = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (archive < 0) {
        return 0;
    }
    ::close(archive);
    std::vector<std::string> paths;
    for (const QString& file : files) {
        paths.push_back(file.toStdString());
    }
    const double elapsed = seconds([&] {
        off_t end = 0;
        std::uint8_t member[4096] = {};
        for (const std::string& path : paths) {
            struct stat st {};
            ::lstat(path.c_str(), &st);
            ::lstat(scratch.c_str(), &st);
            const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ::fstat(in, &st);
            const ssize_t n = ::read(in, member + 64, sizeof member - 128);
            ::read(in, member + 64, 1);
            ::close(in);
            const int out = ::open(scratch.c_str(), O_RDWR | O_CLOEXEC);
            ::fstat(out, &st);
            const auto size = static_cast<std::size_t>(64 + std::max<ssize_t>(n, 0));
            ::pwrite(out, member + 1, size - 1, end + 1);
            ::pwrite(out, member, 1, end + static_cast<off_t>(size));
            ::fdatasync(out);
            ::pwrite(out, member, 1, end);
            ::fdatasync(out);
            ::fstat(out, &st);
            ::close(out);
            end += static_cast<off_t>(size);
        }
    });
    fs::remove(scratch);
    return elapsed;
}

void runTool(const QString& tool, const QStringList& arguments, const fs::path& directory = {}) {
    QProcess process;
    if (!directory.empty()) {
        process.setWorkingDirectory(QString::fromStdString(directory.string()));
    }
    process.start(tool, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::cerr << tool.toStdString() << " failed (" << process.exitCode() << ", "
                  << process.errorString().toStdString()
                  << "): " << process.readAllStandardError().toStdString()
                  << process.readAllStandardOutput().right(400).toStdString() << "\n";
        std::exit(1);
    }
}

void writeSmallFiles(const fs::path& root, int count, int perDirectory) {
    for (int i = 0; i < count; ++i) {
        const fs::path dir =
            perDirectory > 0 ? root / ("dir" + std::to_string(i / perDirectory)) : root;
        if (perDirectory <= 0 || i % perDirectory == 0) {
            fs::create_directories(dir);
        }
        std::ofstream(dir / ("file" + std::to_string(i) + ".txt"))
            << "member " << i << " of the bench archive\n";
    }
}

// The files of a real tree (the corpus's small group) packed through
// PackFiles with their paths (-x1), one run per file, against one
// `kiri-lha a -x1` over them, which encodes them on all its threads, and
// against the same command held to one processor.
void packCorpusFiles(const fs::path& tree, const fs::path& dir, const QString& tool,
                     app::ArchiverLibrary& door, app::Settings& settings, BenchWindow& window,
                     SilentPrompts& prompts) {
    QStringList files, relative;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        if (entry.is_regular_file()) {
            files << QString::fromStdString(entry.path().string());
            relative << QString::fromStdString(entry.path().lexically_relative(tree).string());
        }
    }
    const fs::path packed = dir / "corpus-small.lzh";
    window.archivePath = QString::fromStdString(packed.string());
    const auto fresh = [&] { fs::remove(packed); };
    bool modified = false;
    settings.FileXFlag = 1;
    operations::PackOperation pack(door, settings, window, prompts, modified);
    const double ours = best(fresh, [&] { pack.PackFiles(files, false, false); });
    settings.FileXFlag = 0;
    const QStringList peerArguments =
        QStringList{QStringLiteral("a"), QStringLiteral("-x1"), window.archivePath} + relative;
    const double peer = best(fresh, [&] { runTool(tool, peerArguments, tree); });
    const double oneCore = best(fresh, [&] {
        runTool(QStringLiteral("taskset"),
                QStringList{QStringLiteral("-c"), QStringLiteral("0"), tool} + peerArguments, tree);
    });
    std::printf("pack the corpus's %lld small files (%s)\n"
                "                               PackFiles -x1 %8.3f s   kiri-lha a -x1 %8.3f s   "
                "ratio %.2f (limit 1.5)\n"
                "  against kiri-lha a -x1 on one processor (taskset) %.3f s: ratio %.2f\n",
                static_cast<long long>(files.size()), tree.string().c_str(), ours, peer,
                ours / peer, oneCore, ours / oneCore);
    fs::remove(packed);
}

} // namespace

int main(int argc, char** argv) {
    fs::path work;
    fs::path smallFiles;
    QString tool;
    int members = 100000, extractCount = 1000, packCount = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--work") {
            work = argv[i + 1];
        } else if (option == "--lha") {
            tool = QString::fromLocal8Bit(argv[i + 1]);
        } else if (option == "--members") {
            members = std::stoi(argv[i + 1]);
        } else if (option == "--extract") {
            extractCount = std::stoi(argv[i + 1]);
        } else if (option == "--pack") {
            packCount = std::stoi(argv[i + 1]);
        } else if (option == "--small-files") {
            smallFiles = argv[i + 1];
        }
    }
    if (work.empty()) {
        std::cerr << "usage: operations-bench --work DIR [--lha PATH] [--members N] [--extract K]"
                     " [--pack M] [--small-files DIR]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (tool.isEmpty()) {
        tool = QCoreApplication::applicationDirPath() + QStringLiteral("/kiri-lha");
    }
    // The packing peer runs in the source directory: the tool's path must not depend on ours.
    tool = QFileInfo(tool).absoluteFilePath();
    const fs::path dir = work / "operations-bench";
    fs::create_directories(dir / "work");

    app::ArchiverLibraryImpl door;
    app::Settings settings;
    SilentPrompts prompts;
    BenchWindow window;
    window.workDirectory = dir / "work";

    // The archive of `members` small files in directories of 1,000, made once.
    const fs::path archive = dir / ("members-" + std::to_string(members) + ".lzh");
    if (!fs::exists(archive)) {
        std::cerr << "building " << archive << " ...\n";
        fs::remove_all(dir / "tree");
        writeSmallFiles(dir / "tree", members, 1000);
        const auto made = lha::runCommand(door.lhaSession(),
                                          "a -r2 -x1 " + (archive.string() + ".tmp"), dir / "tree");
        if (made.status != 0) {
            std::cerr << made.output;
            return 1;
        }
        fs::rename(archive.string() + ".tmp", archive);
        fs::remove_all(dir / "tree");
    }
    window.archivePath = QString::fromStdString(archive.string());
    const QString argument = operations::ArchiveCommandArgument(window);
    const auto listing = contents::ParseListing(
        lha::runCommand(door.lhaSession(), ("l -x " + argument).toStdString()).output,
        app::ArchiveKind::Lzh, argument);
    if (!listing.ok || listing.listing.entries.empty()) {
        std::cerr << "cannot list " << archive << "\n";
        return 1;
    }
    const auto& entries = listing.listing.entries;
    const std::size_t step = std::max<std::size_t>(1, entries.size() / std::size_t(extractCount));
    QStringList names;
    for (std::size_t i = step - 1; i < entries.size() && int(window.marked.size()) < extractCount;
         i += step) {
        window.marked.push_back(entries[i]);
        names << entries[i].Path();
    }

    const fs::path out = dir / "out";
    const auto clean = [&] { fs::remove_all(out); };
    operations::ExtractOperation extract(door, settings, window, prompts);
    const double ours = best(clean, [&] {
        const auto outcome = extract.ExtractEntries(QString::fromStdString(out.string()));
        if (outcome.Extracted != int(window.marked.size())) {
            std::cerr << "extracted " << outcome.Extracted << " of " << window.marked.size()
                      << "\n";
        }
    });
    const double peer = best(clean, [&] {
        runTool(tool, QStringList{QStringLiteral("e"), QStringLiteral("-p"), window.archivePath,
                                  QString::fromStdString(out.string()) + u'/'} +
                          names);
    });
    std::printf("extract %zu of %zu members   ExtractEntries %8.3f s   kiri-lha e %8.3f s   "
                "ratio %.2f (limit 3)\n",
                window.marked.size(), entries.size(), ours, peer, ours / peer);

    // Packing: small files, one run each, into a fresh archive.
    const fs::path source = dir / "pack-src";
    if (!fs::exists(source / ("file" + std::to_string(packCount - 1) + ".txt"))) {
        fs::remove_all(source);
        writeSmallFiles(source, packCount, 0);
    }
    QStringList files;
    for (int i = 0; i < packCount; ++i) {
        files << QString::fromStdString((source / ("file" + std::to_string(i) + ".txt")).string());
    }
    const fs::path packed = dir / "packed.lzh";
    window.archivePath = QString::fromStdString(packed.string());
    const auto fresh = [&] { fs::remove(packed); };
    bool modified = false;
    operations::PackOperation pack(door, settings, window, prompts, modified);
    const double packOurs = best(
        fresh,
        [&] {
            const auto outcome = pack.PackFiles(files, false, false);
            if (outcome.Packed != packCount) {
                std::cerr << "packed " << outcome.Packed << " of " << packCount << "\n";
            }
        },
        5);
    // The same with the progress window that the user sees, its stop button
    // served (StopFlag 1).
    prompts.realProgressWindows = true;
    settings.StopFlag = 1;
    const double packWindowed = best(
        fresh, [&] { pack.PackFiles(files, false, false); }, 5);
    prompts.realProgressWindows = false;
    settings.StopFlag = 0;
    QStringList relative;
    for (int i = 0; i < packCount; ++i) {
        relative << QStringLiteral("file%1.txt").arg(i);
    }
    const double packPeer = best(
        fresh,
        [&] {
            runTool(tool, QStringList{QStringLiteral("a"), window.archivePath} + relative, source);
        },
        5);
    // The same appends made straight into the library, one command per file,
    // without the door and the operation: what the appends themselves cost.
    const std::string packedArgument = operations::ArchiveCommandArgument(window).toStdString();
    const double packLibrary = best(
        fresh,
        [&] {
            for (const QString& file : files) {
                lha::runCommand(door.lhaSession(),
                                "a " + packedArgument + " " + file.toStdString());
            }
        },
        5);
    std::printf("pack %d files of 30 bytes     PackFiles      %8.3f s   kiri-lha a %8.3f s   "
                "ratio %.2f (limit 1.5)\n",
                packCount, packOurs, packPeer, packOurs / packPeer);
    std::printf("  with its progress window and stop button:      %8.3f s, ratio %.2f\n",
                packWindowed, packWindowed / packPeer);
    std::printf("  the library's one-file appends alone (runCommand per file, each flushed, no "
                "door, nothing read ahead): %.3f s, ratio %.2f\n",
                packLibrary, packLibrary / packPeer);
    // The door's hand-off to its worker thread and back, for a run that does nothing.
    app::LibraryRunner runner;
    const double handOff = best([] {},
                                [&] {
                                    for (int i = 0; i < packCount; ++i) {
                                        runner.run([] { return app::ArchiverRun{}; }, {});
                                    }
                                });
    std::printf("  the door's hand-off alone, %d empty runs: %.3f s, ratio %.2f\n", packCount,
                handOff, handOff / packPeer);
    double floor = 1e30;
    for (int i = 0; i < 5; ++i) {
        floor = std::min(floor, appendSystemCallsAlone(files, dir / "floor.bin"));
    }
    std::printf("  the system calls alone of %d plain durable one-file appends (16 each; a run "
                "of ours makes 7): %.3f s, ratio %.2f\n",
                packCount, floor, floor / packPeer);
    if (!smallFiles.empty()) {
        packCorpusFiles(smallFiles, dir, tool, door, settings, window, prompts);
    }
    fs::remove_all(out);
    fs::remove(packed);
    return prompts.messages == 0 ? 0 : 1;
}
