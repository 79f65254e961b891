/*
 * Parses template bytes, gzipped or plain, into a component tree with a small hand-written XML
 * scanner. read() moves m_pos through m_data, keeps the open elements on a stack and hands names
 * and attributes to parseName() and parseAttribute(). Text is decoded value by value, and the
 * fallback code page is worked out once, from the whole input, when the first value that is not
 * UTF-8 turns up. Errors go through fail(), which turns a byte position into a line and column,
 * and the tree built so far is dropped.
 */
#include "report/model/FrReader.h"

#include "report/model/FrGzip.h"
#include "report/model/FrValues.h"

#include <QHash>
#include <QStringDecoder>

namespace fr {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    return !isSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'' && c != '\0';
}

// Makes a single pass, so "&amp;lt;" becomes "&lt;" and is not resolved again. An unknown or
// malformed entity stays as written: its ampersand is copied and the scan goes on with the next
// character.
QString resolveEntities(const QString &s)
{
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        // An entity is short: looking further for its ';' made a value of many lone '&' quadratic.
        int semi = -1;
        for (int j = i + 1; j < s.size() && j - i <= 12 && semi < 0; ++j)
            if (s[j] == QLatin1Char(';'))
                semi = j;
        if (semi < 0) {
            out += c; // a lone ampersand: keep it as written
            continue;
        }
        const QString ent = s.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        if (ent.startsWith(QLatin1String("#x")) || ent.startsWith(QLatin1String("#X")))
            code = ent.mid(2).toUInt(&ok, 16);
        else if (ent.startsWith(QLatin1Char('#')))
            code = ent.mid(1).toUInt(&ok, 10);
        else if (ent == QLatin1String("amp")) { code = '&'; ok = true; }
        else if (ent == QLatin1String("lt")) { code = '<'; ok = true; }
        else if (ent == QLatin1String("gt")) { code = '>'; ok = true; }
        else if (ent == QLatin1String("quot")) { code = '"'; ok = true; }
        else if (ent == QLatin1String("apos")) { code = '\''; ok = true; }
        if (!ok || code > 0x10FFFF) {
            out += c;
            continue;
        }
        // QChar holds 16 bits, so a code above 0xFFFF becomes two: 0x1F600 turns into D83D DE00.
        if (code > 0xFFFF) {
            out += QChar::highSurrogate(code);
            out += QChar::lowSurrogate(code);
        } else {
            out += QChar(ushort(code));
        }
        // Continues after the semicolon: for "&#x41;" at index 0 semi is 5, "A" is written and the
        // loop resumes at 6.
        i = semi;
    }
    return out;
}

} // namespace

FrReader::FrReader(const QByteArray &legacyCodec)
    : m_legacyCodec(legacyCodec)
{
}

// Pure ASCII reads the same in UTF-8 and the code pages used here, so the common case skips the
// decoders and leaves the code page undetermined.
QString FrReader::decodeText(const QByteArray &raw) const
{
    bool ascii = true;
    for (char c : raw)
        if (uchar(c) >= 0x80) { ascii = false; break; }
    if (ascii)
        return QString::fromLatin1(raw);
    // Stateless makes a sequence cut off at the end count as an error, so such a value goes to the
    // code page instead of losing its last character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(raw);
    if (!utf8.hasError())
        return s;
    // Scanning the whole template is costly, so the answer is kept. It outlives read(), which lets
    // later decodeValue() calls use the code page found there; the next read() clears it.
    if (m_codec.isEmpty()) {
        m_codec = codecOfTemplate(m_data);
        if (m_codec.isEmpty())
            m_codec = m_legacyCodec;
    }
    QStringDecoder legacy(m_codec.constData());
    // When Qt has no decoder for the code page, Latin-1 still gives one character for each byte,
    // so nothing is dropped.
    if (!legacy.isValid())
        return QString::fromLatin1(raw);
    return legacy.decode(raw);
}

