/*
 * Keeps the items sorted and distinct as they are added, finding each place by binary search. The
 * top-level label stands outside that order, and the flag tells whether the search must skip it.
 */
#include "contents/DirectoryList.h"

#include "contents/ListingParser.h"

#include <algorithm>

namespace kiri::contents {

namespace {

// "/" first, so that a directory comes just before its subdirectories; then
// symbols, digits, letters and everything beyond ASCII; the code point
// orders within a class.
int CharacterClass(char16_t c) {
    if (c == u'/') {
        return -1;
    }
    if (c >= 0x80) {
        return 3;
    }
    if (c >= u'0' && c <= u'9') {
        return 1;
    }
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
        return 2;
    }
    return 0;
}

} // namespace

// The first differing character decides, by class and then by code: "a/b" comes before "a-b"
// because "/" has class -1 and "-" class 0. With no difference the shorter text is first, so "a"
// precedes "a/b".
bool DirectoryList::Less(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) {
            continue;
        }
        const int classX = CharacterClass(x);
        const int classY = CharacterClass(y);
        if (classX != classY) {
            return classX < classY;
        }
        return x < y;
    }
    return a.size() < b.size();
}

void DirectoryList::Add(QStringView directory) {
    if (directory.isEmpty()) {
        if (!hasTopLevel_) {
            hasTopLevel_ = true;
            items_.prepend(QString::fromUtf16(kNoDirectory));
        }
        return;
    }
    const auto first = items_.begin() + (hasTopLevel_ ? 1 : 0);
    const auto place =
        std::lower_bound(first, items_.end(), directory,
                         [](const QString& item, QStringView text) { return Less(item, text); });
    // Only identical texts tie in Less, so a duplicate can stand nowhere but at this place.
    if (place != items_.end() && *place == directory) {
        return;
    }
    items_.insert(place, directory.toString());
}

void DirectoryList::Clear() {
    items_.clear();
    hasTopLevel_ = false;
}

} // namespace kiri::contents
