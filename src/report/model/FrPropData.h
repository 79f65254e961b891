#pragma once

#include <QByteArray>
#include <QList>

namespace fr {

// The hex "PropData" attribute: a Delphi binary property stream (name, type byte, value; an empty
// name ends it). Entries are kept as raw bytes so that the ones the engine does not use are written
// back unchanged.
class FrPropData
{
public:
    struct Entry {
        QByteArray name;
        QByteArray value;            // type byte and value, as in the stream
        QList<QByteArray> strings;   // every string found in the value, in order (lists of strings)
    };

    // False when the stream is broken; entries read up to there are kept.
    bool parse(const QByteArray &hex);
    const QList<Entry> &entries() const { return m_entries; }
    const Entry *entry(const QByteArray &name) const;
    void remove(const QByteArray &name);
    bool isEmpty() const { return m_entries.isEmpty(); }
    QByteArray toHex() const;

    // Embedded picture: the bytes of the image file (PNG, BMP, JPEG, GIF) in Picture.PropData.
    static QByteArray pictureBytes(const QByteArray &hex);

private:
    QList<Entry> m_entries;
};

} // namespace fr
