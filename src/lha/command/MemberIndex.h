#pragma once

#include "lha/Member.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiri::lha {

// Lookup tables over an archive's members for names without wildcards, so
// that a command naming one member costs about the same in an archive of ten
// members as in one of a hundred thousand. Each table (a form of the names,
// by whole path or by last component) is built on first use and kept with
// the archive's index: sorted pairs of a key's hash and the member's number,
// 16 bytes a member, the keys themselves recomputed only for the candidates.
// Refers to the member list, which must outlive it.
class MemberIndex {
public:
    // How a name is compared: exactly, without regard to ASCII case, or with
    // the upper-case 8.3 display form of the member's last component.
    enum class Form { Exact, FoldCase, EightThree };

    explicit MemberIndex(const std::vector<Member>& members);

    const std::vector<Member>& members() const { return members_; }

    // Members whose whole path (`byPath`) or last component equals `key` in
    // the given form; `key` must already be in that form (see keyOf).
    std::vector<std::size_t> find(Form form, bool byPath, std::string_view key) const;

    // A member path in a form: "src/Main.c" -> "SRC/MAIN.C" (FoldCase).
    static std::string keyOf(Form form, std::string_view path);
    // The member's path without the trailing "/" of a directory member.
    static std::string_view pathOf(const Member& member);
    static std::string_view lastComponent(std::string_view path);

private:
    using Table = std::vector<std::pair<std::uint64_t, std::size_t>>;
    const Table& table(Form form, bool byPath) const;
    std::string memberKey(Form form, bool byPath, std::size_t index) const;

    const std::vector<Member>& members_;
    mutable std::mutex mutex_;
    mutable Table tables_[3][2]; // [form][byPath]
    mutable bool built_[3][2] = {};
};

} // namespace kiri::lha
