#include "unzip/ZipArchive.h"

#include "unzip/CentralDirectory.h"
#include "unzip/Error.h"
#include "unzip/Libzip.h"
#include "unzip/MemberArchive.h"
#include "unzip/NameDecoder.h"
#include "unzip/PlainMember.h"
#include "unzip/TargetDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <zlib.h>

namespace kiri::unzip {

namespace {

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { Libzip::Get().zip_fclose(file); }
};

} // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return identityOf(st);
}

namespace {

// FNV-1a of the ASCII capitals of a text.
std::uint64_t asciiUpperHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        hash = (hash ^ static_cast<unsigned char>(upper)) * 1099511628211ull;
    }
    return hash;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What find() can give for `names`: members named exactly, or alike but for
// case. For a path of ASCII only, its case-folded form is its ASCII capitals,
// so that most paths are turned down by a hash without being folded.
MemberFilter namedBy(const std::vector<std::string>& names) {
    auto exact = std::make_shared<std::unordered_set<std::string>>(names.begin(), names.end());
    auto folded = std::make_shared<std::unordered_set<std::string>>();
    auto foldedHashes = std::make_shared<std::unordered_set<std::uint64_t>>();
    for (const std::string& name : names) {
        const std::string& key = *folded->insert(foldCase(name)).first;
        foldedHashes->insert(asciiUpperHash(key));
    }
    // A path named exactly folds as its name does: the hash turns it down
    // only when it is no candidate either way.
    return [exact, folded, foldedHashes](const std::string& path) {
        if (isAscii(path) && !foldedHashes->contains(asciiUpperHash(path))) {
            return false;
        }
        return exact->contains(path) || folded->contains(foldCase(path));
    };
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path, const std::vector<std::string>& names)
    : ZipArchive(path, namedBy(names)) {
    partial_ = true;
    keptNames_ = names;
}

ZipArchive::ZipArchive(const std::filesystem::path& path) : ZipArchive(path, MemberFilter()) {
}

ZipArchive::ZipArchive(const std::filesystem::path& path, const MemberFilter& keep)
    // O_NONBLOCK so that a FIFO under the archive's name is refused below
    // instead of waiting for a writer; it changes nothing for a regular file.
    : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (!fd_) {
        throw ArchiveError(std::string("cannot open: ") + std::strerror(errno));
    }
    struct stat st;
    if (fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ArchiveError("not a regular file");
    }
    identity_ = identityOf(st);
    NameDecoder decoder;
    CentralDirectory directory = readCentralDirectory(fd_.get(), identity_.size, decoder, keep);
    members_ = std::move(directory.members);
    rawNames_ = std::move(directory.rawNames);
}

ZipArchive::~ZipArchive() = default;

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
    if (auto index = findExact(name)) {
        return index;
    }
    // The application may send a directory part in upper case (it comes
    // from the entry line's directory column); built on first need.
    if (byFoldedName_.empty()) {
        byFoldedName_.reserve(members_.size());
        for (std::size_t i = 0; i < members_.size(); ++i) {
            byFoldedName_.try_emplace(foldCase(members_[i].path), i);
        }
    }
    if (auto found = byFoldedName_.find(foldCase(name)); found != byFoldedName_.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<std::size_t> ZipArchive::findExact(std::string_view name) const {
    // The first few lookups scan the members in order: a scan costs a
    // fraction of building the table, which pays off only over many lookups
    // (the application's one-member commands on a kept archive).
    constexpr std::size_t scansBeforeTable = 4;
    if (byName_.empty() && scans_ < scansBeforeTable) {
        ++scans_;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].path == name) {
                return i;
            }
        }
        return std::nullopt;
    }
    if (byName_.empty()) {
        byName_.reserve(members_.size());
        for (std::size_t i = 0; i < members_.size(); ++i) {
            byName_.try_emplace(members_[i].path, i);
        }
    }
    if (auto found = byName_.find(name); found != byName_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void ZipArchive::read(std::size_t index, const Sink& sink) const {
    const Member& member = members_.at(index);
    if (member.isEncrypted()) {
        throw MemberError("encrypted, not extracted");
    }
    checkLocalHeader(fd_.get(), member,
                     member.rawName == Member::noRawName
                         ? std::string_view(member.path)
                         : std::string_view(rawNames_[member.rawName]));
    if (isPlainMethod(member)) {
        readPlainMember(fd_.get(), identity_.size, member, sink);
        return;
    }
    if (!Libzip::Get().zip_compression_method_supported(member.method, 0)) {
        throw MemberError("compression method " + methodName(member) +
                          " is not supported by this libzip");
    }
    MemberArchive view(fd_.get(), identity_.size, member);
    zip_t* archive = view.archive();
    zip_stat_t st;
    if (Libzip::Get().zip_stat_index(archive, 0, 0, &st) != 0 ||
        ((st.valid & ZIP_STAT_SIZE) && st.size != member.size) ||
        ((st.valid & ZIP_STAT_CRC) && st.crc != member.crc)) {
        throw MemberError("the archive is inconsistent about this member");
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(Libzip::Get().zip_fopen_index(archive, 0, 0));
    if (!file) {
        throw MemberError("cannot read: " + std::string(Libzip::Get().zip_strerror(archive)));
    }
    // Not zeroed, and no larger than the member needs (one byte more shows
    // data running past the size): most members are small.
    const std::size_t bufferSize =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(member.size + 1, 4096, 256 * 1024));
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        zip_int64_t n = Libzip::Get().zip_fread(file.get(), buffer.get(), bufferSize);
        if (n < 0) {
            zip_error_t* error = Libzip::Get().zip_file_get_error(file.get());
            int code = Libzip::Get().zip_error_code_zip(error);
            if (code == ZIP_ER_CRC) {
                throw MemberError("CRC error");
            }
            throw MemberError("bad data: " + std::string(Libzip::Get().zip_error_strerror(error)));
        }
        if (n == 0) {
            break;
        }
        auto size = static_cast<std::uint64_t>(n);
        if (size > member.size - total) {
            throw MemberError("data run past the declared size (refused as a zip bomb)");
        }
        total += size;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<z_size_t>(n));
        sink(buffer.get(), static_cast<std::size_t>(n));
    }
    if (total != member.size) {
        throw MemberError("data end before the declared size");
    }
    if (static_cast<std::uint32_t>(crc) != member.crc) {
        throw MemberError("CRC error");
    }
}

std::string methodName(const Member& member) {
    switch (member.method) {
    case 0:
        return "Stored";
    case 8: {
        static const char levels[] = {'N', 'X', 'F', 'S'};
        return std::string("Defl:") + levels[(member.flags >> 1) & 3];
    }
    case 9:
        return "Def64";
    case 12:
        return "BZip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstd";
    case 95:
        return "XZ";
    case 98:
        return "PPMd";
    case 1:
        return "Shrunk";
    case 6:
        return "Implod";
    default:
        if (member.method >= 2 && member.method <= 5) {
            return "Reduce";
        }
        return "Unk" + std::to_string(member.method);
    }
}

} // namespace kiri::unzip
