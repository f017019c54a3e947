/*
 * Lets libzip read one member by showing it a small archive made up around that member. The
 * constructor reads the local header and builds a tail, a central directory with one entry and its
 * end records. serveView then presents header, data and tail as one stream, the first two from the
 * file and the tail from memory. libzip works on the view through a pointer into the
 * MemberArchive, so the object must stay in place until its destructor has discarded the archive.
 */
#include "unzip/MemberArchive.h"

#include "unzip/Error.h"
#include "unzip/Libzip.h"
#include "unzip/NameDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kiri::unzip {

namespace {

// The fixed part of a local header; the name and the extra field follow it, their lengths standing
// at offsets 26 and 28.
constexpr std::size_t localSize = 30;
// In a 32-bit field this value says that the real one stands in a ZIP64 record.
constexpr std::uint64_t noValue32 = 0xFFFFFFFF;
constexpr std::uint16_t utf8Flag = 0x0800; // general-purpose flag bit 11

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Writes the low byte first whatever the host's byte order, as ZIP wants: 0x1234 becomes 34 12.
void put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}

// Fills the whole buffer or returns false, also when the file ends early. pread leaves the
// descriptor's own position alone, and a size of zero succeeds without reading.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The central directory of the one member, at `directoryOffset` of the view.
std::string makeTail(const unsigned char* local, const std::string& name, const Member& member,
                     std::uint64_t directoryOffset) {
    // A size equal to the marker needs ZIP64 too, since the 32-bit field could not tell the two
    // apart. One large size moves both.
    bool bigSizes = member.size >= noValue32 || member.packedSize >= noValue32;
    std::string extra;
    if (bigSizes) {
        put16(extra, 0x0001);
        put16(extra, 16);
        put64(extra, member.size);
        put64(extra, member.packedSize);
    }
    std::string tail;
    put32(tail, 0x02014b50);
    put16(tail, (member.hostSystem << 8) | 45);
    // Version needed to extract: the local header's own, but at least 4.5 with ZIP64 sizes and 2.0
    // without.
    put16(tail, std::max<std::uint16_t>(le16(local + 4), bigSizes ? 45 : 20));
    // Copied from the local header as the view shows it, with the UTF-8 flag already cleared where
    // the constructor does so, so that both headers agree.
    tail.append(reinterpret_cast<const char*>(local + 6), 8); // flags, method, time, date
    // Taken from the archive's central directory, because a local header with a data descriptor
    // may hold zeros here.
    put32(tail, member.crc);
    put32(tail, bigSizes ? noValue32 : member.packedSize);
    put32(tail, bigSizes ? noValue32 : member.size);
    put16(tail, name.size());
    put16(tail, extra.size());
    put16(tail, 0); // comment
    put16(tail, 0); // disk
    put16(tail, 0); // internal attributes
    put32(tail, member.externalAttributes);
    put32(tail, 0); // the local header is at the start of the view
    tail += name;
    tail += extra;
    // Measured before the end records are added: 46 fixed bytes, name and extra field, so 51 for a
    // five-letter name with small sizes.
    std::uint64_t directorySize = tail.size();

    bool zip64End = directoryOffset >= noValue32;
    if (zip64End) {
        std::uint64_t zip64EndOffset = directoryOffset + tail.size();
        put32(tail, 0x06064b50);
        // Counts the record's bytes after this field: 2 + 2 + 4 + 4 and four times 8.
        put64(tail, 44);
        put16(tail, 45);
        put16(tail, 45);
        put32(tail, 0);
        put32(tail, 0);
        put64(tail, 1);
        put64(tail, 1);
        put64(tail, directorySize);
        put64(tail, directoryOffset);
        put32(tail, 0x07064b50);
        put32(tail, 0);
        put64(tail, zip64EndOffset);
        put32(tail, 1);
    }
    // The ordinary end record comes last in either case; with ZIP64 its offset field holds only
    // the marker.
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, 1);
    put16(tail, 1);
    put32(tail, directorySize);
    put32(tail, zip64End ? noValue32 : directoryOffset);
    put16(tail, 0);
    return tail;
}

