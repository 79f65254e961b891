#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Compiles a small help file with chmcmd from pages given byte for byte.
struct ChmFixture
{
    QMap<QString, QByteArray> pages;
    QByteArray contents;  // the .hhc; empty for none
    QString defaultTopic;
    QMap<int, QString> contexts;
    QString title = QStringLiteral("Тестовая справка");

    // Returns the path of the compiled file, or an empty string (with a reason in *error).
    QString Build(const QString &folder, QString *error) const
    {
        QDir dir(folder);
        QByteArray hhp = "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=test.chm\r\n"
                         "Display compile progress=No\r\nLanguage=0x419 Russian\r\n";
        hhp += "Title=" + title.toUtf8() + "\r\n";
        if (!defaultTopic.isEmpty())
            hhp += "Default topic=" + defaultTopic.toUtf8() + "\r\n";
        if (!contents.isEmpty())
            hhp += "Contents file=test.hhc\r\n";
        hhp += "\r\n[FILES]\r\n";
        for (auto it = pages.cbegin(); it != pages.cend(); ++it)
            hhp += it.key().toUtf8() + "\r\n";
        if (!contexts.isEmpty()) {
            hhp += "\r\n[ALIAS]\r\n";
            for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
                hhp += "IDH_" + QByteArray::number(it.key()) + "=" + it.value().toUtf8() + "\r\n";
            hhp += "\r\n[MAP]\r\n";
            for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
                hhp += "#define IDH_" + QByteArray::number(it.key()) + " "
                    + QByteArray::number(it.key()) + "\r\n";
        }
        QMap<QString, QByteArray> files = pages;
        files.insert(QStringLiteral("test.hhp"), hhp);
        if (!contents.isEmpty())
            files.insert(QStringLiteral("test.hhc"), contents);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(dir.filePath(it.key()));
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()) {
                *error = QStringLiteral("cannot write ") + file.fileName();
                return QString();
            }
        }
        return Compile(dir.filePath(QStringLiteral("test.hhp")), folder,
                       dir.filePath(QStringLiteral("test.chm")), error);
    }

    // Runs chmcmd on a project; it writes the compiled file into its working folder.
    static QString Compile(const QString &project, const QString &workFolder,
                           const QString &expected, QString *error)
    {
        const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
        if (chmcmd.isEmpty()) {
            *error = QStringLiteral("chmcmd not found (Debian package fp-utils)");
            return QString();
        }
        QProcess process;
        process.setWorkingDirectory(workFolder);
        process.start(chmcmd, {project});
        if (!process.waitForFinished(60000) || !QFile::exists(expected)) {
            *error = QStringLiteral("chmcmd failed: ")
                + QString::fromLocal8Bit(process.readAllStandardOutput()
                                         + process.readAllStandardError());
            return QString();
        }
        return expected;
    }
};
