#pragma once

#include <QString>

namespace kiri::mainwnd {

// The accelerator letters of AccKey: position i is the letter of operation
// i (0 open, 1 extract, 2 pack, 3 delete, 4 view, 5 mark all, 6 sort,
// 7 associations, 8 option settings). A letter matches a key only as a
// capital, the first position holding it wins, and positions past the ninth
// are not read.
class AcceleratorKeys {
public:
    static constexpr int Count = 9;
    static inline const QString Default = QStringLiteral("FEPDVASKO");

    explicit AcceleratorKeys(QString text) : text_(std::move(text)) {}

    // The operation of Ctrl + `letter` (a capital for a letter key), or -1.
    int Find(QChar letter) const;
    // What is wrong with the text as a setting, in Japanese; empty when it is
    // nine different capital letters.
    QString Problem() const;
    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace kiri::mainwnd
