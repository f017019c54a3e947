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
    const QStringList& Items() const;
    bool HasTopLevel() const { return hasTopLevel_; }
    void Clear();

    // The order of directory texts: symbols before digits before letters
    // (ASCII), other characters after them by code point; a prefix first.
    static bool Less(QStringView a, QStringView b);

private:
    QStringList directories_;
    mutable QStringList items_;
    mutable bool itemsValid_ = true;
    bool hasTopLevel_ = false;
};

} // namespace kiri::contents
