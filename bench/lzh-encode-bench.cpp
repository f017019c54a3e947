// Compresses every file of each corpus group as one member, the way an
// archive of the group would hold them, and prints the archive's size and
// the time beside gzip -6 over the group's tar stream, measured in the same
// run.
//
// usage: lzh-encode-bench CORPUS [GROUP...] [--methods 567] [--repeat N] [--threads N]
// (--threads 1: single-threaded; default: the encoder's own choice)
//        lzh-encode-bench --tiny N [--methods 567] [--repeat N]
// (--tiny: N small text inputs, "member K of the bench archive\n", encoded
// one by one as a one-file add does; prints microseconds per member)
//
// Archive size = for every file, a level-2 header (26 base bytes, header CRC
// record 5, name record 3 + name, directory record 3 + directory when there
// is one, Unix mode record 5, uid/gid record 7) plus the compressed stream,
// or the stored data when compressing does not make it smaller; plus the
// end-of-archive byte.

#include "lha/codec/Encoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Streams a file, as the archive writer does.
struct FileSource : kiri::lha::ByteSource {
    explicit FileSource(const fs::path& path) : in(path, std::ios::binary) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount());
    }
    std::ifstream in;
};

struct CountingSink : kiri::lha::ByteSink {
    void write(const std::uint8_t*, std::size_t size) override { bytes += size; }
    std::uint64_t bytes = 0;
};

struct File {
    std::string directory; // relative, with a trailing separator, or empty
    std::string name;
    fs::path path;
    std::uint64_t size;
};

std::vector<File> listGroup(const fs::path& root) {
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.is_symlink()) {
            continue;
        }
        const fs::path relative = fs::relative(entry.path(), root);
        std::string directory = relative.parent_path().string();
        if (!directory.empty()) {
            directory += '/';
        }
        files.push_back({directory, relative.filename().string(), entry.path(), entry.file_size()});
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.path < b.path; });
    return files;
}

std::uint64_t headerBytes(const File& f) {
    std::uint64_t bytes = 26 + 5 + 3 + f.name.size() + 5 + 7;
    if (!f.directory.empty()) {
        bytes += 3 + f.directory.size();
    }
    return bytes;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0; // user + system time (of tar and gzip together for gzip)
};

Timing timeGzip(const fs::path& corpus, const std::string& group) {
    const std::string command =
        "tar cf - -C '" + corpus.string() + "' '" + group + "' | gzip -6 > /dev/null";
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "gzip run failed\n");
    }
    return {seconds(std::chrono::steady_clock::now() - start),
            cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

struct Result {
    std::uint64_t archive = 0;
    Timing time;
};

// Reads and compresses each file in turn, as the archive writer does.
Result runGroup(const std::vector<File>& files, const std::string& method, unsigned threads) {
    Result result;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (const File& f : files) {
        FileSource source(f.path);
        CountingSink sink;
        const auto packed = kiri::lha::encode(method, source, sink, f.size, {threads});
        result.archive += headerBytes(f) + (packed ? *packed : f.size);
    }
    result.time = {seconds(std::chrono::steady_clock::now() - start),
                   cpuSeconds(RUSAGE_SELF) - cpuBefore};
    result.archive += 1;
    return result;
}

const std::map<std::string, std::map<std::string, double>> reference = {
    {"-lh5-", {{"text", 28.5}, {"bin", 38.9}, {"mixed", 95.2}, {"large", 19.8}, {"small", 30.1}}},
    {"-lh7-", {{"text", 27.1}, {"bin", 37.7}, {"mixed", 94.7}, {"large", 14.5}, {"small", 29.9}}},
};
const std::map<std::string, double> timeLimit = {{"-lh5-", 1.2}, {"-lh7-", 1.9}};

struct MemorySource : kiri::lha::ByteSource {
    explicit MemorySource(const std::string& text) : bytes(text) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min(size, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, out);
        at += n;
        return n;
    }
    const std::string& bytes;
    std::size_t at = 0;
};

