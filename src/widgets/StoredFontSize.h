#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>

namespace kiri::widgets {

// Font sizes as KIRI.INI keeps them: the logical height of a font request,
// in pixels. A negative size is the character height (the em square, what a
// font chooser reports and what Qt calls the pixel size); a positive size
// is the cell height, the character with its internal leading (ascent plus
// descent); 0 asks for the default size. The list fonts of both main
// windows, their samples in the setup dialog and the text viewer all read
// their sizes through this one mapping.
class StoredFontSize {
public:
    // The largest character height a stored size gives; larger sizes (a
    // damaged file) are cut to it.
    static constexpr int MaxPixels = 200;
    // The list windows' size for a stored 0: the file's own default, a cell
    // height of 12.
    static constexpr qint16 ListDefault = 12;

    // The pixel size (character height) of `font`'s family that `stored`
    // asks for; 0 when `stored` is 0 (the font keeps its own size).
    static int PixelSize(const QFont& font, int stored);
    // Gives `font` the size `stored` asks for; 0 leaves its size as it is.
    static void Apply(QFont& font, int stored);
    // A list font: `family` at `stored`, a stored 0 being ListDefault, in
    // normal weight with a fixed-pitch fallback.
    static QFont ListFont(const QString& family, int stored);
    // The size to store for a font a font chooser returned: its character
    // height in pixels, negative.
    static qint16 Of(const QFont& font);
};

} // namespace kiri::widgets
