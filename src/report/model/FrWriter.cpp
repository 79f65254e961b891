/*
 * Serialises a component tree to template XML. After the declaration, writeNode goes through the
 * tree depth first, passing attribute values through invariantAttr and then escape before they
 * join the output.
 */
#include "report/model/FrWriter.h"

#include "report/model/FrValues.h"

namespace fr {

namespace {

void writeNode(const FrComponent &c, int depth, QByteArray &out)
{
    out.append(QByteArray(depth * 2, ' '));
    out.append('<').append(c.className().toUtf8());
    for (const auto &a : c.attributes()) {
        out.append(' ').append(a.first.toUtf8()).append("=\"");
        out.append(FrWriter::escape(invariantAttr(a.first, a.second)));
        out.append('"');
    }
    // An element without children closes itself and has to leave before the end tag is written.
    if (c.childCount() == 0) {
        out.append("/>\n");
        return;
    }
    out.append(">\n");
    for (const FrComponent *ch : c.children())
        writeNode(*ch, depth + 1, out);
    out.append(QByteArray(depth * 2, ' '));
    out.append("</").append(c.className().toUtf8()).append(">\n");
}

} // namespace

QByteArray FrWriter::escape(const QString &value)
{
    QString s;
    s.reserve(value.size());
    for (const QChar ch : value) {
        const ushort u = ch.unicode();
        // XML parsers turn a raw line break inside an attribute into a space, so CR and LF must go
        // out as references to survive reading.
        if (u == '"' || u == '&' || u == '<' || u == '>' || u < 0x20)
            s += QStringLiteral("&#%1;").arg(u);
        else
            s += ch;
    }
    return s.toUtf8();
}

QByteArray FrWriter::write(const FrComponent &root)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
    writeNode(root, 0, out);
    return out;
}

} // namespace fr
