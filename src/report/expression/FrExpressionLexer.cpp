/*
 * Turns expression and script text into tokens, one for each call of advance(), which skips blanks
 * and comments, picks the kind from the first character and hands numbers and strings to their own
 * readers. The readers share m_pos, m_line and m_lineStart, so code that passes a line break in
 * blanks or comments must call newline() for later positions to be right. Errors leave as a
 * ParseFailure carrying a line and column. The expect and identifier helpers sit on top and
 * consume the current token only when it fits.
 */
#include "report/expression/FrExpressionLexer.h"

#include "report/expression/FrQuoted.h"

#include <QSet>

namespace fr::detail {

namespace {

// Entries are in lower case, so a caller must lower the word before looking it up.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("xor"), QStringLiteral("not"),
        QStringLiteral("div"), QStringLiteral("mod"), QStringLiteral("shl"), QStringLiteral("shr"),
        QStringLiteral("in"), QStringLiteral("begin"), QStringLiteral("end"), QStringLiteral("if"),
        QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("for"), QStringLiteral("to"),
        QStringLiteral("downto"), QStringLiteral("do"), QStringLiteral("while"), QStringLiteral("repeat"),
        QStringLiteral("until"), QStringLiteral("case"), QStringLiteral("of"), QStringLiteral("with"),
        QStringLiteral("try"), QStringLiteral("finally"), QStringLiteral("except"), QStringLiteral("var"),
        QStringLiteral("const"), QStringLiteral("procedure"), QStringLiteral("function"),
        QStringLiteral("array"), QStringLiteral("uses"), QStringLiteral("type")};
    return words;
}

// A null QChar is neither a letter nor a digit, so loops over at() stop at the end of the text
// without a bounds check.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

void Lexer::skipBlanks()
{
    for (;;) {
        QChar c = at(m_pos);
        if (c.isNull())
            return;
        if (c == QLatin1Char('\n')) {
            // Called before the step forward, because newline() takes the break's own index and
            // puts the line start one past it.
            newline(m_pos);
            ++m_pos;
        } else if (c.isSpace()) {
            ++m_pos;
        } else if (c == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')) {
            // Stops in front of the line break, so the next round of the loop counts it.
            while (!at(m_pos).isNull() && at(m_pos) != QLatin1Char('\n'))
                ++m_pos;
        } else if (c == QLatin1Char('{')) {
            skipComment(m_pos + 1, QStringLiteral("}"));
        } else if (c == QLatin1Char('(') && at(m_pos + 1) == QLatin1Char('*')) {
            // Scanning begins after both opening characters, so in "(*)" the star cannot also
            // serve as part of the closer.
            skipComment(m_pos + 2, QStringLiteral("*)"));
        } else {
            return;
        }
    }
}

// Comments do not nest: the first closer ends them. m_pos moves only once that closer is found.
void Lexer::skipComment(int from, const QString &closer)
{
    // Saved first because newline() changes both fields; an unclosed comment is reported where it
    // opens, not at the end of the text.
    int startLine = m_line, startCol = m_pos - m_lineStart + 1;
    for (int i = from; i < m_s.size(); ++i) {
        if (m_s.at(i) == QLatin1Char('\n'))
            newline(i);
        if (QStringView(m_s).mid(i, closer.size()) == closer) {
            m_pos = i + closer.size();
            return;
        }
    }
    throw ParseFailure{{QStringLiteral("комментарий не закрыт"), startLine, startCol}};
}

