#pragma once

#include <QString>
#include <QtGlobal>

namespace kiri::app {

// The main window that runs; each kind keeps its own list font and colours
// (the keys ending in 1 belong to the button panel, those ending in 2 to the
// menu window).
enum class MainWindowKind { ButtonPanel, PullDownMenu };

// The in-memory copy of every key of KIRI.INI, one field per key named after
// the key. Texts are at most 259 characters after a read; numbers are 16-bit
// signed; colours are 0x00BBGGRR with red in the lowest byte.
struct Settings {
    // [Path]
    QString FilePath;
    QString DirPath;
    QString PackPath;
    QString DefFile;
    QString DefDir;
    QString DefPack;
    QString PackDir;

    // [WindowSize]
    qint16 ViewH = 0;
    qint16 ViewW = 0;
    qint16 MainT = 0;
    qint16 MainL = 0;
    qint16 MainW = 0;
    qint16 MainH = 0;
    qint16 ButtonW = 0;
    qint16 ButtonH = 0;

    // [Flags]
    qint16 MainFlag = 0;
    qint16 FileFlag = 0;
    qint16 DirFlag = 0;
    qint16 PackFlag = 0;
    qint16 UnpackFlag = 0;
    qint16 MenuType = 0;
    qint16 TopFlag = 0;
    qint16 IconFlag = 0;
    qint16 EndFlag = 0;
    qint16 FontFlag = 0;
    qint16 DateFlag = 0;
    qint16 ViewFlag = 0;
    qint16 PathFlag = 0;
    qint16 FileXFlag = 0;
    qint16 DirXFlag = 0;
    qint16 StopFlag = 0;
    qint16 mOption = 0;
    qint16 UnpackOpen = 0;
    qint16 OpenFlag = 0;
    qint16 SubDirFlag = 0;

    // [SortNumber]
    qint16 Sort1 = 0;
    qint16 Sort2 = 0;

    // [Color]
    quint32 BackColor1 = 0;
    quint32 BackColor2 = 0;
    quint32 SelColor1 = 0;
    quint32 SelColor2 = 0;
    quint32 FontColor1 = 0;
    quint32 FontColor2 = 0;

    // [Editor]
    QString Editor;

    // [Fonts]
    QString FontName1;
    QString FontName2;
    qint16 FontSize1 = 0;
    qint16 FontSize2 = 0;

    bool operator==(const Settings&) const = default;
};

} // namespace kiri::app
