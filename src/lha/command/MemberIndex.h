#pragma once

#include "lha/Archive.h"
#include "lha/Member.h"
#include "lha/command/NameTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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
// the archive's index: a key's hash to the member's number, the keys
// themselves recomputed only for the candidates. The index of an archive
// that grew by an append shares the tables of the index before it and adds
// the new members to them, so a one-file append costs that file only.
class MemberIndex {
public:
    // How a name is compared: exactly, without regard to ASCII case, or with
    // the upper-case 8.3 display form of the member's last component.
    enum class Form { Exact, FoldCase, EightThree };

    explicit MemberIndex(MemberList members);
    explicit MemberIndex(const std::vector<Member>& members);

    const MemberList& members() const { return members_; }

    // The index over `longer`, which extends this index's members (an
    // archive after an append): the tables are shared and take only the new
    // members when this is the longest index over them so far; otherwise a
    // new index.
    std::shared_ptr<const MemberIndex> extendedTo(const MemberList& longer) const;

    // Members whose whole path (`byPath`) or last component equals `key` in
    // the given form; `key` must already be in that form (see keyOf).
    std::vector<std::size_t> find(Form form, bool byPath, std::string_view key) const;

    // A member path in a form: "src/Main.c" -> "SRC/MAIN.C" (FoldCase).
    static std::string keyOf(Form form, std::string_view path);
    // The member's path without the trailing "/" of a directory member.
    static std::string_view pathOf(const Member& member);
    static std::string_view pathOf(std::string_view memberPath);
    static std::string_view lastComponent(std::string_view path);
    // The key a member is entered under: its path, or its last component, in
    // a form.
    static std::string memberKey(std::string_view memberPath, Form form, bool byPath);

private:
    // The tables, shared by the indexes over one growing member storage.
    // They cover `members`, the longest list so far; an index over a shorter
    // one ignores the numbers past its end.
    struct Tables {
        std::mutex mutex;
        MemberList members;
        NameTable table[3][2]; // [form][byPath]
        bool built[3][2] = {};
    };
    MemberIndex(MemberList members, std::shared_ptr<Tables> tables);
    static void enter(Tables& tables, int form, int byPath, std::size_t from);

    MemberList members_;
    std::shared_ptr<Tables> tables_;
};

} // namespace kiri::lha
