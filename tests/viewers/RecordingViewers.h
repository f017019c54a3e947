/*
 * Fakes for the viewers and for starting programs: nothing is shown, played or run, and each call
 * is appended to a public vector in the order it came. A test hands the objects to the code under
 * test and reads the vectors afterwards. A viewed file's bytes are read during the call, so
 * overwriting the file later does not change the record.
 */
#pragma once

// Built-in viewers and a program starter that record what they were asked.

#include "viewers/EntryViewers.h"
#include "viewers/ProgramStarter.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace kiri::test {

struct ViewerCall {
    QString kind; // "text", "bitmap", "icon", "sound"
    QString path;
    QString name;
    viewers::TextViewerOptions options;
    QByteArray content; // the file as the viewer found it
};

class RecordingViewers : public viewers::EntryViewers {
public:
    std::vector<ViewerCall> calls;
    // Returned by OpenTextViewer whatever size was asked for, so a test can tell the two apart.
    viewers::ViewerSize closedSize{640, 480};

    viewers::ViewerSize OpenTextViewer(const QString& path,
                                       const viewers::TextViewerOptions& options) override {
        calls.push_back({QStringLiteral("text"), path, {}, options, read(path)});
        return closedSize;
    }
    void ShowBitmap(const QString& path, const QString& name) override {
        calls.push_back({QStringLiteral("bitmap"), path, name, {}, read(path)});
    }
    void ShowIcon(const QString& path, const QString& name) override {
        calls.push_back({QStringLiteral("icon"), path, name, {}, read(path)});
    }
    void PlaySound(const QString& path) override {
        calls.push_back({QStringLiteral("sound"), path, {}, {}, read(path)});
    }

private:
    static QByteArray read(const QString& path) {
        QFile file(path);
        // An empty file and one that cannot be opened both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

struct StartCall {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

class RecordingStarter : public viewers::ProgramStarter {
public:
    std::vector<StartCall> calls;
    bool succeeds = true;

    bool Start(const QString& program, const QStringList& arguments,
               const QString& workingDirectory) override {
        calls.push_back({program, arguments, workingDirectory});
        // An empty program name is refused even while succeeds is true; the call is recorded first
        // either way.
        return succeeds && !program.isEmpty();
    }
};

} // namespace kiri::test
