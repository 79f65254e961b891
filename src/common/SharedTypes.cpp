#include "common/SharedTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// A hand-made or damaged file may be anything; what lies past this size is not read.
constexpr qint64 MaxIniBytes = 4 * 1024 * 1024;

struct IniLine
{
    QByteArray raw;   // the line's bytes as read, written back unless the line is rewritten
    QString text;
    QString key;      // empty for headers, comments and blank lines
    bool isHeader = false;
    QString section;  // for headers
    bool rewritten = false;
};

QList<IniLine> readIniLines(const QString &fileName)
{
    QList<IniLine> lines;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    // Asking for the whole cap would allocate it for every small file.
    const qint64 size = f.size();
    const QByteArray bytes = f.read(size > 0 && size < MaxIniBytes ? size : MaxIniBytes);
    QStringDecoder decoder("windows-1251");
    for (QByteArray rawLine : bytes.split('\n')) {
        if (rawLine.endsWith('\r'))
            rawLine.chop(1);
        IniLine l;
        l.raw = rawLine;
        const QString s = decoder(rawLine);
        l.text = s;
        const QString t = s.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            l.isHeader = true;
            l.section = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.startsWith(QLatin1Char(';'))) {
            const int eq = s.indexOf(QLatin1Char('='));
            if (eq > 0)
                l.key = s.left(eq).trimmed();
        }
        lines.append(l);
    }
    if (!lines.isEmpty() && lines.last().raw.isEmpty())
        lines.removeLast();
    return lines;
}

