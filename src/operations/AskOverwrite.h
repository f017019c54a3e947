#pragma once

#include <QString>
#include <QtGlobal>

namespace kiri::app {
struct Settings;
}
namespace kiri::contents {
class ArchiveEntry;
}

namespace kiri::operations {

// The answer for one entry of an LZH extraction whose name may be taken.
enum OverwriteAnswer : qint16 {
    OverwriteYes = 0,    // overwrite this file
    OverwriteAll = 1,    // overwrite this one and every later one of the run
    OverwriteNo = 2,     // leave this entry out
    OverwriteCancel = 3, // end the run here
    OverwriteRename = 4, // extract this entry under OverwriteDecision::NewName
    NoExistingFile = 5,  // nothing is in the way; nobody was asked
};

// What the user is shown when a file is in the way.
struct OverwriteQuestion {
    QString EntryName;    // the member's real file name, last component of its path
    QString EntryInfo;    // "YY-MM-DD HH:MM:SS" + " " + size in 7 places + "ﾊﾞｲﾄ"
    QString ExistingPath; // check directory + EntryName
    QString ExistingInfo; // the file's time and size, laid out as EntryInfo
    QString TargetDir;    // the check directory, ending in "/"; a rename is tested there
};

struct OverwriteDecision {
    OverwriteAnswer Answer = NoExistingFile;
    QString NewName; // the accepted new name, for OverwriteRename only

    bool operator==(const OverwriteDecision&) const = default;
};

// Who answers the question: the overwrite dialog in the program, a script in
// tests. An OverwriteRename answer carries a name that is free in TargetDir
// (NameTakenIn false): the dialog refuses a taken name and keeps asking.
class OverwriteAsker {
public:
    virtual ~OverwriteAsker() = default;
    virtual OverwriteDecision Ask(const OverwriteQuestion& question) = 0;
};

// The directory where an entry would be extracted and so where a file may be
// in the way: `destination` (with or without its trailing "/") when
// Settings.DirXFlag is 0 or the entry lies at the top level, otherwise
// destination + the directories of the member's true path. Ends in "/".
QString OverwriteCheckDirectory(const QString& destination, const contents::ArchiveEntry& entry,
                                const app::Settings& settings);

// Whether `checkDirectory` + `name` names anything (a file, a directory, a
// link, even a dangling one): the existence test of the overwrite question
// and of the rename refusal. Names are compared as they are, case included.
bool NameTakenIn(const QString& checkDirectory, const QString& name);

// Why a typed new name cannot be used as a file name in the check
// directory, or an empty text when it can: empty, "." or "..", holding "/"
// or a NUL character, or longer than the file system's 255 bytes.
QString InvalidNewNameReason(const QString& name);

// The question for `entry` in `checkDirectory`, with the existing file's
// time and size read from disk (ExistingInfo stays empty when it is gone).
OverwriteQuestion MakeOverwriteQuestion(const contents::ArchiveEntry& entry,
                                        const QString& checkDirectory);

// Tests whether a file of the entry's real name lies in `checkDirectory`;
// when none does, answers NoExistingFile without asking; otherwise asks
// `asker` and returns its decision.
OverwriteDecision AskOverwrite(const contents::ArchiveEntry& entry, const QString& checkDirectory,
                               OverwriteAsker& asker);

// "YY-MM-DD HH:MM:SS" + " " + size right-aligned in 7 places (wider when it
// needs more) + "ﾊﾞｲﾄ": the info line of both sides of the question.
QString OverwriteInfoText(const QString& dateTime, qint64 size);

} // namespace kiri::operations
