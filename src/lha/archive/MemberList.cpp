// Compact member records: the numbers of a Member in fixed fields, its path
// (and the raw name bytes when they differ) in a text arena, and the rare
// fields (a link target, owner names, a comment, Windows times) in a side
// table, so that a member without them costs about 100 bytes.
#include "lha/MemberList.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kiri::lha {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// Elements in segments of 64, 128, 256, ... that never move once made, so
// that reading element i is safe while elements past the end are added.
template <class T> class Segmented {
public:
    Segmented() = default;
    ~Segmented() {
        for (std::size_t i = 0; i < size_; ++i) {
            std::destroy_at(&at(i));
        }
        for (int segment = 0; segment < maxSegments; ++segment) {
            if (segments_[segment]) {
                std::allocator<T>().deallocate(segments_[segment], capacityOf(segment));
            }
        }
    }
    Segmented(const Segmented&) = delete;
    Segmented& operator=(const Segmented&) = delete;

    T& at(std::size_t index) const {
        const std::size_t slot = index + first;
        const int segment = std::bit_width(slot) - 1 - shift;
        return segments_[segment][slot - capacityOf(segment)];
    }
    void push(T&& value) {
        const std::size_t slot = size_ + first;
        const int segment = std::bit_width(slot) - 1 - shift;
        if (!segments_[segment]) {
            // Left unconstructed: pages not yet used cost no memory.
            segments_[segment] = std::allocator<T>().allocate(capacityOf(segment));
        }
        std::construct_at(segments_[segment] + (slot - capacityOf(segment)), std::move(value));
        ++size_;
    }
    std::size_t size() const { return size_; }

private:
    static constexpr int shift = 6;
    static constexpr std::size_t first = std::size_t{1} << shift;
    static constexpr int maxSegments = 64 - shift;
    static constexpr std::size_t capacityOf(int segment) {
        return std::size_t{1} << (segment + shift);
    }

    T* segments_[maxSegments] = {};
    std::size_t size_ = 0;
};

// Text copied into blocks that are never moved or freed before the storage.
class TextArena {
public:
    const char* add(std::string_view a, std::string_view b) {
        const std::size_t need = a.size() + b.size();
        if (need == 0) {
            return nullptr;
        }
        if (blocks_.empty() || used_ + need > blockSize_) {
            blockSize_ = std::max(blockBytes, need);
            blocks_.push_back(std::make_unique<char[]>(blockSize_));
            used_ = 0;
        }
        char* out = blocks_.back().get() + used_;
        std::copy(a.begin(), a.end(), out);
        std::copy(b.begin(), b.end(), out + a.size());
        used_ += need;
        return out;
    }

private:
    static constexpr std::size_t blockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockSize_ = 0;
    std::size_t used_ = 0;
};

// What few members have.
struct Extras {
    std::string method; // when it does not fit the record
    std::string linkTarget;
    std::string userName, groupName;
    std::string comment;
    std::optional<std::int64_t> createTime, accessTime;
};

enum Flag : std::uint8_t {
    HasCrc = 1,
    HasUnixMode = 2,
    HasUid = 4,
    HasGid = 8,
};

struct Record {
    std::uint64_t headerOffset;
    std::uint64_t dataOffset;
    std::uint64_t headerSize;
    std::uint64_t compressedSize;
    std::uint64_t originalSize;
    std::int64_t mtime;
    const char* text; // the path, then the raw path unless it is the same
    std::uint32_t pathLength;
    std::uint32_t rawPathLength; // `none`: the same bytes as the path
    std::uint32_t extras;        // index into the extras, or `none`
    std::uint16_t crc;
    std::uint16_t unixMode;
    std::uint16_t uid;
    std::uint16_t gid;
    std::uint8_t level;
    std::uint8_t type;
    std::uint8_t dosAttributes;
    std::uint8_t flags;
    std::uint8_t methodLength; // 0: the method is in the extras
    char osId;
    char method[6];
};

bool hasExtras(const Member& m, bool methodFits) {
    return !methodFits || !m.linkTarget.empty() || !m.userName.empty() || !m.groupName.empty() ||
           !m.comment.empty() || m.createTime || m.accessTime;
}

} // namespace

class MemberList::Storage {
public:
    Member at(std::size_t index) const;
    std::string_view path(std::size_t index) const {
        const Record& r = records_.at(index);
        return {r.text ? r.text : "", r.pathLength};
    }
    // Puts `member` at index size(); the caller holds `appendMutex`.
    void push(const Member& member);
    std::size_t size() const { return records_.size(); }

    std::mutex appendMutex;

private:
    Segmented<Record> records_;
    Segmented<Extras> extras_;
    TextArena text_;
};

