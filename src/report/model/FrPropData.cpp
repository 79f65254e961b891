/*
 * Turns the hex text of a property stream into named entries and back, and digs the image bytes
 * out of an embedded picture. parse() walks the decoded bytes with a Cursor while skipValue()
 * steps over one value of whatever type, so an entry's raw value is simply the bytes between two
 * cursor positions. A read past the end clears the cursor's ok flag; it stays cleared, and later
 * reads give zero or empty. toHex() joins the raw entries again without interpreting them.
 */
#include "report/model/FrPropData.h"

#include <QtEndian>

namespace fr {

namespace {

// Holds a reference, so the bytes must outlive it. has() only asks; byte(), int32() and take() are
// what clear ok.
struct Cursor {
    const QByteArray &d;
    int pos = 0;
    bool ok = true;

    // Lengths come from the file and may be anything: compared without overflowing.
    bool has(qint64 n) const { return ok && n >= 0 && n <= qint64(d.size()) - pos; }
    quint8 byte() { if (!has(1)) { ok = false; return 0; } return quint8(d[pos++]); }
    qint32 int32()
    {
        if (!has(4)) { ok = false; return 0; }
        const qint32 v = qFromLittleEndian<qint32>(d.constData() + pos);
        pos += 4;
        return v;
    }
    QByteArray take(qint64 n)
    {
        if (!has(n)) { ok = false; return {}; }
        QByteArray r = d.mid(pos, int(n));
        pos += int(n);
        return r;
    }
    // Lists nest in real files a few levels deep; a damaged one must not exhaust the stack.
    int depth = 0;
    static constexpr int MaxDepth = 256;
};

// Skips one value, collecting its strings.
void skipValue(Cursor &c, QList<QByteArray> &strings)
{
    // This return comes before Leave exists, so the depth is given back by hand; every later exit
    // leaves that to the destructor.
    if (++c.depth > Cursor::MaxDepth) {
        c.ok = false;
        --c.depth;
        return;
    }
    struct Leave { Cursor &c; ~Leave() { --c.depth; } } leave{c};
    const quint8 type = c.byte();
    switch (type) {
    case 0x00: case 0x08: case 0x09: case 0x0D: break;
    case 0x01: // list
        // Each round consumes at least a type byte or clears ok, so the loop ends on damaged data
        // too. The zero that closes the list is read after it, and its absence counts as an error.
        while (c.ok && c.has(1) && quint8(c.d[c.pos]) != 0)
            skipValue(c, strings);
        c.byte();
        break;
    case 0x02: c.take(1); break;
    case 0x03: c.take(2); break;
    case 0x04: case 0x0F: c.take(4); break;
    case 0x05: c.take(10); break;
    case 0x10: case 0x11: case 0x13: c.take(8); break;
    case 0x06: case 0x07: strings.append(c.take(c.byte())); break;
    case 0x0A: c.take(c.int32()); break;
    case 0x0B: // set: names until an empty one
        for (quint8 n = c.byte(); c.ok && n; n = c.byte())
            c.take(n);
        break;
    case 0x0C: case 0x14: strings.append(c.take(c.int32())); break;
    case 0x12: {
        // The count is in UTF-16 units: 3 means 6 bytes. It is doubled in 64 bits so that a huge
        // count fails in has() instead of wrapping.
        const QByteArray w = c.take(qint64(c.int32()) * 2);
        strings.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(w.constData()), w.size() / 2).toUtf8());
        break;
    }
    case 0x0E: // collection: items of properties, each ended by an empty name
        while (c.ok && c.has(1) && quint8(c.d[c.pos]) != 0) {
            if (quint8(c.d[c.pos]) >= 0x02 && quint8(c.d[c.pos]) <= 0x04)
                skipValue(c, strings); // item order
            if (c.byte() != 0x01) { c.ok = false; break; }
            for (quint8 n = c.byte(); c.ok && n; n = c.byte()) {
                c.take(n);
                skipValue(c, strings);
            }
        }
        c.byte();
        break;
    default:
        c.ok = false;
    }
}

} // namespace

// Data that stops right after a complete entry is accepted like data with the closing empty name.
// For 03466F6F0800 the result is one entry, "Foo", whose value is the single type byte 08.
bool FrPropData::parse(const QByteArray &hex)
{
    m_entries.clear();
    const QByteArray data = QByteArray::fromHex(hex);
    Cursor c{data};
    while (c.has(1)) {
        const quint8 len = c.byte();
        if (len == 0)
            return true;
        Entry e;
        e.name = c.take(len);
        const int start = c.pos;
        skipValue(c, e.strings);
        if (!c.ok)
            return false;
        e.value = data.mid(start, c.pos - start);
        m_entries.append(e);
    }
    return c.ok;
}

const FrPropData::Entry *FrPropData::entry(const QByteArray &name) const
{
    for (const Entry &e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void FrPropData::remove(const QByteArray &name)
{
    // Stepping back after a removal rechecks the slot the next entry slid into, so adjacent
    // duplicates go as well.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            m_entries.removeAt(i--);
}

QByteArray FrPropData::toHex() const
{
    QByteArray data;
    for (const Entry &e : m_entries) {
        // The length fits its one byte because parse() read the name with such a length.
        data.append(char(e.name.size())).append(e.name).append(e.value);
    }
    data.append('\0');
    return data.toHex().toUpper();
}

QByteArray FrPropData::pictureBytes(const QByteArray &hex)
{
    static const QByteArray signatures[] = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                            QByteArray("BM", 2), QByteArray("GIF8", 4),
                                            QByteArray("\x01\x00\x00\x00", 4) /* EMF */};
    FrPropData pd;
    // The result is not checked: a "Data" entry read before a break is still usable.
    pd.parse(hex);
    const Entry *e = pd.entry("Data");
    if (!e || e->value.size() < 6 || quint8(e->value[0]) != 0x0A)
        return {};
    // Past the type byte and the 32-bit size comes a length-prefixed class name; with a 7-letter
    // name the body starts at payload byte 8.
    const QByteArray payload = e->value.mid(5);
    const int nameLen = quint8(payload.isEmpty() ? 0 : payload[0]);
    const QByteArray body = payload.mid(1 + nameLen);
    // The graphic's data follows its class name, directly or after a 32-bit size.
    for (int offset : {0, 4})
        for (const QByteArray &sig : signatures)
            if (body.mid(offset, sig.size()) == sig)
                return body.mid(offset);
    return {};
}

} // namespace fr
