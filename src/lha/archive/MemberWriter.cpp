/*
 * Turns a file, directory or symbolic link into an archive member: a header, then the data, packed
 * or stored. write() streams it straight into the archive, while encode() and assemble() build it
 * in memory for place() to write later. write() and encode() start with prepare(), whose
 * provisional header fixes where the data begins, and finishMember() later swaps in a header of
 * the same length with the real CRC and packed size. A failure before the data is read is a
 * MemberError; one while reading or packing it becomes SourceFailedMidway.
 */
#include "lha/archive/MemberWriter.h"

#include "lha/Error.h"
#include "lha/codec/Crc16.h"
#include "lha/codec/Encoder.h"
#include "lha/format/HeaderWriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kiri::lha {

namespace {

constexpr std::size_t bufferSize = 256 * 1024;

// The source file, read in pieces, with its CRC and length counted.
class SourceReader : public ByteSource {
public:
    // Keeps references only: the file, the name and the callback must outlive the reader.
    SourceReader(const FileHandle& file, const std::string& name,
                 const MemberWriter::Progress& progress)
        : file_(file), name_(name), progress_(progress) {}

    // A failed read becomes a MemberError with the member's name, which is what write() catches to
    // report a source that failed midway.
    std::size_t read(std::uint8_t* data, std::size_t size) override {
        std::size_t n = 0;
        try {
            n = file_.read(data, size);
        } catch (const std::system_error& e) {
            throw MemberError(name_ + ": cannot read: " + e.code().message());
        }
        crc_.update(data, n);
        count_ += n;
        if (progress_ && n > 0 && !reread_) {
            progress_(n);
        }
        return n;
    }

    // Starts a second pass over the same descriptor. The CRC and the count start again too:
    // finishMember() compares the count with the file's size, and bytes of both passes together
    // would not match it.
    void rewind() {
        if (::lseek(file_.get(), 0, SEEK_SET) != 0) {
            throw MemberError(name_ + ": cannot read: " + errnoText(errno));
        }
        crc_ = Crc16();
        count_ = 0;
        reread_ = true; // the bytes were already counted once
    }

    std::uint16_t crc() const { return crc_.value(); }
    std::uint64_t count() const { return count_; }

private:
    const FileHandle& file_;
    const std::string& name_;
    const MemberWriter::Progress& progress_;
    Crc16 crc_;
    std::uint64_t count_ = 0;
    bool reread_ = false;
};

// Compressed data into the archive from a given offset, in large writes.
class OutputSink : public ByteSink {
public:
    // `expected`: about how much will be written; a small member gets a
    // small buffer instead of a fresh 256 KiB mapping.
    OutputSink(const FileHandle& out, std::uint64_t offset, std::uint64_t expected)
        : out_(out), position_(offset),
          capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, expected))) {
        buffer_.reserve(capacity_);
    }

    // Buffered bytes go out before anything that would not fit, so the order in the archive holds.
    // With room for 1000 and 900 waiting, a write of 200 flushes the 900 and is then buffered. A
    // piece of 1000 or more goes out directly; the buffer is empty by then, since anything in it
    // would have pushed the sum over the capacity.
    void write(const std::uint8_t* data, std::size_t size) override {
        if (buffer_.size() + size > capacity_) {
            flush();
        }
        if (size >= capacity_) {
            out_.writeAt(position_, data, size);
            position_ += size;
            written_ += size;
            return;
        }
        buffer_.insert(buffer_.end(), data, data + size);
        written_ += size;
    }

    // Must be called after the last write: there is no destructor that does it, and the tail of
    // the data would be lost.
    void flush() {
        if (!buffer_.empty()) {
            out_.writeAt(position_, buffer_.data(), buffer_.size());
            position_ += buffer_.size();
            buffer_.clear();
        }
    }

    std::uint64_t written() const { return written_; }

private:
    const FileHandle& out_;
    std::uint64_t position_;
    std::uint64_t written_ = 0;
    std::size_t capacity_;
    std::vector<std::uint8_t> buffer_;
};

// With `holdFirstByte` the byte at `offset` is left untouched and the rest goes in from offset +
// 1. The caller gets the complete header in Written::header, and so has the byte held back.
void writeHeader(const FileHandle& out, std::uint64_t offset,
                 const std::vector<std::uint8_t>& header, bool holdFirstByte) {
    const std::size_t skip = holdFirstByte ? 1 : 0;
    out.writeAt(offset + skip, header.data() + skip, header.size() - skip);
}