zip_int64_t serveView(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& view = *static_cast<MemberArchive::View*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        view.position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        // Stops at the view's end, where a read gives 0. With a localLength of 1000 and 1073 bytes
        // in all, 200 bytes asked for at 900 become 173: 100 from the file, then the tail's 73
        // from its start.
        std::uint64_t wanted = std::min<std::uint64_t>(length, view.size() - view.position);
        std::uint64_t done = 0;
        if (view.position < view.localLength) {
            std::uint64_t fromFile = std::min(wanted, view.localLength - view.position);
            ssize_t n = pread(view.fd, out, static_cast<std::size_t>(fromFile),
                              static_cast<off_t>(view.base + view.position));
            if (n < 0) {
                return -1;
            }
            done = static_cast<std::uint64_t>(n);
            // The header in memory is laid over the file's bytes, since its flag may have been
            // changed. A long enough read at position 10 has its first 20 bytes replaced.
            if (view.position < view.head.size()) {
                std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(done),
                                                          view.head.size() - view.position);
                std::memcpy(out, view.head.data() + view.position, shown);
            }
            if (done < fromFile) { // the file ended early; let libzip see the short read
                view.position += done;
                return static_cast<zip_int64_t>(done);
            }
        }
        if (done < wanted) {
            std::uint64_t at = view.position + done - view.localLength;
            std::memcpy(out + done, view.tail.data() + at, static_cast<std::size_t>(wanted - done));
            done = wanted;
        }
        view.position += done;
        return static_cast<zip_int64_t>(done);
    }
    // The view belongs to the MemberArchive, so there is nothing to release here.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        Libzip::Get().zip_stat_init(st);
        st->size = view.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        // The view does not record what failed, so libzip is told of a read error whatever the
        // cause.
        zip_error_t error;
        Libzip::Get().zip_error_init_with_code(&error, ZIP_ER_READ);
        zip_int64_t n = Libzip::Get().zip_error_to_data(&error, data, length);
        Libzip::Get().zip_error_fini(&error);
        return n;
    }
    case ZIP_SOURCE_SEEK: {
        zip_error_t error;
        Libzip::Get().zip_error_init(&error);
        zip_int64_t position = Libzip::Get().zip_source_seek_compute_offset(
            view.position, view.size(), data, length, &error);
        Libzip::Get().zip_error_fini(&error);
        // The position changes only when the new one is valid: ZIP_SOURCE_READ subtracts it from
        // the size without a sign, and one past the end would wrap.
        if (position < 0) {
            return -1;
        }
        view.position = static_cast<std::uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(view.position);
    case ZIP_SOURCE_SUPPORTS:
        return Libzip::Get().zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return -1;
    }
}

} // namespace

MemberArchive::MemberArchive(int fd, std::uint64_t fileSize, const Member& member) {
    unsigned char local[localSize];
    // The offset is compared first, so that the subtraction cannot wrap below zero.
    if (member.localHeaderOffset > fileSize || fileSize - member.localHeaderOffset < localSize ||
        !readAt(fd, member.localHeaderOffset, local, sizeof local)) {
        throw MemberError("cannot read the local header");
    }
    std::string name(le16(local + 26), '\0');
    if (!readAt(fd, member.localHeaderOffset + localSize, name.data(), name.size())) {
        throw MemberError("cannot read the local header");
    }
    // libzip refuses a name flagged as UTF-8 that is not UTF-8 as
    // inconsistent, while the listing decodes it as an unflagged name (the
    // flag lied). libzip is shown both headers without the flag, so that it
    // reads them alike and the member is extracted under the listed name.
    if ((le16(local + 6) & utf8Flag) != 0 && !isValidUtf8(name)) {
        // The flags are stored low byte first, so bit 11 lies in the byte at offset 7, as 0x08.
        local[7] = static_cast<unsigned char>(local[7] & ~(utf8Flag >> 8));
    }
    view_.head.assign(reinterpret_cast<const char*>(local), sizeof local);
    view_.fd = fd;
    view_.base = member.localHeaderOffset;
    // Header, name, extra field and packed data, such as 30 + 5 + 0 + 965 = 1000. The made-up
    // directory begins right there, so a data descriptor is not part of the view.
    view_.localLength = localSize + name.size() + le16(local + 28) + member.packedSize;
    view_.tail = makeTail(local, name, member, view_.localLength);

    zip_error_t error;
    Libzip::Get().zip_error_init(&error);
    zip_source_t* source = Libzip::Get().zip_source_function_create(serveView, &view_, &error);
    if (!source) {
        Libzip::Get().zip_error_fini(&error);
        throw MemberError("cannot read the member");
    }
    // libzip's consistency check compares the local header with the central
    // one. libzip 1.7.3 refuses a data descriptor whose local header holds
    // some of the sizes (bsdtar writes those); the archive's own directory
    // reader has checked them with that allowance, so it is opened without.
    Libzip::Get().zip_source_keep(source);
    zip_ = Libzip::Get().zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // Flag bit 3: CRC and sizes follow the data in a descriptor.
    bool descriptor = (le16(local + 6) & 0x0008) != 0;
    if (!zip_ && descriptor && Libzip::Get().zip_error_code_zip(&error) == ZIP_ER_INCONS) {
        Libzip::Get().zip_error_fini(&error);
        Libzip::Get().zip_error_init(&error);
        zip_ = Libzip::Get().zip_open_from_source(source, ZIP_RDONLY, &error);
    }
    if (!zip_) {
        Libzip::Get().zip_source_free(source); // the reference no archive took
    }
    Libzip::Get().zip_source_free(source); // the one kept for the second attempt
    if (!zip_) {
        int code = Libzip::Get().zip_error_code_zip(&error);
        // Copied before zip_error_fini, which may free the text.
        std::string reason = Libzip::Get().zip_error_strerror(&error);
        Libzip::Get().zip_error_fini(&error);
        throw MemberError(code == ZIP_ER_INCONS
                              ? "the local header disagrees with the central directory"
                              : "cannot read the member: " + reason);
    }
    Libzip::Get().zip_error_fini(&error);
}

// Discarding writes nothing back. It runs before view_ is destroyed, which libzip may use until
// then.
MemberArchive::~MemberArchive() {
    if (zip_) {
        Libzip::Get().zip_discard(zip_);
    }
}

} // namespace kiri::unzip