// Builds the token aside and stores it last, so m_tok still holds the previous one if reading
// throws. At the end of the text m_pos stays put, and further calls give End again.
void Lexer::advance()
{
    m_prevEnd = m_tok.end;
    skipBlanks();
    Token t;
    t.pos = m_pos;
    t.line = m_line;
    t.column = m_pos - m_lineStart + 1;
    QChar c = at(m_pos);
    if (c.isNull()) {
        t.kind = Tok::End;
    } else if (isIdentStart(c)) {
        // "Page#" is taken whole, but "a#13" gives the name "a" and then a string token, since a
        // digit or '$' after '#' starts a character code.
        int i = m_pos;
        while (isIdentChar(at(i)))
            ++i;
        // System variables end in '#': Page#, Line#, TotalPages#.
        if (at(i) == QLatin1Char('#') && !at(i + 1).isDigit() && at(i + 1) != QLatin1Char('$'))
            ++i;
        t.kind = Tok::Ident;
        t.text = m_s.mid(m_pos, i - m_pos);
        m_pos = i;
    } else if (c.isDigit() || (c == QLatin1Char('$') && isHex(at(m_pos + 1)))) {
        number(t);
    } else if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && (at(m_pos + 1).isDigit() || at(m_pos + 1) == QLatin1Char('$')))) {
        string(t);
    } else if (c == QLatin1Char('"')) {
        int i = m_pos + 1;
        QString text;
        for (;;) {
            if (i >= m_s.size())
                throw ParseFailure{{QStringLiteral("не закрыта кавычка \""), t.line, t.column}};
            if (m_s.at(i) == QLatin1Char('"')) {
                if (at(i + 1) == QLatin1Char('"')) {
                    text += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                break;
            }
            text += m_s.at(i++);
        }
        t.kind = Tok::Quoted;
        t.text = text;
        m_pos = i + 1;
    } else {
        // Pairs are tried before the single character stands, otherwise ":=" would come out as ":"
        // and "=".
        static const char *const two[] = {":=", "<>", "<=", ">=", ".."};
        t.kind = Tok::Sym;
        t.text = QString(c);
        for (const char *sym : two) {
            if (QStringView(m_s).mid(m_pos, 2) == QLatin1String(sym)) {
                t.text = QLatin1String(sym);
                break;
            }
        }
        // Testing the first character alone is enough, as each pair above starts with one from
        // this list.
        if (!QStringLiteral("+-*/=<>()[],;:.^@").contains(c))
            fail(QStringLiteral("недопустимый символ «%1»").arg(c), t);
        m_pos += t.text.size();
    }
    t.end = m_pos;
    m_tok = t;
}

bool Lexer::isHex(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

void Lexer::number(Token &t)
{
    int i = m_pos;
    if (at(i) == QLatin1Char('$')) {
        ++i;
        while (isHex(at(i)))
            ++i;
        bool ok = false;
        // The slice leaves out the '$': "$FF" gives 255. A value too big for qlonglong is an error
        // here, while a decimal one turns into a Float.
        qlonglong v = m_s.mid(m_pos + 1, i - m_pos - 1).toLongLong(&ok, 16);
        if (!ok)
            fail(QStringLiteral("неверное число"), t);
        t.kind = Tok::Int;
        t.value = v;
    } else {
        while (at(i).isDigit())
            ++i;
        bool isFloat = false;
        // The dot needs a digit after it, so "1..5" reads as 1, "..", 5.
        if (at(i) == QLatin1Char('.') && at(i + 1).isDigit()) {
            isFloat = true;
            ++i;
            while (at(i).isDigit())
                ++i;
        }
        // Without digits the 'e' is left for the next token: "2end" is 2 and then "end".
        if (at(i).toLower() == QLatin1Char('e')
            && (at(i + 1).isDigit() || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && at(i + 2).isDigit()))) {
            isFloat = true;
            // Passes the 'e' and the sign or first digit; the condition has already made sure that
            // a digit is among them.
            i += 2;
            while (at(i).isDigit())
                ++i;
        }
        QString text = m_s.mid(m_pos, i - m_pos);
        bool ok = false;
        if (!isFloat) {
            qlonglong v = text.toLongLong(&ok);
            if (ok) {
                t.kind = Tok::Int;
                t.value = v;
            }
        }
        // Reached by real fractions and exponents, and by whole numbers that overflow, such as
        // 9223372036854775808.
        if (!ok) {
            t.kind = Tok::Float;
            t.value = text.toDouble();
        }
    }
    t.text = m_s.mid(m_pos, i - m_pos);
    m_pos = i;
}

