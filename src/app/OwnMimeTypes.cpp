/*
 * Gives a file extension its own MIME type by writing a package XML below the data directory and
 * having update-mime-database take it in. The type name and the file name come from the same
 * sanitised extension, so Define, Defined and Remove agree on the file without storing anything.
 * Define, Remove and UpdateDatabase return nothing on success and a message for the user
 * otherwise.
 */
#include "app/OwnMimeTypes.h"

#include "app/XdgDirectories.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kiri::app {

namespace {

QString Sanitised(const QString& extension) {
    QString name;
    // Works on the UTF-8 bytes of the lower-case text. "_" is itself escaped, as "_5f", so
    // extensions that differ in more than case get different names; "a/b" gives "a_2fb" and stays
    // one path component.
    for (const char byte : extension.toLower().toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-') {
            name += QChar(c);
        } else {
            name += QStringLiteral("_%1").arg(c, 2, 16, QChar(u'0'));
        }
    }
    return name;
}

QString MimeDirectory() {
    return XdgDirectories::DataHome() + QStringLiteral("/mime");
}

} // namespace

QString OwnMimeTypes::TypeName(const QString& extension) {
    return QStringLiteral("application/x-kiri-ext-") + Sanitised(extension);
}

QString OwnMimeTypes::PackageFile(const QString& extension) {
    return MimeDirectory() + QStringLiteral("/packages/kiri-ext-") + Sanitised(extension) +
           QStringLiteral(".xml");
}

std::optional<QString> OwnMimeTypes::Defined(const QString& extension) {
    // The package file alone decides; the built database is not asked.
    if (!QFile::exists(PackageFile(extension))) {
        return std::nullopt;
    }
    return TypeName(extension);
}

std::optional<QString> OwnMimeTypes::Define(const QString& extension) {
    const QString path = PackageFile(extension);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return QStringLiteral("%1 を作れません。").arg(QFileInfo(path).absolutePath());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("%1 に書き込めません。").arg(path);
    }
    // The XML goes straight into the save file, so an existing package is replaced only by the
    // commit at the end, after the writer's errors are checked.
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), TypeName(extension));
    xml.writeTextElement(QStringLiteral("comment"), extension.toUpper() + QStringLiteral(" file"));
    xml.writeStartElement(QStringLiteral("comment"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("ja"));
    xml.writeCharacters(extension.toUpper() + QStringLiteral(" ファイル"));
    xml.writeEndElement();
    // The attribute written next still belongs to this empty element. Its pattern takes the
    // extension as given; the sanitised form serves for names only.
    xml.writeEmptyElement(QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + extension);
    // Also closes the elements still open, mime-type and mime-info.
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        return QStringLiteral("%1 に書き込めません。").arg(path);
    }
    // The package must be in place before the tool reads the directory. When the tool fails the
    // file stays, and Defined then returns the type.
    return UpdateDatabase();
}

std::optional<QString> OwnMimeTypes::Remove(const QString& extension) {
    const QString path = PackageFile(extension);
    if (!QFile::exists(path)) {
        // Nothing to remove counts as success, and the database is left alone.
        return std::nullopt;
    }
    if (!QFile::remove(path)) {
        return QStringLiteral("%1 を削除できません。").arg(path);
    }
    return UpdateDatabase();
}

std::optional<QString> OwnMimeTypes::UpdateDatabase() {
    QProcess update;
    // Merged so that the tool's error output can be quoted in the message below.
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(QStringLiteral("update-mime-database"), {MimeDirectory()});
    if (!update.waitForStarted()) {
        return QStringLiteral("update-mime-database を実行できません。\n"
                              "shared-mime-info をインストールしてください。");
    }
    // Blocks the caller for up to a minute (60000 ms); a timeout, a crash and a non-zero exit code
    // all count as failure.
    if (!update.waitForFinished(60000) || update.exitStatus() != QProcess::NormalExit ||
        update.exitCode() != 0) {
        return QStringLiteral("MIME データベースを更新できません。\n%1")
            .arg(QString::fromLocal8Bit(update.readAll()).trimmed());
    }
    return std::nullopt;
}

} // namespace kiri::app
