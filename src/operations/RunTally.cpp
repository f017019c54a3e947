/*
 * Turns the results of library runs into counts and into the messages shown afterwards. Failures
 * pass through FailedWith, which keeps the name and reason of the first one, and Report words its
 * message from these. Where a run carries records, the reason and the number of added members come
 * from them; otherwise the output text is read line by line.
 */
#include "operations/RunTally.h"

#include "app/LibraryReason.h"

#include <QStringList>

namespace kiri::operations {

void RunTally::Failed(const QString& name, const app::ArchiverRun& run, int members) {
    FailedWith(name, Reason(run), members);
}

void RunTally::FailedWith(const QString& name, const QString& reason, int members) {
    // Tested before the count grows, so later failures add to the count but leave the first pair
    // alone. This relies on `members` being above 0: a first failure with 0 would be overwritten
    // by the next one.
    if (failed_ == 0) {
        firstName_ = name;
        firstReason_ = reason;
    }
    failed_ += members;
}

QString RunTally::FailureText(const QString& verb) const {
    // The two-argument arg() substitutes in a single pass, so a file name that itself contains
    // "%2" stays intact. One failed run with 3 members takes the second form, which names no file.
    QString text =
        failed_ == 1
            ? QStringLiteral("ファイル'%1'を%2できませんでした。").arg(firstName_, verb)
            : QStringLiteral("%1個のファイルを%2できませんでした。").arg(failed_).arg(verb);
    if (!firstReason_.isEmpty()) {
        text += u'\n' + firstReason_;
    }
    return text;
}

void RunTally::Report(OperationPrompts& prompts, bool showCompletion,
                      const QString& completionFormat, const QString& title,
                      const QString& verb) const {
    if (showCompletion && done_ > 0) {
        prompts.Message(completionFormat.arg(done_), title, MessageIcon::Information,
                        MessageButtons::Ok, true);
    }
    if (failed_ > 0) {
        prompts.Message(FailureText(verb), title, MessageIcon::Stop, MessageButtons::Ok, true);
    }
}

bool RunTally::IsReportLine(const QString& line) {
    // The LZH library's reports, and the ZIP module's ("extracting: a.txt").
    static const char16_t* const starts[] = {
        u"extracted ", u"skipped ",     u"added ",     u"deleted ",  u"not newer ",
        u"OK ",        u"extracting: ", u"creating: ", u"linking: ", u"skipped: "};
    // An empty line counts as a report so that it is not taken for a failure reason. The other two
    // forms begin with something variable and can only be told by their end.
    if (line.isEmpty() || line.endsWith(u" skipped") || line.endsWith(u" tested OK")) {
        return true;
    }
    for (const char16_t* start : starts) {
        if (line.startsWith(QStringView(start))) {
            return true;
        }
    }
    return false;
}

QString RunTally::ReasonLine(const std::string& output) {
    const QString text = QString::fromUtf8(output.data(), qsizetype(output.size()));
    // The library reports what it did line by line and the failures among
    // them; the first line that is not a plain report is the reason.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!IsReportLine(trimmed)) {
            return trimmed;
        }
    }
    // Each line looked like a report, so the first one stands in as the reason; output without
    // lines gives an empty one.
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

QString RunTally::Reason(const std::string& output) {
    // Translated whole, then cut: a cut line would match no known form.
    return app::LibraryReason::Japanese(ReasonLine(output)).left(300);
}

QString RunTally::Reason(const app::ArchiverRun& run) {
    if (!run.records) {
        return Reason(run.output);
    }
    const std::string line = run.records->FirstFailureLine();
    return app::LibraryReason::Japanese(QString::fromUtf8(line.data(), qsizetype(line.size())))
        .left(300);
}

namespace {

// Report lines of the text that begin with `start`.
std::size_t linesStarting(const std::string& output, std::string_view start) {
    std::size_t count = 0;
    // Compares at line starts only. For "added a\nskipped b\nadded c" and the start "added " the
    // offsets visited are 0, 8 and 18, and the count is 2. A newline at the very end puts `line`
    // at the size and ends the loop.
    for (std::size_t line = 0; line < output.size();) {
        count += output.compare(line, start.size(), start) == 0 ? 1 : 0;
        const std::size_t end = output.find('\n', line);
        line = end == std::string::npos ? output.size() : end + 1;
    }
    return count;
}

} // namespace

std::size_t RunTally::Added(const app::ArchiverRun& run) {
    if (run.records) {
        return run.records->counts.added + run.records->counts.replaced;
    }
    return linesStarting(run.output, "added ");
}

} // namespace kiri::operations