// 'it''s' #13#10 'next': one string made of quoted parts and character codes.
void Lexer::string(Token &t)
{
    // Parts join only where they touch: 'a'#13'b' is one token of three characters.
    QString out;
    int i = m_pos;
    for (;;) {
        if (at(i) == QLatin1Char('\'')) {
            ++i;
            for (;;) {
                if (i >= m_s.size() || m_s.at(i) == QLatin1Char('\n'))
                    fail(QStringLiteral("не закрыта строка"), t);
                if (m_s.at(i) == QLatin1Char('\'')) {
                    if (at(i + 1) == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += m_s.at(i++);
            }
        } else if (at(i) == QLatin1Char('#') && (at(i + 1).isDigit() || at(i + 1) == QLatin1Char('$'))) {
            ++i;
            int base = 10;
            if (at(i) == QLatin1Char('$')) {
                base = 16;
                ++i;
            }
            int s = i;
            while (base == 16 ? isHex(at(i)) : at(i).isDigit())
                ++i;
            bool ok = false;
            // Each code makes one UTF-16 unit, hence the 0xFFFF bound: #65 and #$41 both give "A".
            // "#$" with no hex digit cannot occur after the closing check of a number, yet an
            // empty slice would fail here too.
            uint code = m_s.mid(s, i - s).toUInt(&ok, base);
            if (!ok || code > 0xFFFF)
                fail(QStringLiteral("неверный код символа"), t);
            out += QChar(char16_t(code));
        } else {
            break;
        }
    }
    t.kind = Tok::String;
    t.text = out;
    t.value = out;
    m_pos = i;
}

QString Lexer::rawReference(const Token &open)
{
    // A line break or another '<' before the '>' means this one is never closed.
    const qsizetype i = frFindUnquoted(m_s, open.end, [this](qsizetype k) {
        const QChar c = m_s.at(k);
        return c == QLatin1Char('>') || c == QLatin1Char('\n') || c == QLatin1Char('<');
    });
    // The sign is tested first, since a negative index must not reach at().
    if (i < 0 || m_s.at(i) != QLatin1Char('>'))
        fail(QStringLiteral("ссылка «<» не закрыта знаком «>»"), open);
    QString inner = m_s.mid(open.end, i - open.end);
    m_pos = int(i) + 1;
    // advance() copies this into m_prevEnd, so the previous token then ends after the '>'.
    m_tok.end = m_pos;
    advance();
    return inner;
}

QString Lexer::describe() const
{
    switch (m_tok.kind) {
    case Tok::End: return QStringLiteral("конец текста");
    case Tok::String: return QStringLiteral("строка");
    case Tok::Quoted: return QStringLiteral("\"%1\"").arg(m_tok.text);
    default: return QStringLiteral("«%1»").arg(m_tok.text);
    }
}

void Lexer::expectSym(const char *sym)
{
    if (!acceptSym(sym))
        fail(QStringLiteral("ожидалось «%1», а встретилось %2").arg(QLatin1String(sym), describe()));
}

void Lexer::expectWord(const char *word)
{
    if (!acceptWord(word))
        fail(QStringLiteral("ожидалось «%1», а встретилось %2").arg(QLatin1String(word), describe()));
}

// Only Ident tokens count, so a word in double quotes is not reserved.
bool Lexer::isReserved() const
{
    return m_tok.kind == Tok::Ident && reservedWords().contains(m_tok.text.toLower());
}

QString Lexer::identifier()
{
    if (m_tok.kind != Tok::Ident || isReserved())
        fail(QStringLiteral("ожидалось имя, а встретилось %1").arg(describe()));
    // Copied before advance() replaces m_tok.
    QString name = m_tok.text;
    advance();
    return name;
}

} // namespace fr::detail
