#pragma once

#include "report/expression/FrExpressionAst.h"

#include <QString>
#include <QVariant>

// Tokens of the expression and script language. Internal to the parser.
namespace fr::detail {

enum class Tok { End, Ident, Int, Float, String, Quoted, Sym };

struct Token
{
    Tok kind = Tok::End;
    QString text;  // identifier or symbol as written; string contents
    QVariant value;
    int pos = 0;   // offset of the first character
    int end = 0;   // offset after the last character
    int line = 1;
    int column = 1;
};

// Thrown by the lexer and the parser; the entry points turn it into a ParseError.
struct ParseFailure
{
    ParseError error;
};

// Reads the text one token ahead; the parser looks at m_tok and moves on with advance().
class Lexer
{
public:
    explicit Lexer(const QString &text) : m_s(text) { advance(); }

protected:
    void advance();
    // After '<' in operand position: the raw reference up to the matching '>', quotes respected.
    QString rawReference(const Token &open);

    [[noreturn]] void fail(const QString &message) { fail(message, m_tok); }
    [[noreturn]] void fail(const QString &message, const Token &at)
    {
        throw ParseFailure{{message, at.line, at.column}};
    }

    bool isSym(const char *sym) const { return m_tok.kind == Tok::Sym && m_tok.text == QLatin1String(sym); }
    bool isWord(const char *word) const
    {
        return m_tok.kind == Tok::Ident && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool acceptSym(const char *sym)
    {
        if (!isSym(sym))
            return false;
        advance();
        return true;
    }
    bool acceptWord(const char *word)
    {
        if (!isWord(word))
            return false;
        advance();
        return true;
    }
    QString describe() const;
    void expectSym(const char *sym);
    void expectWord(const char *word);
    bool isReserved() const;
    QString identifier();

    const QString m_s;
    int m_prevEnd = 0; // end of the token before m_tok
    Token m_tok;

private:
    QChar at(int i) const { return i < m_s.size() ? m_s.at(i) : QChar(); }
    void newline(int i)
    {
        ++m_line;
        m_lineStart = i + 1;
    }
    void skipBlanks();
    void skipComment(int from, const QString &closer);
    static bool isHex(QChar c);
    void number(Token &t);
    void string(Token &t);

    int m_pos = 0;
    int m_line = 1;
    int m_lineStart = 0;
};

} // namespace fr::detail
