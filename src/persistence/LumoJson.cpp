#include "persistence/LumoJson.h"

#include <QLocale>

#include <cmath>

namespace {

void writeString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            // A character outside the BMP is already two UTF-16 units: each gets its escape.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        }
    }
    out += QLatin1Char('"');
}

void writeNumber(QString &out, double d)
{
    if (!std::isfinite(d)) {
        out += QLatin1String("null");
        return;
    }
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        out += QString::number(qint64(d));
        return;
    }
    out += QString::number(d, 'g', QLocale::FloatingPointShortest);
}

void write(QString &out, const QJsonValue &value, int indent)
{
    const QString pad(indent * 2, QLatin1Char(' '));
    const QString inner((indent + 1) * 2, QLatin1Char(' '));
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += QLatin1String("null");
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray a = value.toArray();
        if (a.isEmpty()) {
            out += QLatin1String("[]");
            break;
        }
        out += QLatin1String("[\n");
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += inner;
            write(out, a.at(i), indent + 1);
            out += i + 1 < a.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + QLatin1Char(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        if (o.isEmpty()) {
            out += QLatin1String("{}");
            break;
        }
        out += QLatin1String("{\n");
        qsizetype i = 0;
        for (auto it = o.begin(); it != o.end(); ++it, ++i) {
            out += inner;
            writeString(out, it.key());
            out += QLatin1String(": ");
            write(out, it.value(), indent + 1);
            out += i + 1 < o.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += pad + QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QString LumoJsonText(const QJsonValue &value)
{
    QString out;
    write(out, value, 0);
    return out;
}
