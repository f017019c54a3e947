/*
 * Gives tests short ways to create files, read them back and generate content. Failures to open or
 * write a file are thrown as std::runtime_error, so a broken set-up does not pass silently.
 * makeTree and readTree build on writeFile and readFile and use the same kind of map, which lets a
 * test compare a whole tree at once. The generators draw on a seeded std::mt19937, so equal
 * arguments give equal data.
 */
#include "support/Files.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kiri::test {

void setFileTime(const fs::path& path, std::int64_t seconds) {
    // The first element is the access time and the second the modification time, both in whole
    // seconds. With flags of 0 a symbolic link is followed, so its target gets the times.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + path.string());
    }
}

void writeFile(const fs::path& path, std::string_view content) {
    // A bare file name has no parent, and create_directories must not be handed an empty path.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeFile(const fs::path& path, const Bytes& content) {
    writeFile(path,
              std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes readBytes(const fs::path& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

void makeTree(const fs::path& root, const std::map<std::string, std::string>& files) {
    fs::create_directories(root);
    for (const auto& [relative, content] : files) {
        // The test for empty comes first because back() on an empty string is undefined.
        if (!relative.empty() && relative.back() == '/') {
            fs::create_directories(root / relative);
        } else {
            writeFile(root / relative, content);
        }
    }
}

std::map<std::string, std::string> readTree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        // Links are tested first because is_directory follows them: a link to a directory would
        // otherwise be listed as one, and a dangling link would go on to readFile and throw.
        if (entry.is_symlink()) {
            tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative + "/"] = "";
        } else {
            tree[relative] = readFile(entry.path());
        }
    }
    return tree;
}

std::string randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        // Keeps the low 8 bits of each 32-bit number. The standard fixes the sequence of mt19937,
        // so a seed gives the same bytes on every platform.
        c = static_cast<char>(engine() & 0xFF);
    }
    return data;
}

std::string sampleText(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {
        "the",     "archive", "member", "header", "level",  "window", "method", "of",
        "and",     "file",    "name",   "data",   "block",  "table",  "code",   "a",
        "to",      "is",      "in",     "that",   "with",   "for",    "stream", "bits",
        "length",  "offset",  "kiri",   "lzh",    "zip",    "list",   "test",   "value",
        "Huffman", "match",   "copy",   "size",   "window", "extract"};
    std::mt19937 engine(seed);
    std::string text;
    // The spare 16 cover the overshoot. The last word starts at size - 1 at the latest and adds at
    // most 7 letters and a separator, so the text reaches size + 7 at most before it is cut.
    text.reserve(size + 16);
    std::size_t column = 0;
    while (text.size() < size) {
        // A plain remainder is used since the results of std::uniform_int_distribution differ
        // between standard libraries, which would change the text for a given seed.
        const char* word = words[engine() % std::size(words)];
        text += word;
        column += std::char_traits<char>::length(word) + 1;
        if (column > 70) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(size);
    return text;
}

// Pairs up hex digits, with high holding the first of a pair and -1 meaning that none is waiting.
// For "48", '4' sets high to 4 and '8' then gives 4 << 4 | 8, which is 0x48. Other characters are
// skipped even inside a pair, so "4 8" gives the same byte, and a single digit left at the end
// adds nothing.
Bytes hex(std::string_view text) {
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    return bytes;
}

std::vector<std::string> entryNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting is what makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kiri::test
