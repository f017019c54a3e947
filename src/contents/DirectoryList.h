#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kiri::contents {

// The directory box's items as a plain list: distinct directory texts in
// directory order, with "[NoDirectory]" as the first item once a top-level
// member was seen.
class DirectoryList {
public:
    // Records a member's directory text; empty means top level.
    void Add(QStringView directory);
    const QStringList& Items() const { return items_; }
    bool HasTopLevel() const { return hasTopLevel_; }
    void Clear();

    // The order of directory texts: "/", then symbols, digits, letters
    // (ASCII), then other characters by code point; a prefix first.
    static bool Less(QStringView a, QStringView b);

private:
    QStringList items_;
    bool hasTopLevel_ = false;
};

} // namespace kiri::contents
