#pragma once

#include <QString>
#include <QtGlobal>

namespace kiri::app {

// The text viewer's look, section [ViewOption] of KIRI.INI. Colours are
// 0x00BBGGRR; an empty font name keeps the dialog font; the tab size counts
// average character widths.
struct ViewOption {
    quint32 BackColor = 0xFFFFFF;
    quint32 TextColor = 0;
    QString FontName;
    qint16 FontSize = 0;
    qint16 TabSize = 4;

    bool operator==(const ViewOption&) const = default;
};

} // namespace kiri::app
