/*
 * Finds the members that bear a given name by hashing a key made from each path, then comparing
 * the real keys. find() fills the table for one form, and for whole path or last component, when
 * it is first asked for, and recomputes the keys of the hash's candidates to drop false ones.
 * Indexes made by extendedTo() can share one Tables object, whose mutex guards filling, growing
 * and reading the tables.
 */
#include "lha/command/MemberIndex.h"

#include "lha/command/MemberSelector.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace kiri::lha {

namespace {

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

} // namespace

std::string_view MemberIndex::pathOf(const Member& member) {
    return pathOf(std::string_view(member.path));
}

std::string_view MemberIndex::pathOf(std::string_view path) {
    // Stops at one character, so the path "/" stays as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

std::string_view MemberIndex::lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string MemberIndex::keyOf(Form form, std::string_view path) {
    switch (form) {
    case Form::Exact:
        return std::string(path);
    case Form::FoldCase:
        return upperAscii(path);
    case Form::EightThree: {
        // Only the last component is shortened; the directory part keeps its length and its slash:
        // "src/readme.first" gives "SRC/README.FIR".
        const std::string_view name = lastComponent(path);
        return upperAscii(path.substr(0, path.size() - name.size())) + eightThreeName(name);
    }
    }
    return {};
}

MemberIndex::MemberIndex(MemberList members)
    : MemberIndex(std::move(members), std::make_shared<Tables>()) {
}

MemberIndex::MemberIndex(const std::vector<Member>& members) : MemberIndex(MemberList(members)) {
}

MemberIndex::MemberIndex(MemberList members, std::shared_ptr<Tables> tables)
    : members_(std::move(members)), tables_(std::move(tables)) {
    // Tables shared by extendedTo() already cover the members; new ones are
    // not shared yet.
    if (tables_->members.size() < members_.size()) {
        tables_->members = members_;
    }
}

std::shared_ptr<const MemberIndex> MemberIndex::extendedTo(const MemberList& longer) const {
    {
        std::lock_guard lock(tables_->mutex);
        Tables& tables = *tables_;
        // Sharing needs this index to cover all the tables hold. Once another append has extended
        // them, the numbers past this index's end belong to that append's members.
        if (longer.extends(members_) && tables.members.size() == members_.size()) {
            const std::size_t from = members_.size();
            tables.members = longer;
            for (int f = 0; f < 3; ++f) {
                for (int b = 0; b < 2; ++b) {
                    // A table not built yet is left alone: find() later fills it from 0 over the
                    // longer list.
                    if (tables.built[f][b]) {
                        enter(tables, f, b, from);
                    }
                }
            }
            // The constructor is private, so std::make_shared could not call it.
            return std::shared_ptr<const MemberIndex>(new MemberIndex(longer, tables_));
        }
    }
    return std::make_shared<const MemberIndex>(longer);
}

std::string MemberIndex::memberKey(std::string_view memberPath, Form form, bool byPath) {
    const std::string_view path = pathOf(memberPath);
    return keyOf(form, byPath ? path : lastComponent(path));
}

void MemberIndex::enter(Tables& tables, int form, int byPath, std::size_t from) {
    auto& table = tables.table[form][byPath];
    table.reserve(tables.members.size());
    for (std::size_t i = from; i < tables.members.size(); ++i) {
        table.insert(std::hash<std::string>{}(
                         memberKey(tables.members.path(i), static_cast<Form>(form), byPath != 0)),
                     i);
    }
}

std::vector<std::size_t> MemberIndex::find(Form form, bool byPath, std::string_view key) const {
    const int f = static_cast<int>(form);
    const int b = byPath ? 1 : 0;
    // The standard makes this equal to the std::hash<std::string> value that enter() stores for
    // the same characters.
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    std::vector<std::size_t> found;
    {
        std::lock_guard lock(tables_->mutex);
        Tables& tables = *tables_;
        if (!tables.built[f][b]) {
            enter(tables, f, b, 0);
            tables.built[f][b] = true;
        }
        found = tables.table[f][b].find(hash);
        // Shared tables may hold members that a longer index added; their numbers must go before
        // members_.path(i) is called with them below.
        std::erase_if(found, [&](std::size_t i) { return i >= members_.size(); });
    }
    // In archive order, and only those whose key really is `key`.
    std::sort(found.begin(), found.end());
    std::erase_if(found,
                  [&](std::size_t i) { return memberKey(members_.path(i), form, byPath) != key; });
    return found;
}

} // namespace kiri::lha
