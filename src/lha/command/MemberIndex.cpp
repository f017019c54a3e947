#include "lha/command/MemberIndex.h"

#include "lha/command/MemberSelector.h"

#include <algorithm>
#include <functional>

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
    std::string_view path = member.path;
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
        const std::string_view name = lastComponent(path);
        return upperAscii(path.substr(0, path.size() - name.size())) + eightThreeName(name);
    }
    }
    return {};
}

MemberIndex::MemberIndex(const std::vector<Member>& members) : members_(members) {
}

std::string MemberIndex::memberKey(Form form, bool byPath, std::size_t index) const {
    const std::string_view path = pathOf(members_[index]);
    return keyOf(form, byPath ? path : lastComponent(path));
}

const MemberIndex::Table& MemberIndex::table(Form form, bool byPath) const {
    const auto f = static_cast<std::size_t>(form);
    const std::size_t b = byPath ? 1 : 0;
    std::lock_guard lock(mutex_);
    if (!built_[f][b]) {
        Table& t = tables_[f][b];
        t.reserve(members_.size());
        for (std::size_t i = 0; i < members_.size(); ++i) {
            t.emplace_back(std::hash<std::string>{}(memberKey(form, byPath, i)), i);
        }
        std::sort(t.begin(), t.end());
        built_[f][b] = true;
    }
    return tables_[f][b];
}

std::vector<std::size_t> MemberIndex::find(Form form, bool byPath, std::string_view key) const {
    const Table& t = table(form, byPath);
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    std::vector<std::size_t> found;
    auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(hash, std::size_t{0}));
    for (; it != t.end() && it->first == hash; ++it) {
        if (memberKey(form, byPath, it->second) == key) {
            found.push_back(it->second);
        }
    }
    return found;
}

} // namespace kiri::lha