// Encodes `count` tiny members one after another, each given up at its own
// size as the archive writer does; prints the best of `repeat` runs.
int runTiny(int count, const std::vector<std::string>& methods, int repeat) {
    std::vector<std::string> inputs;
    inputs.reserve(static_cast<std::size_t>(count));
    std::uint64_t original = 0;
    for (int k = 0; k < count; ++k) {
        inputs.push_back("member " + std::to_string(k) + " of the bench archive\n");
        original += inputs.back().size();
    }
    std::printf("%-6s %8s %11s %11s %10s\n", "method", "members", "bytes", "compressed",
                "us/member");
    for (const std::string& method : methods) {
        double best = 1e9;
        int compressed = 0;
        for (int r = 0; r < repeat; ++r) {
            compressed = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& text : inputs) {
                MemorySource source(text);
                CountingSink sink;
                if (kiri::lha::encode(method, source, sink, text.size())) {
                    ++compressed;
                }
            }
            best = std::min(best, seconds(std::chrono::steady_clock::now() - start));
        }
        std::printf("%-6s %8d %11llu %11d %10.3f\n", method.c_str(), count,
                    static_cast<unsigned long long>(original), compressed, best * 1e6 / count);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fs::path corpus;
    int tiny = 0;
    std::vector<std::string> groups;
    std::vector<std::string> methods = {"-lh5-", "-lh6-", "-lh7-"};
    int repeat = 1;
    unsigned threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--methods" && i + 1 < argc) {
            methods.clear();
            for (char c : std::string(argv[++i])) {
                if (c >= '4' && c <= '7') {
                    methods.push_back(std::string("-lh") + c + "-");
                }
            }
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--tiny" && i + 1 < argc) {
            tiny = std::max(1, std::atoi(argv[++i]));
        } else if (corpus.empty()) {
            corpus = arg;
        } else {
            groups.push_back(arg);
        }
    }
    if (tiny > 0) {
        return runTiny(tiny, methods, repeat);
    }
    if (corpus.empty()) {
        std::fprintf(stderr,
                     "usage: %s CORPUS [GROUP...] [--methods 567] [--repeat N] [--threads N]\n"
                     "       %s --tiny N [--methods 567] [--repeat N]\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (groups.empty()) {
        groups = {"text", "bin", "mixed", "large", "small"};
    }
    std::printf("# one member per file; archive = level-2 headers + streams (or stored data)\n");
    std::printf("%-6s %-6s %6s %11s %7s %7s %8s %8s %6s %6s\n", "group", "method", "files", "bytes",
                "size%", "target%", "gzip6_s", "ours_s", "ratio", "limit");
    for (const std::string& group : groups) {
        const auto files = listGroup(corpus / group);
        std::uint64_t original = 0;
        for (const File& f : files) {
            original += f.size;
        }
        for (const std::string& method : methods) {
            // Best of `repeat` runs each, gzip and ours interleaved.
            Timing gzip{1e9, 1e9};
            Result ours{0, {1e9, 1e9}};
            for (int r = 0; r < repeat; ++r) {
                const Timing g = timeGzip(corpus, group);
                gzip = {std::min(gzip.wall, g.wall), std::min(gzip.cpu, g.cpu)};
                const Result run = runGroup(files, method, threads);
                ours.archive = run.archive;
                ours.time = {std::min(ours.time.wall, run.time.wall),
                             std::min(ours.time.cpu, run.time.cpu)};
            }
            const double percent = 100.0 * static_cast<double>(ours.archive) /
                                   static_cast<double>(std::max<std::uint64_t>(original, 1));
            std::string target = "-";
            std::string limit = "-";
            if (auto m = reference.find(method); m != reference.end()) {
                if (auto g = m->second.find(group); g != m->second.end()) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%.1f", g->second * 0.97);
                    target = text;
                }
                char text[16];
                std::snprintf(text, sizeof text, "%.1f", timeLimit.at(method));
                limit = text;
            }
            std::printf("%-6s %-6s %6zu %11llu %7.2f %7s %8.3f %8.3f %6.2f %6s %7.2f\n",
                        group.c_str(), method.c_str(), files.size(),
                        static_cast<unsigned long long>(original), percent, target.c_str(),
                        gzip.wall, ours.time.wall, ours.time.wall / gzip.wall, limit.c_str(),
                        ours.time.cpu / gzip.cpu);
            std::fflush(stdout);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("# peak memory of this process: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
