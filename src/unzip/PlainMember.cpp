/*
 * Reads a stored or deflated member with pread and hands its data to a sink piece by piece.
 * PackedData finds the packed bytes behind the local header and gives them out in chunks; stored
 * pieces go directly to CheckedSink, deflated ones through inflateInto() first. CheckedSink counts
 * and sums what passes and forwards it at once, so the sink may already hold data when an error is
 * thrown. The caller must discard that output on an exception.
 */
#include "unzip/PlainMember.h"

#include "unzip/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <zlib.h>

namespace kiri::unzip {

namespace {

constexpr std::size_t localSize = 30;
constexpr std::uint32_t localSignature = 0x04034b50;
// Read with the header in the first read, on the guess that the local extra
// field is no longer than this; a longer one costs a second read.
constexpr std::size_t extraGuess = 64;
// Upper limit for the packed bytes asked for in one go and for the output buffer, so memory use
// does not grow with the size of the member.
constexpr std::size_t chunkSize = 256 * 1024;

// Put together from single bytes, so neither the alignment of the buffer nor the byte order of the
// machine matters: 50 4B gives 0x4B50.
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
std::size_t readAt(int fd, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's own file position alone, so other users of the same
        // descriptor are not disturbed.
        const ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw MemberError(std::string("cannot read the archive: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The member's compressed bytes in pieces, from the first read of its local
// header on.
class PackedData {
public:
    PackedData(int fd, std::uint64_t fileSize, const Member& member) : fd_(fd) {
        const std::uint64_t start = member.localHeaderOffset;
        // Compared by subtraction after the first test, because adding to an offset taken from the
        // archive could overflow.
        if (start > fileSize || fileSize - start < localSize) {
            throw MemberError("cannot read the local header");
        }
        // A member with a 5-byte path and 1000 packed bytes asks for 30 + 5 + 64 + 1000 = 1099
        // bytes, or less if the file ends sooner.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
            fileSize - start, localSize + member.path.size() + extraGuess +
                                  std::min<std::uint64_t>(member.packedSize, chunkSize)));
        buffer_.reset(new unsigned char[wanted]);
        capacity_ = wanted;
        length_ = readAt(fd, start, buffer_.get(), wanted);
        const unsigned char* local = buffer_.get();
        if (length_ < localSize || le32(local) != localSignature) {
            throw MemberError("cannot read the local header");
        }
        // The name and extra lengths come from the local header itself, since its extra field can
        // differ from the central one. A start of 1000 with a 5-byte name and 20 extra bytes puts
        // the data at 1055.
        const std::uint64_t dataStart = start + localSize + le16(local + 26) + le16(local + 28);
        if (dataStart > fileSize || member.packedSize > fileSize - dataStart) {
            throw MemberError("the member's data run past the end of the archive");
        }
        next_ = dataStart;
        left_ = member.packedSize;
        if (dataStart - start < length_) {
            position_ = static_cast<std::size_t>(dataStart - start);
        } else {
            // Marks the buffer as used up, so that next() reads from dataStart.
            position_ = length_; // the extra field was longer than guessed
        }
    }

    // The next piece, empty once all packed bytes were given.
    std::pair<const unsigned char*, std::size_t> next() {
        if (left_ == 0) {
            return {nullptr, 0};
        }
        if (position_ >= length_) {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left_, chunkSize));
            if (capacity_ < wanted) {
                buffer_.reset(new unsigned char[wanted]);
                capacity_ = wanted;
            }
            length_ = readAt(fd_, next_, buffer_.get(), wanted);
            position_ = 0;
            if (length_ == 0) {
                throw MemberError("the archive is truncated");
            }
        }
        // Limited by left_ because the first read can reach past this member into whatever follows
        // it in the file.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, length_ - position_));
        const unsigned char* piece = buffer_.get() + position_;
        position_ = length_;
        next_ += size;
        left_ -= size;
        return {piece, size};
    }

private:
    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0, length_ = 0, position_ = 0;
    std::uint64_t next_ = 0, left_ = 0; // the file offset and count of packed bytes not given
};

// Passes the data on with the size and CRC checks.
class CheckedSink {
public:
    // Both arguments are kept by reference and must outlive this object.
    CheckedSink(const Member& member,
                const std::function<void(const char* data, std::size_t size)>& sink)
        : member_(member), sink_(sink), crc_(crc32(0, nullptr, 0)) {}

    void put(const unsigned char* data, std::size_t size) {
        // total_ never exceeds the declared size, so the subtraction cannot wrap. The test comes
        // before the sink is called, so no byte beyond the declared size reaches it.
        if (size > member_.size - total_) {
            throw MemberError("data run past the declared size (refused as a zip bomb)");
        }
        total_ += size;
        crc_ = crc32_z(crc_, data, size);
        sink_(reinterpret_cast<const char*>(data), size);
    }
    void finish() const {
        if (total_ != member_.size) {
            throw MemberError("data end before the declared size");
        }
        if (static_cast<std::uint32_t>(crc_) != member_.crc) {
            throw MemberError("CRC error");
        }
    }

private:
    const Member& member_;
    const std::function<void(const char* data, std::size_t size)>& sink_;
    std::uint64_t total_ = 0;
    uLong crc_;
};

// Frees zlib's inner state, not the z_stream, which lives on the stack. As a deleter it also runs
// when the sink or a check throws.
struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

void inflateInto(PackedData& packed, CheckedSink& out, std::uint64_t size) {
    z_stream stream{};
    // Negative window bits select raw deflate: ZIP data have no zlib header or checksum, and
    // CheckedSink checks the CRC instead.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        throw MemberError("cannot start decompressing");
    }
    std::unique_ptr<z_stream, InflateEnd> ending(&stream);
    // One byte more than declared, so a member that fits has output space left when its stream
    // ends. A size of 100 gets 4096 bytes, 10000 gets 10001, and large members get chunkSize.
    const std::size_t outSize =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(size + 1, 4096, chunkSize));
    std::unique_ptr<unsigned char[]> output(new unsigned char[outSize]);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            auto [piece, length] = packed.next();
            if (length == 0) {
                throw MemberError("data end before the declared size");
            }
            stream.next_in = const_cast<unsigned char*>(piece);
            stream.avail_in = static_cast<uInt>(length);
        }
        stream.next_out = output.get();
        stream.avail_out = static_cast<uInt>(outSize);
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress; it does not mean damaged
        // data, so the loop goes on.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            throw MemberError(std::string("bad data: ") +
                              (stream.msg ? stream.msg : "damaged deflate stream"));
        }
        out.put(output.get(), outSize - stream.avail_out);
    }
}

} // namespace

bool isPlainMethod(const Member& member) {
    return member.method == 0 || member.method == 8;
}

// Every method other than 8 is copied as stored, so callers must ask isPlainMethod() first.
void readPlainMember(int fd, std::uint64_t fileSize, const Member& member,
                     const std::function<void(const char* data, std::size_t size)>& sink) {
    PackedData packed(fd, fileSize, member);
    CheckedSink out(member, sink);
    if (member.method == 8 &&
        member.packedSize > 0) { // some writers store nothing for an empty file
        inflateInto(packed, out, member.size);
    } else {
        for (auto [piece, length] = packed.next(); length > 0;
             std::tie(piece, length) = packed.next()) {
            out.put(piece, length);
        }
    }
    // Also covers the member with no packed bytes: it passes only if its declared size and CRC are
    // both 0.
    out.finish();
}

} // namespace kiri::unzip