// `expected`: the file's size; one byte more tells that it grew.
std::uint64_t storeData(SourceReader& source, ByteSink& sink, std::uint64_t expected) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, expected + 1));
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]); // no clearing
    while (true) {
        // A short read does not end the loop, only one of 0 bytes does. A file that grew is
        // therefore counted beyond `expected`, and finishMember() rejects it.
        const std::size_t n = source.read(buffer.get(), size);
        if (n == 0) {
            break;
        }
        sink.write(buffer.get(), n);
    }
    return source.count();
}

// Encoded data into memory, behind the header already there.
class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        bytes_.insert(bytes_.end(), data, data + size);
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Bytes already in memory as a codec's input.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t read(std::uint8_t* data, std::size_t size) override {
        // Once all is handed out, n is 0, which tells the codec that the input has ended.
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, n, data);
        at_ += n;
        return n;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

// Checks that the whole source was read and builds the final header, of the
// provisional one's length.
void finishMember(std::uint64_t read, std::uint16_t crc, Member& m, std::uint64_t packed,
                  std::vector<std::uint8_t>& header) {
    const auto fail = [&](const std::string& why) { throw MemberError(m.path + ": " + why); };
    // Catches a file that shrank as well as one that grew: the size in the provisional header
    // would be wrong either way.
    if (read != m.originalSize) {
        fail("changed while being read (" + std::to_string(read) + " bytes, " +
             std::to_string(m.originalSize) + " expected)");
    }
    m.compressedSize = packed;
    m.crc = crc;
    std::vector<std::uint8_t> final = HeaderWriter::build(m);
    // The data already lies right behind the provisional header. A longer header would overwrite
    // its start, and a shorter one would leave a gap.
    if (final.size() != header.size()) {
        fail("header size changed while writing");
    }
    header = std::move(final);
}

} // namespace

// Splits at "/" and joins the parts again without empty ones, "." and leading "..": "../x//./y"
// gives "x/y", or "x/y/" for a directory. A path with nothing left, such as "/", gives an empty
// string even for a directory, and describe() refuses it.
std::string MemberWriter::normalizedPath(const std::string& archivePath, bool directory) {
    std::string out;
    std::size_t start = 0;
    // `<=` lets an empty last part be seen too; start then becomes size + 1 and ends the loop.
    while (start <= archivePath.size()) {
        std::size_t slash = archivePath.find('/', start);
        if (slash == std::string::npos) {
            slash = archivePath.size();
        }
        const std::string part = archivePath.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == "." || (part == ".." && out.empty())) {
            continue;
        }
        if (!out.empty()) {
            out += '/';
        }
        out += part;
    }
    if (directory && !out.empty()) {
        out += '/';
    }
    return out;
}