QByteArray FrReader::codecOfCharset(int charset)
{
    switch (charset) {
    case 0: return QByteArrayLiteral("windows-1252");
    case 128: return QByteArrayLiteral("Shift_JIS");
    case 129: return QByteArrayLiteral("windows-949");
    case 134: return QByteArrayLiteral("GBK");
    case 136: return QByteArrayLiteral("Big5");
    case 161: return QByteArrayLiteral("windows-1253");
    case 162: return QByteArrayLiteral("windows-1254");
    case 163: return QByteArrayLiteral("windows-1258");
    case 177: return QByteArrayLiteral("windows-1255");
    case 178: return QByteArrayLiteral("windows-1256");
    case 186: return QByteArrayLiteral("windows-1257");
    case 204: return QByteArrayLiteral("windows-1251");
    case 222: return QByteArrayLiteral("windows-874");
    case 238: return QByteArrayLiteral("windows-1250");
    default: return {};   // 1 (the system's default), 2 (symbols), 255 (OEM): no code page of their own
    }
}

QByteArray FrReader::codecOfTemplate(const QByteArray &data)
{
    // The writer stores 8-bit text in the code page of the system it ran on, the one its fonts
    // were made for: the charset most of the template's fonts name wins.
    QHash<int, int> counts;
    const QByteArray key("font.charset=\"");
    // Lowercasing changes only ASCII letters and keeps the length, so positions found in the copy
    // are valid in data.
    const QByteArray lower = data.toLower();
    for (int at = lower.indexOf(key); at >= 0; at = lower.indexOf(key, at + key.size())) {
        int end = at + key.size();
        int value = 0;
        bool digits = false;
        // Stopping once the value reaches 1000 keeps a long run of digits from overflowing; such a
        // number matches no charset and is not counted.
        while (end < data.size() && data[end] >= '0' && data[end] <= '9' && value < 1000) {
            value = value * 10 + (data[end++] - '0');
            digits = true;
        }
        // Without the digits check an empty Font.Charset="" would count as charset 0,
        // windows-1252.
        if (digits && !codecOfCharset(value).isEmpty())
            ++counts[value];
    }
    int best = -1, bestCount = 0;
    // On a tie the smaller charset wins, because the order of a QHash is not fixed: one 204 and
    // one 238 give windows-1251 on every run.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount || (it.value() == bestCount && it.key() < best)) {
            best = it.key();
            bestCount = it.value();
        }
    return best < 0 ? QByteArray() : codecOfCharset(best);
}

QString FrReader::decodeValue(const QByteArray &raw) const
{
    return resolveEntities(decodeText(raw));
}

bool FrReader::fail(const QString &message, int pos)
{
    m_error = message;
    m_line = 1;
    int lineStart = 0;
    for (int i = 0; i < pos && i < m_data.size(); ++i)
        if (m_data[i] == '\n') {
            ++m_line;
            lineStart = i + 1;
        }
    m_column = decodeText(m_data.mid(lineStart, pos - lineStart)).size() + 1;
    return false;
}

// Tells whether any input is left. Callers that ignore the result must check m_pos themselves
// before reading.
bool FrReader::skipSpace()
{
    while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
        ++m_pos;
    return m_pos < m_data.size();
}

bool FrReader::parseName(QByteArray *name)
{
    const int start = m_pos;
    while (m_pos < m_data.size() && isNameChar(m_data[m_pos]))
        ++m_pos;
    if (m_pos == start)
        return fail(QStringLiteral("ожидалось имя"), m_pos);
    *name = m_data.mid(start, m_pos - start);
    return true;
}

