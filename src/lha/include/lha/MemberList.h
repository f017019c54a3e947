#pragma once

#include "lha/Member.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace kiri::lha {

// The members of one archive index, in archive order, each kept as a compact
// record (about 100 bytes with its path, a quarter of a Member) so that an
// index of a large archive stays small; operator[] makes the Member.
//
// The index made after an append shares its members' storage with the index
// before it, so that indexing an append costs only the new members, however
// long the archive. The storage only ever grows at its end and nothing in it
// moves or changes once it is in, so a list can be read while a longer one
// sharing its storage is being made.
class MemberList {
public:
    MemberList() = default;
    // A list of its own holding copies of `members`.
    explicit MemberList(const std::vector<Member>& members);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The member at `index`, made from its record: a copy of its own.
    Member operator[](std::size_t index) const;
    // Its path (Member::path) without making the member; valid while this
    // list or one sharing its storage lives.
    std::string_view path(std::size_t index) const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        using reference = Member;
        struct pointer {
            Member member;
            const Member* operator->() const { return &member; }
        };
        const_iterator() = default;
        const_iterator(const MemberList* list, std::size_t index) : list_(list), index_(index) {}
        Member operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return {(*list_)[index_]}; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const MemberList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // True when `shorter` is this list's beginning in the same storage: this
    // list was made from it by appending.
    bool extends(const MemberList& shorter) const {
        return storage_ && storage_ == shorter.storage_ && shorter.size_ <= size_;
    }

    // This list with `more` after it. Shares the storage when this list is
    // the longest made from it so far; copies it otherwise.
    MemberList appended(std::vector<Member>&& more) const;
    // The same in place, one member at a time (while indexing a file).
    void push(const Member& member);

private:
    class Storage;
    // A storage of its own holding this list's members.
    std::shared_ptr<Storage> copiedStorage() const;

    std::shared_ptr<Storage> storage_;
    std::size_t size_ = 0;
};

} // namespace kiri::lha
