#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kiri::dialogs {

// The file selection dialog's decisions, without its widgets: the current
// directory with its directory list, the file list under the pattern and
// order, what the edit box shows, what OK makes of its text, and the
// directory history in KIRI.INI.
class OpenFileState {
public:
    enum Mode : int { OpenArchive = 0, PackFiles = 1, ProgramFile = 2, SaveAs = 3 };

    // The dialog's caption, file types, first pattern and first edit text.
    static QString caption(int mode);
    static QStringList fileTypes(int mode);
    static QString initialPattern(int mode);
    static QString initialEditText(int mode);
    // The pattern of a type text: from its first "*" to before its first ")".
    static QString patternOfType(const QString& typeText);

    OpenFileState(int mode, const QString& initialDir);

    int mode() const { return mode_; }
    const QString& currentDir() const { return currentDir_; }
    void setCurrentDir(const QString& dir);
    const QString& filePattern() const { return filePattern_; }
    void setFilePattern(const QString& pattern) { filePattern_ = pattern; }
    bool dateOrder() const { return dateOrder_; }
    void setDateOrder(bool on) { dateOrder_ = on; }

    // The directory list: the volume's root, each component of the current
    // directory below it, then its subdirectories; the current directory's
    // item is the one at index `currentIndex`.
    struct DirectoryItems {
        QStringList items;
        int currentIndex = 0;
    };
    DirectoryItems directoryItems() const;
    // Moves to the directory of item `index` of directoryItems(); false when
    // it is the current one already.
    bool openDirectoryItem(int index);

    // A plain file of the current directory with its time stamp.
    struct FileItem {
        QString name;
        QDateTime modified;
    };
    // The plain files matching the pattern ("*.*" matches every name, and
    // letters match in either case), by name without regard to the case of
    // A-Z, or newest first when ordered by date; equal keys keep the
    // directory's order.
    std::vector<FileItem> files() const;
    static void sortFiles(std::vector<FileItem>& files, bool byDate);
    static bool matchesPattern(const QString& name, const QString& pattern);

    // The edit box's text for the selected file names: one full path
    // followed by one blank, or several, each in quotes and followed by a blank.
    QString selectionText(const QStringList& names) const;

    // What OK makes of the edit box's text.
    struct OkResult {
        enum Kind { Nothing, NewPattern, Accept } kind = Nothing;
        QStringList paths; // Accept: the chosen full paths
    };
    OkResult ok(const QString& editText) const;

    // The directory history of KIRI.INI's section OpenDirList: Dir1 is the newest.
    static QStringList readHistory(const QString& profilePath);
    // Puts the current directory first unless it is in the history already.
    static QStringList updatedHistory(QStringList history, const QString& dir);
    void saveHistory(const QString& profilePath) const;

private:
    QString joinPath(const QString& name) const;

    int mode_;
    QString currentDir_;
    QString filePattern_;
    bool dateOrder_ = false;
};

} // namespace kiri::dialogs