// Expects m_pos on the name and leaves it just after the closing quote. The value runs to the next
// quote of the same kind, so it may hold the other kind as well as "<" and ">".
bool FrReader::parseAttribute(FrComponent::Attribute *attr)
{
    QByteArray name;
    if (!parseName(&name))
        return false;
    skipSpace();
    if (m_pos >= m_data.size() || m_data[m_pos] != '=')
        return fail(QStringLiteral("ожидался знак «=» после атрибута %1").arg(QString::fromLatin1(name)), m_pos);
    ++m_pos;
    skipSpace();
    if (m_pos >= m_data.size() || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
        return fail(QStringLiteral("ожидалась кавычка"), m_pos);
    const char quote = m_data[m_pos++];
    const int end = m_data.indexOf(quote, m_pos);
    if (end < 0)
        return fail(QStringLiteral("незакрытое значение атрибута %1").arg(QString::fromLatin1(name)), m_pos);
    attr->first = decodeText(name);
    attr->second = decodeValue(m_data.mid(m_pos, end - m_pos));
    m_pos = end + 1;
    return true;
}

// Borrows the scanner by swapping the fragment in for m_data and putting the old state back
// afterwards. The first malformed attribute ends the list, and those before it are returned. Names
// and values come as written, without the Memo.Text renaming and invariantAttr() that read()
// applies.
QVector<FrComponent::Attribute> FrReader::parseAttributes(const QByteArray &fragment)
{
    const QByteArray saved = m_data;
    const int savedPos = m_pos;
    m_data = fragment;
    m_pos = 0;
    QVector<FrComponent::Attribute> attrs;
    while (skipSpace()) {
        FrComponent::Attribute a;
        if (!parseAttribute(&a))
            break;
        attrs.append(a);
    }
    m_data = saved;
    m_pos = savedPos;
    return attrs;
}

std::unique_ptr<FrComponent> FrReader::read(const QByteArray &input)
{
    m_error.clear();
    m_line = m_column = 0;
    m_oldFormat = false;
    m_codec.clear();
    m_data = input;
    if (isGzip(input)) {
        bool ok = false;
        m_data = gunzip(input, &ok);
        if (!ok) {
            // There is no position inside a broken stream, so the line and column stay 0.
            m_error = QStringLiteral("повреждённый сжатый файл или больше %1 МБ в распакованном виде")
                          .arg(MaxUnpackedSize / (1024 * 1024));
            return nullptr;
        }
    }
    m_pos = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;

    std::unique_ptr<FrComponent> root;
    // Plain pointers to the open elements, innermost last. The tree under root owns them, so any
    // early return frees everything built so far.
    QList<FrComponent *> stack;
    bool sawDeclaration = false;
    bool sawStandalone = false;

    while (skipSpace()) {
        const int start = m_pos;
        if (m_data[m_pos] != '<') {
            // Text between elements carries nothing in this format.
            const int next = m_data.indexOf('<', m_pos);
            if (stack.isEmpty()) {
                fail(QStringLiteral("текст вне элемента"), start);
                return nullptr;
            }
            // With no further tag the scan jumps to the end, and the element still open is
            // reported after the loop.
            m_pos = next < 0 ? m_data.size() : next;
            continue;
        }
        // Comments and CDATA are tested before the general "<!" case, which stops at the first ">"
        // and would end them too early.
        if (m_data.mid(m_pos, 4) == "<!--") {
            const int end = m_data.indexOf("-->", m_pos + 4);
            if (end < 0) {
                fail(QStringLiteral("незакрытый комментарий"), start);
                return nullptr;
            }
            m_pos = end + 3;
            continue;
        }
        if (m_data.mid(m_pos, 2) == "<?") {
            const int end = m_data.indexOf("?>", m_pos + 2);
            if (end < 0) {
                fail(QStringLiteral("незакрытое объявление"), start);
                return nullptr;
            }
            const QByteArray decl = m_data.mid(m_pos, end - m_pos);
            if (decl.startsWith("<?xml")) {
                sawDeclaration = true;
                sawStandalone = decl.contains("standalone");
            }
            m_pos = end + 2;
            continue;
        }
        if (m_data.mid(m_pos, 9) == "<![CDATA[") {
            const int end = m_data.indexOf("]]>", m_pos);
            m_pos = end < 0 ? m_data.size() : end + 3;
            continue;
        }
        if (m_data.mid(m_pos, 2) == "<!") {
            const int end = m_data.indexOf('>', m_pos);
            m_pos = end < 0 ? m_data.size() : end + 1;
            continue;
        }
        if (m_data.mid(m_pos, 2) == "</") {
            m_pos += 2;
            QByteArray name;
            if (!parseName(&name))
                return nullptr;
            skipSpace();
            if (m_pos >= m_data.size() || m_data[m_pos] != '>') {
                fail(QStringLiteral("ожидался символ «>»"), m_pos);
                return nullptr;
            }
            ++m_pos;
            // Only the innermost open element may be closed, and the names must match in case too.
            if (stack.isEmpty() || stack.last()->className() != decodeText(name)) {
                fail(QStringLiteral("закрывающий тег %1 не соответствует открытому").arg(decodeText(name)), start);
                return nullptr;
            }
            stack.removeLast();
            continue;
        }
        // Start tag
        ++m_pos;
        QByteArray name;
        if (!parseName(&name))
            return nullptr;
        // An empty stack with a root present means the root is already closed, be it by an end tag
        // or by "/>".
        if (root && stack.isEmpty()) {
            fail(QStringLiteral("второй корневой элемент"), start);
            return nullptr;
        }
        // Real templates nest a handful of levels; every later stage walks the tree recursively.
        constexpr int MaxNesting = 256;
        // The stack holds the ancestors, so level 256 is still accepted and level 257 is refused,
        // even for a self-closed element.
        if (stack.size() >= MaxNesting) {
            fail(QStringLiteral("элементы вложены глубже %1 уровней").arg(MaxNesting), start);
            return nullptr;
        }
        auto comp = std::make_unique<FrComponent>(decodeText(name));
        bool selfClosed = false;
        // Gathered here and set at once: a search per attribute made a long element quadratic.
        QVector<FrComponent::Attribute> attrs;
        QHash<QString, int> attrIndex;
        for (;;) {
            if (!skipSpace()) {
                fail(QStringLiteral("неожиданный конец файла"), m_pos);
                return nullptr;
            }
            const char c = m_data[m_pos];
            if (c == '>') {
                ++m_pos;
                break;
            }
            if (c == '/') {
                if (m_pos + 1 >= m_data.size() || m_data[m_pos + 1] != '>') {
                    fail(QStringLiteral("ожидался символ «>»"), m_pos);
                    return nullptr;
                }
                m_pos += 2;
                selfClosed = true;
                break;
            }
            FrComponent::Attribute a;
            if (!parseAttribute(&a))
                return nullptr;
            // The oldest files write memo text as Memo.Text; the model keeps it as Text.
            if (a.first.compare(QLatin1String("Memo.Text"), Qt::CaseInsensitive) == 0
                && !attrIndex.contains(QStringLiteral("Text")))
                a.first = QStringLiteral("Text");
            // Comes after the renaming because the conversion is given the attribute's final name.
            a.second = invariantAttr(a.first, a.second);
            // A repeated attribute keeps its first place and takes its last value: Left="1"
            // Top="2" Left="3" gives Left="3" Top="2". A Text that follows Memo.Text replaces it
            // in the same way.
            const auto at = attrIndex.constFind(a.first);
            if (at != attrIndex.constEnd()) {
                attrs[*at].second = a.second;
            } else {
                // The index is the slot the append is about to fill, and the name must be copied
                // as the key before the attribute is moved away.
                attrIndex.insert(a.first, attrs.size());
                attrs.append(std::move(a));
            }
        }
        comp->setAttributes(std::move(attrs));
        FrComponent *raw;
        if (stack.isEmpty()) {
            root = std::move(comp);
            // Moving the unique_ptr does not move the component, so this address stays valid while
            // its children are read.
            raw = root.get();
        } else {
            raw = stack.last()->appendChild(std::move(comp));
        }
        if (!selfClosed)
            stack.append(raw);
    }
    if (!root) {
        fail(QStringLiteral("в файле нет корневого элемента"), m_pos);
        return nullptr;
    }
    if (!stack.isEmpty()) {
        fail(QStringLiteral("неожиданный конец файла: не закрыт элемент %1").arg(stack.last()->className()), m_data.size());
        return nullptr;
    }
    // A file with no XML declaration at all is not taken for the old format.
    m_oldFormat = sawDeclaration && !sawStandalone;
    m_data.clear();
    return root;
}

} // namespace fr