// A line the store cannot take as it stands: control bytes, or bytes with no letter in
// Windows-1251. It is kept, byte for byte, but the user should hear of it.
bool unreadable(const IniLine &l)
{
    for (const char c : l.raw)
        if ((uchar(c) < 32 && c != '\t') || uchar(c) == 0x98)
            return true;
    return false;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

namespace {

// Characters the file's code page can hold.
bool inWindows1251(QChar c)
{
    static const QString table = [] {
        QByteArray bytes(256, 0);
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        QStringDecoder decoder("windows-1251");
        return QString(decoder(bytes));
    }();
    return c.unicode() < 128 || (c != QChar::ReplacementCharacter && table.contains(c));
}

} // namespace

QString EscapeIniValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c.unicode() < 32 || c == QLatin1Char('#') || (c.unicode() <= 999 && !inWindows1251(c)))
            out += QStringLiteral("#%1").arg(c.unicode(), 3, 10, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString UnescapeIniValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A '#' without three digits after it can only come from a hand-edited file: keep it.
        if (c == QLatin1Char('#') && i + 3 < value.size() && isDigit(value.at(i + 1))
            && isDigit(value.at(i + 2)) && isDigit(value.at(i + 3))) {
            out += QChar(value.mid(i + 1, 3).toUShort());
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

int TSettings::indexOf(const QString &name) const
{
    if (!m_indexed) {
        m_index.clear();
        // The first of equal names is the one found.
        for (int i = m_entries.size() - 1; i >= 0; --i)
            m_index.insert(m_entries.at(i).first.toCaseFolded(), i);
        m_indexed = true;
    }
    return m_index.value(name.toCaseFolded(), -1);
}

QString TSettings::Value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_entries.at(i).second;
}

void TSettings::SetValue(const QString &name, const QString &value)
{
    const int i = indexOf(name);
    if (value.isEmpty()) {
        if (i >= 0) {
            m_entries.removeAt(i);
            m_indexed = false;
        }
        return;
    }
    if (i >= 0) {
        m_entries[i].second = value;
    } else {
        m_index.insert(name.toCaseFolded(), m_entries.size());
        m_entries.append({name, value});
    }
}

bool TSettings::HasName(const QString &name) const { return indexOf(name) >= 0; }

void TSettings::AddRaw(const QString &name, const QString &value)
{
    // A name already present keeps being found at its first entry.
    if (m_indexed && !m_index.contains(name.toCaseFolded()))
        m_index.insert(name.toCaseFolded(), m_entries.size());
    m_entries.append({name, value});
}

void TSettings::LoadFromIni(const QString &fileName, const QString &section)
{
    Clear();
    // As SetValue line by line: a later line of a key wins, an empty value drops the key and a
    // key set again goes to the end; in one pass, so that dropping stays cheap.
    QList<QPair<QString, QString>> entries; // a dropped key leaves an empty name behind
    QHash<QString, int> live;
    bool inSection = false;
    for (const IniLine &l : readIniLines(fileName)) {
        if (l.isHeader) {
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || l.key.isEmpty())
            continue;
        const QString value = UnescapeIniValue(l.text.mid(l.text.indexOf(QLatin1Char('=')) + 1));
        const QString folded = l.key.toCaseFolded();
        const auto it = live.constFind(folded);
        if (it == live.cend()) {
            if (!value.isEmpty()) {
                live.insert(folded, entries.size());
                entries.append({l.key, value});
            }
        } else if (value.isEmpty()) {
            entries[*it].first.clear();
            live.erase(it);
        } else {
            entries[*it].second = value;
        }
    }
    for (auto &entry : entries)
        if (!entry.first.isEmpty())
            m_entries.append(std::move(entry));
}

bool TSettings::SaveToIni(const QString &fileName, const QString &section, QString *why) const
{
    if (QFileInfo(fileName).size() > MaxIniBytes) {
        if (why)
            *why = QStringLiteral("файл %1 больше %2 МБ, он не перезаписан, чтобы не потерять его конец")
                       .arg(QDir::toNativeSeparators(fileName)).arg(MaxIniBytes / (1024 * 1024));
        return false;
    }
    QList<IniLine> lines = readIniLines(fileName);
    QList<bool> written(m_entries.size(), false);

    auto entryLine = [this](int i) {
        return m_entries.at(i).first + QLatin1Char('=') + EscapeIniValue(m_entries.at(i).second);
    };

    // Rewrite the keys of the section that the store holds, in place.
    int sectionEnd = -1;
    bool inSection = false;
    for (int li = 0; li < lines.size(); ++li) {
        IniLine &l = lines[li];
        if (l.isHeader) {
            if (inSection && sectionEnd < 0)
                sectionEnd = li;
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionEnd = -1;
            continue;
        }
        if (!inSection || l.key.isEmpty())
            continue;
        const int ei = indexOf(l.key);
        if (ei >= 0 && !m_entries.at(ei).first.isEmpty() && !written.at(ei)) {
            // A value that did not change keeps its line byte for byte.
            if (UnescapeIniValue(l.text.mid(l.text.indexOf(QLatin1Char('=')) + 1)) != m_entries.at(ei).second) {
                l.text = entryLine(ei);
                l.rewritten = true;
            }
            written[ei] = true;
        }
    }
    bool hasSection = false;
    int insertAt = lines.size();
    for (int li = 0; li < lines.size(); ++li) {
        if (lines.at(li).isHeader && lines.at(li).section.compare(section, Qt::CaseInsensitive) == 0) {
            hasSection = true;
            insertAt = lines.size();
            for (int k = li + 1; k < lines.size(); ++k)
                if (lines.at(k).isHeader) {
                    insertAt = k;
                    break;
                }
            // keep blank lines before the next header after the new keys
            while (insertAt > li + 1 && lines.at(insertAt - 1).text.trimmed().isEmpty())
                --insertAt;
            break;
        }
    }
    QStringList fresh;
    for (int i = 0; i < m_entries.size(); ++i)
        if (!written.at(i) && !m_entries.at(i).first.isEmpty())
            fresh << entryLine(i);

    // Lines not rewritten go back as their bytes were: what the code page cannot say stays.
    QStringEncoder encoder("windows-1251");
    QList<QByteArray> out;
    for (const IniLine &l : lines)
        out << (l.rewritten ? encoder.encode(l.text) : l.raw);
    QList<QByteArray> freshBytes;
    for (const QString &line : fresh)
        freshBytes << encoder.encode(line);
    if (!hasSection) {
        out << encoder.encode(QLatin1Char('[') + section + QLatin1Char(']'));
        out << freshBytes;
    } else {
        for (int k = 0; k < freshBytes.size(); ++k)
            out.insert(insertAt + k, freshBytes.at(k));
    }

    QSaveFile f(fileName);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(out.join("\r\n") + "\r\n");
        if (f.commit())
            return true;
    }
    if (why)
        *why = QStringLiteral("не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(fileName), f.errorString());
    return false;
}

bool TSettings::BackUpUnreadableIni(const QString &fileName, QString *notice)
{
    const QList<IniLine> lines = readIniLines(fileName);
    QList<int> bad;
    for (int i = 0; i < lines.size(); ++i)
        if (unreadable(lines.at(i)))
            bad << i + 1;
    if (bad.isEmpty())
        return false;
    const QString backup = fileName + QStringLiteral(".bak");
    // A copy that holds such lines itself was made before an earlier rewrite: the user knows.
    const QList<IniLine> kept = readIniLines(backup);
    if (std::any_of(kept.begin(), kept.end(), unreadable))
        return false;
    QFile::remove(backup);
    if (!QFile::copy(fileName, backup))
        return false;
    if (notice) {
        QStringList numbers;
        for (int i = 0; i < bad.size() && i < 10; ++i)
            numbers << QString::number(bad.at(i));
        *notice = QStringLiteral("В файле настроек %1 есть строки, которые программа не может прочитать (строки %2%3). "
                                 "Они оставлены в файле как были, а копия файла до записи сохранена в %4.")
                      .arg(QDir::toNativeSeparators(fileName), numbers.join(QStringLiteral(", ")),
                           bad.size() > 10 ? QStringLiteral(" и ещё %1").arg(bad.size() - 10) : QString(),
                           QDir::toNativeSeparators(backup));
    }
    return true;
}

void TSettings::MergeMapped(const TSettings &source, TSettings &target, bool clearFirst,
                            const TSettings &map)
{
    if (clearFirst)
        target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const QString m = map.Value(source.Name(i));
        if (m.isEmpty())
            continue;
        const QString v = source.ValueAt(i);
        if (!target.HasName(m))
            target.AddRaw(m, v);
        else if (!v.isEmpty())
            target.SetValue(m, v);
    }
}