// Finds out what the source is, opens it when it is a regular file, and builds the provisional
// header. Nothing is written to the archive here, so a failure leaves it as it was.
MemberWriter::Prepared MemberWriter::prepare(const NewMember& request,
                                             const WriteOptions& options) {
    const std::string shown = request.archivePath;
    const auto fail = [&](const std::string& why) { throw MemberError(shown + ": " + why); };

    struct stat st {};
    // A status the caller already has saves the lstat(). For a regular file it only selects the
    // branch, as fstat() replaces it below.
    if (request.status) {
        st = *request.status;
    } else if (::lstat(request.source.c_str(), &st) != 0) {
        fail(errnoText(errno));
    }
    Member m;
    m.level = options.headerLevel;
    // The method of directories and links; a regular file gets its own below.
    m.method = "-lhd-";
    if (S_ISDIR(st.st_mode)) {
        m.type = MemberType::Directory;
    } else if (S_ISLNK(st.st_mode)) {
        m.type = MemberType::Symlink;
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(request.source.c_str(), target.data(), target.size());
        if (n < 0) {
            fail("cannot read the link: " + errnoText(errno));
        }
        // readlink() adds no terminating zero, and its result is the only measure of the target's
        // length.
        target.resize(static_cast<std::size_t>(n));
        m.linkTarget = target;
    } else if (!S_ISREG(st.st_mode)) {
        fail("not a regular file, directory or symbolic link");
    }
    FileHandle source;
    if (m.type == MemberType::File) {
        // The path may name something else by now. O_NOFOLLOW refuses a link put in its place, and
        // O_NONBLOCK keeps the open from waiting on a FIFO. Size, time and mode are then taken
        // from the open descriptor, so they belong to the file that is read.
        source = FileHandle(
            ::open(request.source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!source.valid() || ::fstat(source.get(), &st) != 0) {
            fail(errnoText(errno));
        }
        if (!S_ISREG(st.st_mode)) {
            fail("not a regular file");
        }
        m.originalSize = static_cast<std::uint64_t>(st.st_size);
        // An empty file has nothing to pack and is marked as stored whatever the options ask for.
        m.method = m.originalSize == 0 || options.method == "-lh0-" ? "-lh0-" : options.method;
    }
    std::vector<std::uint8_t> header = describe(m, request, st);
    return Prepared{std::move(m), std::move(source), std::move(header)};
}

// Fills in what all kinds of member share, the path, time, mode and owner, and returns the header
// built from it. Type, method, sizes and link target must be set before, as they go into that
// header.
std::vector<std::uint8_t> MemberWriter::describe(Member& m, const NewMember& request,
                                                 const struct stat& st) {
    const auto fail = [&](const std::string& why) {
        throw MemberError(request.archivePath + ": " + why);
    };
    m.path = normalizedPath(request.archivePath, m.type == MemberType::Directory);
    if (m.path.empty()) {
        fail("empty member name");
    }
    m.mtime = st.st_mtim.tv_sec;
    m.unixMode = static_cast<std::uint16_t>(st.st_mode & 0177777);
    // Both ids or neither: a uid of 1000 with a gid of 70000 leaves both unset, since the fields
    // hold 16 bits.
    if (st.st_uid <= 0xFFFF && st.st_gid <= 0xFFFF) {
        m.uid = static_cast<std::uint16_t>(st.st_uid);
        m.gid = static_cast<std::uint16_t>(st.st_gid);
    }
    // Builds the header once before any byte is written: a name or size the
    // level cannot hold fails here.
    try {
        return HeaderWriter::build(m);
    } catch (const MemberError& e) {
        fail(e.what());
    }
    // Not reached, as fail() always throws.
    return {};
}

MemberWriter::Written MemberWriter::write(const FileHandle& out, std::uint64_t offset,
                                          const NewMember& request, const WriteOptions& options,
                                          bool holdFirstByte, const Progress& progress) {
    Prepared prepared = prepare(request, options);
    Member& m = prepared.member;
    std::vector<std::uint8_t>& header = prepared.header;
    Written written;
    written.path = m.path;
    const std::uint64_t dataOffset = offset + header.size();
    // Directories, links and empty files have no data, so their provisional header is already the
    // final one.
    if (m.type == MemberType::File && m.originalSize > 0) {
        try {
            writeData(out, offset, header, holdFirstByte, prepared.source, m, progress);
        } catch (const SourceFailedMidway&) {
            throw;
        } catch (const MemberError& e) {
            // Tells the caller that part of this member may already be in the archive, unlike the
            // plain MemberError that prepare() throws.
            throw SourceFailedMidway(e.what());
        }
    }
    // For a member with data this is the second time: writeData() put the provisional header here,
    // and `header` now holds the final one of the same length.
    writeHeader(out, offset, header, holdFirstByte);
    written.end = dataOffset + m.compressedSize;
    written.header = std::move(header);
    return written;
}

// Writes the provisional header and the data behind it. On return `m` and `header` hold the final
// values, but the final header is not yet in the archive; write() puts it there.
void MemberWriter::writeData(const FileHandle& out, std::uint64_t offset,
                             std::vector<std::uint8_t>& header, bool holdFirstByte,
                             const FileHandle& source, Member& m, const Progress& progress) {
    const std::string shown = m.path;
    const std::uint64_t dataOffset = offset + header.size();
    writeHeader(out, offset, header, holdFirstByte);
    SourceReader reader(source, shown, progress);
    std::optional<std::uint64_t> packed;
    if (m.method != "-lh0-") {
        OutputSink sink(out, dataOffset, m.originalSize);
        // Gives nothing when the data does not get smaller, and the file is then read again to be
        // stored.
        packed = kiri::lha::encode(m.method, reader, sink, m.originalSize);
        sink.flush();
    }
    if (!packed) {
        // Not smaller: store it.
        m.method = "-lh0-";
        reader.rewind();
        // A new sink starts at dataOffset again, so the stored bytes overwrite what the attempt at
        // packing left there.
        OutputSink sink(out, dataOffset, m.originalSize);
        packed = storeData(reader, sink, m.originalSize);
        sink.flush();
    }
    finishMember(reader.count(), reader.crc(), m, *packed, header);
}

std::optional<MemberWriter::Encoded> MemberWriter::encode(const NewMember& request,
                                                          const WriteOptions& options,
                                                          std::uint64_t sizeLimit) {
    Prepared prepared = prepare(request, options);
    Member& m = prepared.member;
    // Tells the caller that the file is too large to hold in memory; none of its data has been
    // read yet.
    if (m.type == MemberType::File && m.originalSize > sizeLimit) {
        return std::nullopt;
    }
    Encoded encoded;
    encoded.path = m.path;
    encoded.headerSize = prepared.header.size();
    std::vector<std::uint8_t>& bytes = encoded.bytes;
    // A copy, since finishMember() still needs the provisional header to compare lengths.
    bytes = prepared.header;
    if (m.type != MemberType::File || m.originalSize == 0) {
        return encoded;
    }
    try {
        // The whole file in memory, read once: encoded from there, and
        // stored from there when it does not shrink.
        std::vector<std::uint8_t> data;
        try {
            data = prepared.source.readWhole(static_cast<std::size_t>(m.originalSize));
        } catch (const std::system_error& e) {
            throw MemberError(m.path + ": cannot read: " + e.code().message());
        }
        PrefetchedData stored = encodeData(data, m.method);
        m.method = stored.method;
        bytes.insert(bytes.end(), stored.data.begin(), stored.data.end());
        finishMember(data.size(), stored.crc, m, stored.data.size(), prepared.header);
    } catch (const SourceFailedMidway&) {
        throw;
    } catch (const MemberError& e) {
        throw SourceFailedMidway(e.what()); // as write() would have seen it
    }
    // Puts the final header over the provisional one at the front; finishMember() has made sure
    // that the lengths agree, so the data behind it stays intact.
    std::copy(prepared.header.begin(), prepared.header.end(), bytes.begin());
    encoded.sourceBytes = m.originalSize;
    return encoded;
}

// Packs bytes in memory, or stores them when the method is "-lh0-", there are none, or packing
// does not make them smaller. The CRC is that of the unpacked bytes in each case.
PrefetchedData MemberWriter::encodeData(const std::vector<std::uint8_t>& bytes,
                                        const std::string& method) {
    PrefetchedData result;
    Crc16 crc;
    crc.update(bytes.data(), bytes.size());
    result.crc = crc.value();
    std::optional<std::uint64_t> packed;
    if (method != "-lh0-" && !bytes.empty()) {
        MemorySource source(bytes);
        MemorySink sink(result.data);
        // This thread only: the callers run one encoding per core.
        packed = kiri::lha::encode(method, source, sink, bytes.size(), EncodeOptions{1});
    }
    if (packed) {
        result.method = method;
    } else {
        result.method = "-lh0-";
        // Also replaces whatever a failed attempt at packing left in the result.
        result.data = bytes;
    }
    return result;
}

// Builds a regular file's member from data that encodeData() has prepared, without opening the
// source: size, time, mode and owner come from `status`.
MemberWriter::Encoded MemberWriter::assemble(const NewMember& request, const WriteOptions& options,
                                             const struct stat& status, PrefetchedData&& data) {
    Member m;
    m.level = options.headerLevel;
    m.type = MemberType::File;
    m.originalSize = static_cast<std::uint64_t>(status.st_size);
    m.method = m.originalSize == 0 || options.method == "-lh0-" ? "-lh0-" : options.method;
    // Everything is known beforehand: the header is built once, final.
    m.method = data.method;
    m.compressedSize = data.data.size();
    m.crc = data.crc;
    std::vector<std::uint8_t> header = describe(m, request, status);
    Encoded encoded;
    encoded.path = m.path;
    encoded.headerSize = header.size();
    encoded.bytes = std::move(header);
    // Room for the end marker that place() may put behind it.
    encoded.bytes.reserve(encoded.bytes.size() + data.data.size() + 1);
    encoded.bytes.insert(encoded.bytes.end(), data.data.begin(), data.data.end());
    encoded.sourceBytes = m.originalSize;
    return encoded;
}

// Writes a member built by encode() or assemble() in one go, header, data and end marker together.
// Only the position is decided here, so the encoding can be done before the offset is known.
MemberWriter::Written MemberWriter::place(const FileHandle& out, std::uint64_t offset,
                                          Encoded&& encoded, bool holdFirstByte,
                                          bool endMarkerAfter) {
    const std::size_t skip = holdFirstByte ? 1 : 0;
    // Taken before the marker is added, so that `end` leaves it out: 50 bytes at offset 1000 end
    // at 1050, where the zero byte lies and the next member can begin.
    const std::size_t size = encoded.bytes.size();
    if (endMarkerAfter) {
        encoded.bytes.push_back(0);
    }
    out.writeAt(offset + skip, encoded.bytes.data() + skip, encoded.bytes.size() - skip);
    Written written;
    written.end = offset + size;
    written.endMarkerAfter = endMarkerAfter;
    // The whole header, including a first byte that was held back from the file.
    written.header.assign(encoded.bytes.begin(),
                          encoded.bytes.begin() + static_cast<std::ptrdiff_t>(encoded.headerSize));
    written.path = std::move(encoded.path);
    return written;
}

} // namespace kiri::lha
