#pragma once

#include "app/ProfileFile.h"

#include <QString>
#include <QStringList>

namespace kiri::dialogs {

// The directory dialog's decisions, without its widgets: what a typed path
// leads to, the creation of a directory, and the directory history kept in
// KIRI.INI's section UnpackDirList.
class DirSelectState {
public:
    enum Mode : int { ExtractTarget = 1, ChooseDirectory = 2 };

    static QString caption(int mode);

    // What applying the edit box's text does.
    struct TypedPath {
        enum Kind {
            PressOk,       // the text names the current directory again
            Restore,       // an empty text: the edit box shows the current directory again
            NotReady,      // the volume of the path is not ready
            NotADirectory, // something that is not a directory has that name
            Missing,       // nothing of that name: offer to create it
            Move,          // an existing directory
        } kind = Restore;
        QString path; // the absolute path the text names
        QString root; // its volume's mount point
    };
    // A relative text is taken below `currentDir`, "~" at the start is the
    // home directory; "." and ".." components and doubled "/" are resolved.
    static TypedPath classify(const QString& text, const QString& currentDir);

    // `dir` + "/" (not doubled) + `name`.
    static QString join(const QString& dir, const QString& name);
    // Creates exactly one level; false when it cannot (the parent is
    // missing, the name is taken, no permission).
    static bool createDirectory(const QString& path);

    // Dir1 to Dir4 of UnpackDirList, Dir1 the newest; missing keys are empty.
    static QStringList readHistory(const QString& profilePath);
    // Puts `dir` first and drops Dir4 unless `dir` is one of the four
    // already (exact comparison), and writes all four when that changed them.
    static app::ProfileWriteResult saveHistory(const QString& profilePath, const QString& dir);
};

} // namespace kiri::dialogs
