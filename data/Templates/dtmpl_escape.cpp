// Build tool: turns a readable UTF-8 discipline template into the .dtmpl form the program
// writes: plain ASCII with \uXXXX escapes, Windows line breaks and a final line break.
// The source must be a JSON object with "disciplines" and "notes" arrays.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dtmpl_escape SOURCE.json TARGET.dtmpl\n");
        return 2;
    }
    QFile source(QFile::decodeName(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(source.errorString()));
        return 1;
    }
    const QByteArray bytes = source.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(QLatin1String("disciplines")).isArray()
        || !document.object().value(QLatin1String("notes")).isArray()) {
        std::fprintf(stderr, "%s: not a template (%s at offset %d)\n", argv[1],
                     qPrintable(error.errorString()), int(error.offset));
        return 1;
    }

    // Outside strings valid JSON is ASCII already, so every other character is in a string.
    const QString text = QString::fromUtf8(bytes);
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\r')
            continue;
        if (u == '\n')
            out += "\r\n";
        else if (u >= 0x20 && u < 0x7f)
            out += char(u);
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1();
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";

    QSaveFile target(QFile::decodeName(argv[2]));
    if (!target.open(QIODevice::WriteOnly) || target.write(out) != out.size() || !target.commit()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(target.errorString()));
        return 1;
    }
    return 0;
}
