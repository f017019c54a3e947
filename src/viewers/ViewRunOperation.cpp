/*
 * Extracts the first marked archive entry into the work directory, then shows or starts the copy.
 * Both commands begin with ExtractForViewing, which runs the library and checks that the file
 * arrived; without a copy they stop. ViewEntry chooses by extension, then by the editor setting,
 * while RunEntry starts a program or looks up an application and falls back to the text viewer. A
 * copy opened in one of these ways goes to record; icons, bitmaps and sounds return before it.
 */
#include "viewers/ViewRunOperation.h"

#include "app/CommandPath.h"
#include "app/DefaultApplication.h"
#include "operations/FileSnapshot.h"
#include "operations/RunTally.h"
#include "viewers/EditorCommand.h"
#include "viewers/EntryExtension.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace kiri::viewers {

namespace {

const QString ProgramTitle = QStringLiteral("ｷﾘｺ");
const QString RunTitle = QStringLiteral("書庫内ファイルの実行");

QString WithSlash(const QString& directory) {
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

// The member's directory below the work directory, with its "/"; empty at top level.
QString MemberDirectory(const QString& memberPath) {
    // For "src/main.c" the slash is at 3, so left(4) gives "src/". The slash is kept because
    // callers join the parts by plain concatenation.
    const qsizetype slash = memberPath.lastIndexOf(u'/');
    return slash < 0 ? QString() : memberPath.left(slash + 1);
}

} // namespace

// Only the lookup is held by value; the other parts are references and must outlive this object.
ViewRunOperation::ViewRunOperation(app::ArchiverLibrary& door, app::Settings& settings,
                                   operations::OperationWindow& window,
                                   operations::OperationPrompts& prompts,
                                   operations::ViewedEntries& viewed, EntryViewers& viewers,
                                   ProgramStarter& starter, ApplicationLookup lookup)
    : door_(door), settings_(settings), window_(window), prompts_(prompts), viewed_(viewed),
      viewers_(viewers), starter_(starter), lookup_(std::move(lookup)) {
}

// The program comes first and its arguments follow; RunEntry relies on this order when it takes
// the first item off.
std::optional<QStringList> ViewRunOperation::DesktopDefault(const QString& filePath) {
    const auto application = app::DefaultApplication::ForFile(filePath);
    if (!application) {
        return std::nullopt;
    }
    return QStringList{application->Program} + application->Arguments;
}

// The target is the member's own directory, so that the file lands where ExtractForViewing looks
// for it: work directory "/w" and member "src/main.c" give "/w/src/". Every archive kind other
// than Zip gets the second form of the command.
QString ViewRunOperation::ExtractionCommand(const contents::ArchiveEntry& entry) const {
    const QString target =
        WithSlash(operations::PathText(window_.WorkDirectory())) + MemberDirectory(entry.Path());
    const QString head = window_.ArchiveKind() == app::ArchiveKind::Zip
                             ? QStringLiteral("-xv -o -j ")
                             : QStringLiteral("e -p -m1 ");
    return head + operations::ArchiveCommandArgument(window_) + u' ' +
           contents::QuoteCommandPath(target) + u' ' + contents::QuoteCommandPath(entry.Path());
}

std::optional<ViewingCopy> ViewRunOperation::ExtractForViewing() {
    const auto marked = window_.MarkedEntries();
    if (marked.empty()) {
        return std::nullopt;
    }
    // Taken by value, so the entry stays usable whatever becomes of the window's list while the
    // library runs.
    const contents::ArchiveEntry entry = *marked.front();
    ViewingCopy copy;
    copy.MemberPath = entry.Path();
    copy.FileName = contents::EntryFileName(entry);
    copy.Extension = EntryExtension::Of(entry.Path());
    copy.Stamp = contents::EntryDateTime(entry);
    const QString workDirectory = WithSlash(operations::PathText(window_.WorkDirectory()));
    copy.ExtractedPath = workDirectory + entry.Path();

    const QString directory = MemberDirectory(entry.Path());
    if (!directory.isEmpty()) {
        // A failure shows in the run that follows. The directory is there
        // from an earlier view most often: one stat then.
        std::error_code error;
        // The error_code overload keeps a failure here from throwing.
        std::filesystem::create_directories(operations::FilesystemPath(workDirectory + directory),
                                            error);
    }
    const app::ArchiverRun run =
        door_.run(window_.ArchiveKind(), ExtractionCommand(entry).toStdString());
    if (run.result != 0) {
        // Both values go into one arg call, which fills them in a single pass; with chained calls,
        // a file name containing "%2" would be filled in as well.
        fail(QStringLiteral("ファイル'%1'を取り出せませんでした。\n%2")
                 .arg(copy.FileName, operations::RunTally::Reason(run)),
             ProgramTitle);
        return std::nullopt;
    }
    // A result of 0 alone is not taken as proof: the copy must exist as a file before a viewer
    // gets its path.
    if (!QFileInfo(copy.ExtractedPath).isFile()) {
        fail(QStringLiteral("ファイル'%1'を取り出せませんでした。").arg(copy.FileName),
             ProgramTitle);
        return std::nullopt;
    }
    return copy;
}

void ViewRunOperation::ViewEntry() {
    const auto copy = ExtractForViewing();
    if (!copy) {
        return;
    }
    // These comparisons are case-sensitive and count on EntryExtension giving capitals.
    if (copy->Extension == QStringLiteral("ICO")) {
        viewers_.ShowIcon(copy->ExtractedPath, copy->FileName);
        window_.FocusList();
        return;
    }
    if (copy->Extension == QStringLiteral("BMP") || copy->Extension == QStringLiteral("DIB")) {
        viewers_.ShowBitmap(copy->ExtractedPath, copy->FileName);
        window_.FocusList();
        return;
    }
    if (copy->Extension == QStringLiteral("WAV")) {
        viewers_.PlaySound(copy->ExtractedPath);
        window_.FocusList();
        return;
    }
    // The designated editor needs both a ViewFlag of 0 and a command in the settings; otherwise
    // the built-in text viewer opens.
    if (settings_.ViewFlag == 0 && !settings_.Editor.isEmpty()) {
        QStringList command = EditorCommand::For(settings_.Editor, copy->ExtractedPath);
        // takeFirst must not be called on an empty list, so a setting that yields no command gives
        // an empty program name.
        const QString program = command.isEmpty() ? QString() : command.takeFirst();
        // A failed start returns before record, so an entry that no editor opened is not noted.
        if (!starter_.Start(program, command, {})) {
            fail(QStringLiteral("指定エディタが起動できません！"), ProgramTitle);
            return;
        }
    } else {
        openTextViewer(*copy);
    }
    record(*copy);
}

void ViewRunOperation::RunEntry() {
    const auto copy = ExtractForViewing();
    if (!copy) {
        return;
    }
    const bool program =
        copy->Extension == QStringLiteral("EXE") || copy->Extension == QStringLiteral("COM");
    // The extension alone is not enough: a copy without execute permission is treated like a
    // document and goes to the lookup below.
    if (program && QFileInfo(copy->ExtractedPath).isExecutable()) {
        if (!starter_.Start(copy->ExtractedPath, {},
                            operations::PathText(window_.WorkDirectory()))) {
            fail(QStringLiteral("プログラムの実行ができません"), RunTitle);
            return;
        }
        record(*copy);
        return;
    }
    // A launcher reports success before it knows, so the application is
    // looked up first; without one the built-in text viewer shows the copy.
    std::optional<QStringList> command = lookup_(copy->ExtractedPath);
    // Stays false when no application is found, when its command is empty and when its start
    // fails; all three end in the text viewer.
    bool started = false;
    if (command && !command->isEmpty()) {
        const QString application = command->takeFirst();
        started = starter_.Start(application, *command, {});
    }
    if (!started) {
        openTextViewer(*copy);
    }
    record(*copy);
}

void ViewRunOperation::openTextViewer(const ViewingCopy& copy) {
    TextViewerOptions options;
    options.Width = settings_.ViewW;
    options.Height = settings_.ViewH;
    options.ArchivePath = window_.ArchivePath();
    if (window_.ArchiveKind() == app::ArchiveKind::Zip) {
        options.ReadOnlyReason =
            QStringLiteral("ZIP書庫には書き戻せないため、読み取り専用で開いています。");
    }
    // The size the viewer returns becomes the starting size of the next one. The settings hold
    // 16-bit values, so it has to stay within 32767.
    const ViewerSize size = viewers_.OpenTextViewer(copy.ExtractedPath, options);
    settings_.ViewW = qint16(size.Width);
    settings_.ViewH = qint16(size.Height);
    window_.FocusList();
}

void ViewRunOperation::record(const ViewingCopy& copy) {
    // ZIP archives are never written: an edit of their copy cannot go back.
    if (window_.ArchiveKind() == app::ArchiveKind::Lzh) {
        // Noted under the path inside the archive, with the time stamp of the archive's entry
        // rather than that of the extracted file.
        viewed_.Add(copy.MemberPath, copy.Stamp);
    }
}

// Shows the message first and then gives the list the focus, so callers only have to return.
void ViewRunOperation::fail(const QString& text, const QString& title) {
    prompts_.Message(text, title, operations::MessageIcon::Stop, operations::MessageButtons::Ok,
                     true);
    window_.FocusList();
}

} // namespace kiri::viewers