void MemberList::Storage::push(const Member& m) {
    Record r{};
    r.headerOffset = m.headerOffset;
    r.dataOffset = m.dataOffset;
    r.headerSize = m.headerSize;
    r.compressedSize = m.compressedSize;
    r.originalSize = m.originalSize;
    r.mtime = m.mtime;
    const bool sameRaw = m.rawPath == m.path;
    r.text = text_.add(m.path, sameRaw ? std::string_view() : std::string_view(m.rawPath));
    r.pathLength = static_cast<std::uint32_t>(m.path.size());
    r.rawPathLength = sameRaw ? none : static_cast<std::uint32_t>(m.rawPath.size());
    r.crc = m.crc;
    r.unixMode = m.unixMode.value_or(0);
    r.uid = m.uid.value_or(0);
    r.gid = m.gid.value_or(0);
    r.level = static_cast<std::uint8_t>(m.level);
    r.type = static_cast<std::uint8_t>(m.type);
    r.dosAttributes = m.dosAttributes;
    r.flags = static_cast<std::uint8_t>((m.hasCrc ? HasCrc : 0) | (m.unixMode ? HasUnixMode : 0) |
                                        (m.uid ? HasUid : 0) | (m.gid ? HasGid : 0));
    r.osId = m.osId;
    const bool methodFits = !m.method.empty() && m.method.size() <= sizeof r.method;
    if (methodFits) {
        r.methodLength = static_cast<std::uint8_t>(m.method.size());
        std::memcpy(r.method, m.method.data(), m.method.size());
    }
    r.extras = none;
    if (hasExtras(m, methodFits)) {
        r.extras = static_cast<std::uint32_t>(extras_.size());
        extras_.push(Extras{methodFits ? std::string() : m.method, m.linkTarget, m.userName,
                            m.groupName, m.comment, m.createTime, m.accessTime});
    }
    records_.push(std::move(r));
}

Member MemberList::Storage::at(std::size_t index) const {
    const Record& r = records_.at(index);
    Member m;
    m.headerOffset = r.headerOffset;
    m.dataOffset = r.dataOffset;
    m.headerSize = r.headerSize;
    m.compressedSize = r.compressedSize;
    m.originalSize = r.originalSize;
    m.mtime = r.mtime;
    m.path.assign(r.text ? r.text : "", r.pathLength);
    if (r.rawPathLength == none) {
        m.rawPath = m.path;
    } else {
        m.rawPath.assign(r.text + r.pathLength, r.rawPathLength);
    }
    m.crc = r.crc;
    m.hasCrc = (r.flags & HasCrc) != 0;
    if (r.flags & HasUnixMode) {
        m.unixMode = r.unixMode;
    }
    if (r.flags & HasUid) {
        m.uid = r.uid;
    }
    if (r.flags & HasGid) {
        m.gid = r.gid;
    }
    m.level = r.level;
    m.type = static_cast<MemberType>(r.type);
    m.dosAttributes = r.dosAttributes;
    m.osId = r.osId;
    m.method.assign(r.method, r.methodLength);
    if (r.extras != none) {
        const Extras& e = extras_.at(r.extras);
        if (r.methodLength == 0) {
            m.method = e.method;
        }
        m.linkTarget = e.linkTarget;
        m.userName = e.userName;
        m.groupName = e.groupName;
        m.comment = e.comment;
        m.createTime = e.createTime;
        m.accessTime = e.accessTime;
    }
    return m;
}

MemberList::MemberList(const std::vector<Member>& members) {
    for (const Member& member : members) {
        push(member);
    }
}

Member MemberList::operator[](std::size_t index) const {
    return storage_->at(index);
}

std::string_view MemberList::path(std::size_t index) const {
    return storage_->path(index);
}

std::shared_ptr<MemberList::Storage> MemberList::copiedStorage() const {
    auto copy = std::make_shared<Storage>();
    for (std::size_t i = 0; i < size_; ++i) {
        copy->push(storage_->at(i));
    }
    return copy;
}

void MemberList::push(const Member& member) {
    if (!storage_) {
        storage_ = std::make_shared<Storage>();
    }
    {
        std::lock_guard lock(storage_->appendMutex);
        if (storage_->size() == size_) {
            storage_->push(member);
            ++size_;
            return;
        }
    }
    // Another list already grew from this one: a storage of its own.
    storage_ = copiedStorage();
    storage_->push(member);
    ++size_;
}

MemberList MemberList::appended(std::vector<Member>&& more) const {
    MemberList result;
    if (storage_) {
        std::lock_guard lock(storage_->appendMutex);
        if (storage_->size() == size_) {
            for (const Member& member : more) {
                storage_->push(member);
            }
            result.storage_ = storage_;
            result.size_ = size_ + more.size();
            return result;
        }
    }
    // Another list already grew from this one (or there is no storage yet):
    // a storage of its own.
    result.storage_ = storage_ ? copiedStorage() : std::make_shared<Storage>();
    result.size_ = size_;
    for (const Member& member : more) {
        result.storage_->push(member);
        ++result.size_;
    }
    return result;
}

} // namespace kiri::lha
