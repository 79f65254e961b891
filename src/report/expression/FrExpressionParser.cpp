#include "report/expression/FrExpressionAst.h"

#include <QSet>

namespace fr::detail {
namespace {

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

struct Failure
{
    ParseError error;
};

// Deep nesting would exhaust the stack; no real template comes near these.
constexpr int MaxDepth = 200;
constexpr int MaxHeight = 1000; // a left-deep chain such as 'a' + 'b' + … is evaluated recursively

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

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

class Parser
{
public:
    explicit Parser(const QString &text) : m_s(text) { advance(); }

    NodePtr wholeExpression()
    {
        NodePtr n = expression();
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("лишний текст «%1» после выражения").arg(m_tok.text));
        return n;
    }

    std::shared_ptr<ScriptUnit> program();

private:
    // Lexer
    QChar at(int i) const { return i < m_s.size() ? m_s.at(i) : QChar(); }

    void newline(int i)
    {
        ++m_line;
        m_lineStart = i + 1;
    }

    void skipBlanks()
    {
        for (;;) {
            QChar c = at(m_pos);
            if (c.isNull())
                return;
            if (c == QLatin1Char('\n')) {
                newline(m_pos);
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')) {
                while (!at(m_pos).isNull() && at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else if (c == QLatin1Char('{')) {
                skipComment(m_pos + 1, QStringLiteral("}"));
            } else if (c == QLatin1Char('(') && at(m_pos + 1) == QLatin1Char('*')) {
                skipComment(m_pos + 2, QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    void skipComment(int from, const QString &closer)
    {
        int startLine = m_line, startCol = m_pos - m_lineStart + 1;
        for (int i = from; i < m_s.size(); ++i) {
            if (m_s.at(i) == QLatin1Char('\n'))
                newline(i);
            if (QStringView(m_s).mid(i, closer.size()) == closer) {
                m_pos = i + closer.size();
                return;
            }
        }
        throw Failure{{QStringLiteral("комментарий не закрыт"), startLine, startCol}};
    }

    void advance()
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
                    throw Failure{{QStringLiteral("не закрыта кавычка \""), t.line, t.column}};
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
            static const char *const two[] = {":=", "<>", "<=", ">=", ".."};
            t.kind = Tok::Sym;
            t.text = QString(c);
            for (const char *sym : two) {
                if (QStringView(m_s).mid(m_pos, 2) == QLatin1String(sym)) {
                    t.text = QLatin1String(sym);
                    break;
                }
            }
            if (!QStringLiteral("+-*/=<>()[],;:.^@").contains(c))
                fail(QStringLiteral("недопустимый символ «%1»").arg(c), t);
            m_pos += t.text.size();
        }
        t.end = m_pos;
        m_tok = t;
    }

    static bool isHex(QChar c)
    {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }

    void number(Token &t)
    {
        int i = m_pos;
        if (at(i) == QLatin1Char('$')) {
            ++i;
            while (isHex(at(i)))
                ++i;
            bool ok = false;
            qlonglong v = m_s.mid(m_pos + 1, i - m_pos - 1).toLongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("неверное число"), t);
            t.kind = Tok::Int;
            t.value = v;
        } else {
            while (at(i).isDigit())
                ++i;
            bool isFloat = false;
            if (at(i) == QLatin1Char('.') && at(i + 1).isDigit()) {
                isFloat = true;
                ++i;
                while (at(i).isDigit())
                    ++i;
            }
            if (at(i).toLower() == QLatin1Char('e')
                && (at(i + 1).isDigit() || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && at(i + 2).isDigit()))) {
                isFloat = true;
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
            if (!ok) {
                t.kind = Tok::Float;
                t.value = text.toDouble();
            }
        }
        t.text = m_s.mid(m_pos, i - m_pos);
        m_pos = i;
    }

    // 'it''s' #13#10 'next': one string made of quoted parts and character codes.
    void string(Token &t)
    {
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

    // After '<' in operand position: the raw reference up to the matching '>', quotes respected.
    QString rawReference(const Token &open)
    {
        int i = open.end;
        QChar quote;
        for (; i < m_s.size(); ++i) {
            QChar c = m_s.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            } else if (c == QLatin1Char('\n') || c == QLatin1Char('<')) {
                i = m_s.size();
            }
        }
        if (i >= m_s.size())
            fail(QStringLiteral("ссылка «<» не закрыта знаком «>»"), open);
        QString inner = m_s.mid(open.end, i - open.end);
        m_pos = i + 1;
        m_tok.end = m_pos;
        advance();
        return inner;
    }

    // Parser helpers
    [[noreturn]] void fail(const QString &message) { fail(message, m_tok); }
    [[noreturn]] void fail(const QString &message, const Token &at)
    {
        throw Failure{{message, at.line, at.column}};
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
    QString describe() const
    {
        switch (m_tok.kind) {
        case Tok::End: return QStringLiteral("конец текста");
        case Tok::String: return QStringLiteral("строка");
        case Tok::Quoted: return QStringLiteral("\"%1\"").arg(m_tok.text);
        default: return QStringLiteral("«%1»").arg(m_tok.text);
        }
    }
    void expectSym(const char *sym)
    {
        if (!acceptSym(sym))
            fail(QStringLiteral("ожидалось «%1», а встретилось %2").arg(QLatin1String(sym), describe()));
    }
    void expectWord(const char *word)
    {
        if (!acceptWord(word))
            fail(QStringLiteral("ожидалось «%1», а встретилось %2").arg(QLatin1String(word), describe()));
    }
    bool isReserved() const
    {
        return m_tok.kind == Tok::Ident && reservedWords().contains(m_tok.text.toLower());
    }
    QString identifier()
    {
        if (m_tok.kind != Tok::Ident || isReserved())
            fail(QStringLiteral("ожидалось имя, а встретилось %1").arg(describe()));
        QString name = m_tok.text;
        advance();
        return name;
    }

    NodePtr node(NodeKind kind, const Token &at)
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->line = at.line;
        n->column = at.column;
        return n;
    }

    // Records the height of a node made from its kids; refuses trees too tall to walk.
    NodePtr grown(const NodePtr &n)
    {
        for (const NodePtr &k : n->kids) {
            if (k)
                n->height = qMax(n->height, k->height + 1);
        }
        if (n->height > MaxHeight)
            throw Failure{{QStringLiteral("выражение слишком длинное"), n->line, n->column}};
        return n;
    }

    struct DepthGuard
    {
        Parser *p;
        explicit DepthGuard(Parser *parser) : p(parser)
        {
            if (++p->m_depth > MaxDepth)
                p->fail(QStringLiteral("слишком глубокая вложенность"));
        }
        ~DepthGuard() { --p->m_depth; }
    };

    // Expressions, by Pascal's precedence
    NodePtr expression()
    {
        DepthGuard guard(this);
        NodePtr left = simple();
        for (;;) {
            Op op = Op::None;
            if (isSym("="))
                op = Op::Eq;
            else if (isSym("<>"))
                op = Op::Ne;
            else if (isSym("<"))
                op = Op::Lt;
            else if (isSym(">"))
                op = Op::Gt;
            else if (isSym("<="))
                op = Op::Le;
            else if (isSym(">="))
                op = Op::Ge;
            else if (isWord("in"))
                op = Op::In;
            else
                return left;
            left = binary(op, left, [this] { return simple(); });
        }
    }

    template<typename Next>
    NodePtr binary(Op op, const NodePtr &left, Next next)
    {
        Token at = m_tok;
        advance();
        NodePtr n = node(NodeKind::Binary, at);
        n->op = op;
        n->kids = {left, next()};
        return grown(n);
    }

    NodePtr simple()
    {
        NodePtr left = term();
        for (;;) {
            Op op = Op::None;
            if (isSym("+"))
                op = Op::Add;
            else if (isSym("-"))
                op = Op::Sub;
            else if (isWord("or"))
                op = Op::Or;
            else if (isWord("xor"))
                op = Op::Xor;
            else
                return left;
            left = binary(op, left, [this] { return term(); });
        }
    }

    NodePtr term()
    {
        NodePtr left = factor();
        for (;;) {
            Op op = Op::None;
            if (isSym("*"))
                op = Op::Mul;
            else if (isSym("/"))
                op = Op::Div;
            else if (isWord("div"))
                op = Op::IntDiv;
            else if (isWord("mod"))
                op = Op::Mod;
            else if (isWord("and"))
                op = Op::And;
            else if (isWord("shl"))
                op = Op::Shl;
            else if (isWord("shr"))
                op = Op::Shr;
            else
                return left;
            left = binary(op, left, [this] { return factor(); });
        }
    }

    NodePtr factor()
    {
        DepthGuard guard(this);
        Op op = Op::None;
        if (isWord("not"))
            op = Op::Not;
        else if (isSym("-"))
            op = Op::Neg;
        else if (isSym("+"))
            op = Op::Plus;
        if (op == Op::None)
            return postfix(primary());
        Token at = m_tok;
        advance();
        NodePtr n = node(NodeKind::Unary, at);
        n->op = op;
        n->kids = {factor()};
        return grown(n);
    }

    static bool isAggregateName(const QString &name)
    {
        static const QSet<QString> names = {QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                                            QStringLiteral("MAX"), QStringLiteral("COUNT")};
        return names.contains(name.toUpper());
    }

    // The dotted text of a chain of names: Form.DS for Member(Name Form, DS).
    static QString dottedName(const NodePtr &n)
    {
        if (n->kind == NodeKind::Name)
            return n->name;
        if (n->kind == NodeKind::Member) {
            QString base = dottedName(n->kids[0]);
            return base.isEmpty() ? QString() : base + QLatin1Char('.') + n->name;
        }
        return QString();
    }

    NodePtr primary()
    {
        Token at = m_tok;
        switch (m_tok.kind) {
        case Tok::Int:
        case Tok::Float:
        case Tok::String: {
            NodePtr n = node(NodeKind::Const, at);
            n->value = m_tok.value;
            advance();
            return n;
        }
        case Tok::Ident: {
            if (isReserved())
                fail(QStringLiteral("неожиданное слово %1").arg(describe()));
            QString lower = m_tok.text.toLower();
            if (lower == QLatin1String("true") || lower == QLatin1String("false")) {
                NodePtr n = node(NodeKind::Const, at);
                n->value = lower == QLatin1String("true");
                advance();
                return n;
            }
            if (lower == QLatin1String("nil") || lower == QLatin1String("null")) {
                NodePtr n = node(NodeKind::Const, at);
                advance();
                return n;
            }
            NodePtr n = node(NodeKind::Name, at);
            n->name = m_tok.text;
            n->key = n->name.toLower();
            advance();
            if (isAggregateName(n->name) && isSym("("))
                return aggregate(n);
            return n;
        }
        case Tok::Sym:
            if (isSym("(")) {
                advance();
                NodePtr n = expression();
                expectSym(")");
                return n;
            }
            if (isSym("<")) {
                QString inner = rawReference(at).trimmed();
                if (inner.isEmpty())
                    fail(QStringLiteral("пустая ссылка <>"), at);
                NodePtr n = node(NodeKind::Ref, at);
                n->name = inner;
                int q = inner.indexOf(QLatin1String(".\""));
                if (q > 0 && inner.endsWith(QLatin1Char('"'))) {
                    n->dataSet = inner.left(q).trimmed();
                    n->field = inner.mid(q + 2, inner.size() - q - 3);
                } else if (int dot = inner.indexOf(QLatin1Char('.')); dot > 0) {
                    n->dataSet = inner.left(dot).trimmed();
                    n->field = inner.mid(dot + 1).trimmed();
                }
                return n;
            }
            if (isSym("[")) {
                // A set constructor, as in `x in [1, 2]`: a list value.
                advance();
                NodePtr n = node(NodeKind::Call, at);
                n->name = QStringLiteral("[]");
                n->kids.append(nullptr);
                if (!isSym("]")) {
                    do
                        n->kids.append(expression());
                    while (acceptSym(","));
                }
                expectSym("]");
                return n;
            }
            break;
        default:
            break;
        }
        fail(QStringLiteral("ожидалось значение, а встретилось %1").arg(describe()));
    }

    NodePtr aggregate(const NodePtr &nameNode)
    {
        NodePtr n = node(NodeKind::Aggregate, m_tok);
        n->line = nameNode->line;
        n->column = nameNode->column;
        n->aggregate.function = nameNode->name.toUpper();
        expectSym("(");
        QStringList texts;
        if (!isSym(")")) {
            do {
                int start = m_tok.pos;
                n->kids.append(expression());
                texts.append(m_s.mid(start, m_prevEnd - start).trimmed());
            } while (acceptSym(","));
        }
        expectSym(")");
        bool isCount = n->aggregate.function == QLatin1String("COUNT");
        int bandArg = isCount ? 0 : 1;
        if (!isCount) {
            if (texts.isEmpty())
                throw Failure{{QStringLiteral("%1 без выражения").arg(nameNode->name), n->line, n->column}};
            n->aggregate.expression = texts[0];
        }
        if (texts.size() > bandArg)
            n->aggregate.band = texts[bandArg];
        if (texts.size() > bandArg + 1) {
            const NodePtr &flags = n->kids[bandArg + 1];
            if (flags->kind != NodeKind::Const || !flags->value.canConvert<int>())
                fail(QStringLiteral("флаги %1 должны быть числом").arg(nameNode->name));
            n->aggregate.flags = flags->value.toInt();
        }
        if (texts.size() > bandArg + 2)
            fail(QStringLiteral("лишние аргументы %1").arg(nameNode->name));
        return n;
    }

    NodePtr postfix(NodePtr base)
    {
        for (;;) {
            Token at = m_tok;
            if (isSym(".")) {
                advance();
                if (m_tok.kind == Tok::Quoted) {
                    QString ds = dottedName(base);
                    if (ds.isEmpty())
                        fail(QStringLiteral("поле \"%1\" без набора данных").arg(m_tok.text));
                    NodePtr n = node(NodeKind::Field, at);
                    n->line = base->line;
                    n->column = base->column;
                    n->dataSet = ds;
                    n->field = m_tok.text;
                    advance();
                    base = grown(n);
                    continue;
                }
                if (m_tok.kind != Tok::Ident)
                    fail(QStringLiteral("после точки ожидалось имя, а встретилось %1").arg(describe()));
                NodePtr n = node(NodeKind::Member, at);
                n->name = m_tok.text; // reserved words are fine here: Report.Variables, Frame.Typ
                advance();
                n->kids = {base};
                base = grown(n);
            } else if (isSym("[") || isSym("(")) {
                bool paren = isSym("(");
                advance();
                NodePtr n = node(paren ? NodeKind::Call : NodeKind::Index, at);
                n->kids = {base};
                if (!(paren && isSym(")"))) {
                    do
                        n->kids.append(expression());
                    while (acceptSym(","));
                }
                expectSym(paren ? ")" : "]");
                base = grown(n);
            } else if (isSym("^")) {
                advance(); // pointers do not exist here; a dereference is the value itself
            } else {
                return base;
            }
        }
    }

    // Statements
    NodePtr statement()
    {
        DepthGuard guard(this);
        Token at = m_tok;
        if (isWord("begin")) {
            advance();
            NodePtr n = node(NodeKind::Block, at);
            statementList(n, {"end"});
            expectWord("end");
            return n;
        }
        if (acceptWord("if")) {
            NodePtr n = node(NodeKind::If, at);
            n->kids.append(expression());
            expectWord("then");
            n->kids.append(statement());
            n->kids.append(acceptWord("else") ? statement() : nullptr);
            return n;
        }
        if (acceptWord("for")) {
            NodePtr n = node(NodeKind::For, at);
            n->name = identifier();
            n->key = n->name.toLower();
            expectSym(":=");
            n->kids.append(expression());
            if (acceptWord("to"))
                n->op = Op::To;
            else if (acceptWord("downto"))
                n->op = Op::Downto;
            else
                fail(QStringLiteral("ожидалось «to» или «downto», а встретилось %1").arg(describe()));
            n->kids.append(expression());
            expectWord("do");
            n->kids.append(statement());
            return n;
        }
        if (acceptWord("while")) {
            NodePtr n = node(NodeKind::While, at);
            n->kids.append(expression());
            expectWord("do");
            n->kids.append(statement());
            return n;
        }
        if (acceptWord("repeat")) {
            NodePtr n = node(NodeKind::Repeat, at);
            NodePtr body = node(NodeKind::Block, at);
            statementList(body, {"until"});
            expectWord("until");
            n->kids = {body, expression()};
            return n;
        }
        if (acceptWord("case"))
            return caseStatement(at);
        if (acceptWord("with")) {
            NodePtr n = node(NodeKind::With, at);
            do
                n->kids.append(expression());
            while (acceptSym(","));
            expectWord("do");
            n->kids.append(statement());
            return n;
        }
        if (acceptWord("try")) {
            NodePtr n = node(NodeKind::Try, at);
            NodePtr body = node(NodeKind::Block, at);
            statementList(body, {"finally", "except"});
            NodePtr handler = node(NodeKind::Block, m_tok);
            if (acceptWord("finally"))
                n->op = Op::Finally;
            else if (acceptWord("except"))
                n->op = Op::Except;
            else
                fail(QStringLiteral("ожидалось «finally» или «except», а встретилось %1").arg(describe()));
            statementList(handler, {"end"});
            expectWord("end");
            n->kids = {body, handler};
            return n;
        }
        if (isWord("exit") || isWord("break") || isWord("continue")) {
            QString w = m_tok.text.toLower();
            advance();
            if (w == QLatin1String("exit") && acceptSym("(")) {
                // exit(value) in a function
                NodePtr n = node(NodeKind::Exit, at);
                n->kids.append(expression());
                expectSym(")");
                return n;
            }
            return node(w == QLatin1String("exit") ? NodeKind::Exit
                        : w == QLatin1String("break") ? NodeKind::Break : NodeKind::Continue, at);
        }
        if (isSym(";") || isWord("end") || isWord("until") || isWord("else") || isWord("finally") || isWord("except"))
            return node(NodeKind::Empty, at);
        if (isReserved())
            fail(QStringLiteral("неожиданное слово %1").arg(describe()));
        NodePtr target = postfix(primary());
        if (acceptSym(":=")) {
            if (target->kind != NodeKind::Name && target->kind != NodeKind::Member && target->kind != NodeKind::Index)
                fail(QStringLiteral("слева от «:=» должна быть переменная или свойство"), at);
            NodePtr n = node(NodeKind::Assign, at);
            n->kids = {target, expression()};
            return n;
        }
        if (target->kind != NodeKind::Name && target->kind != NodeKind::Member && target->kind != NodeKind::Call)
            fail(QStringLiteral("ожидался оператор, а встретилось выражение"), at);
        NodePtr n = node(NodeKind::Invoke, at);
        n->kids = {target};
        return n;
    }

    void statementList(const NodePtr &block, std::initializer_list<const char *> closers)
    {
        for (;;) {
            for (const char *w : closers) {
                if (isWord(w))
                    return;
            }
            if (m_tok.kind == Tok::End)
                fail(QStringLiteral("ожидалось «%1», а текст кончился").arg(QLatin1String(*closers.begin())));
            NodePtr s = statement();
            if (s->kind != NodeKind::Empty)
                block->kids.append(s);
            if (acceptSym(";"))
                continue;
            bool closed = false;
            for (const char *w : closers)
                closed = closed || isWord(w);
            if (!closed)
                fail(QStringLiteral("ожидалось «;», а встретилось %1").arg(describe()));
        }
    }

    NodePtr caseStatement(const Token &at)
    {
        NodePtr n = node(NodeKind::Case, at);
        n->kids.append(expression());
        expectWord("of");
        while (!isWord("end") && !isWord("else")) {
            if (m_tok.kind == Tok::End)
                fail(QStringLiteral("ожидалось «end», а текст кончился"));
            NodePtr arm = node(NodeKind::CaseArm, m_tok);
            do {
                NodePtr from = expression();
                NodePtr to;
                if (acceptSym(".."))
                    to = expression();
                arm->labels.append({from, to});
            } while (acceptSym(","));
            expectSym(":");
            arm->kids.append(statement());
            n->kids.append(arm);
            if (!acceptSym(";"))
                break;
        }
        if (isWord("else")) {
            NodePtr other = node(NodeKind::Block, m_tok);
            advance();
            other->op = Op::Else;
            statementList(other, {"end"});
            n->kids.append(other);
        }
        expectWord("end");
        return n;
    }

    // Declarations
    QVariant defaultFor(const QString &type) const
    {
        static const QSet<QString> ints = {
            QStringLiteral("integer"), QStringLiteral("longint"), QStringLiteral("int64"), QStringLiteral("byte"),
            QStringLiteral("word"), QStringLiteral("cardinal"), QStringLiteral("smallint"), QStringLiteral("shortint"),
            QStringLiteral("longword")};
        static const QSet<QString> floats = {
            QStringLiteral("real"), QStringLiteral("double"), QStringLiteral("extended"), QStringLiteral("single"),
            QStringLiteral("currency"), QStringLiteral("tdatetime"), QStringLiteral("tdate"), QStringLiteral("ttime")};
        static const QSet<QString> strings = {
            QStringLiteral("string"), QStringLiteral("char"), QStringLiteral("widestring"), QStringLiteral("ansistring"),
            QStringLiteral("widechar"), QStringLiteral("unicodestring"), QStringLiteral("shortstring")};
        QString t = type.toLower();
        if (ints.contains(t))
            return qlonglong(0);
        if (floats.contains(t))
            return 0.0;
        if (strings.contains(t))
            return QString();
        if (t == QLatin1String("boolean"))
            return false;
        return QVariant();
    }

    // name: type — returns the template declaration (without a name)
    VarDecl typeSpec()
    {
        VarDecl d;
        if (acceptWord("array")) {
            d.isArray = true;
            if (acceptSym("[")) {
                d.low = constInt();
                expectSym("..");
                d.high = constInt();
                if (isSym(","))
                    fail(QStringLiteral("многомерные массивы не поддерживаются"));
                expectSym("]");
                if (d.high < d.low || d.high - d.low >= 65536)
                    fail(QStringLiteral("неверные границы массива"));
            }
            expectWord("of");
            d.initial = typeSpec().initial;
            return d;
        }
        QString type = identifier();
        while (acceptSym("."))
            type += QLatin1Char('.') + identifier();
        d.initial = defaultFor(type);
        return d;
    }

    int constInt()
    {
        bool neg = acceptSym("-");
        if (m_tok.kind != Tok::Int)
            fail(QStringLiteral("ожидалось целое число, а встретилось %1").arg(describe()));
        qlonglong v = m_tok.value.toLongLong();
        advance();
        return int(neg ? -v : v);
    }

    QVector<VarDecl> varSection()
    {
        QVector<VarDecl> out;
        while (m_tok.kind == Tok::Ident && !isReserved()) {
            QStringList names;
            do
                names << identifier();
            while (acceptSym(","));
            expectSym(":");
            VarDecl type = typeSpec();
            if (acceptSym("=")) {
                NodePtr init = expression();
                if (init->kind != NodeKind::Const)
                    fail(QStringLiteral("начальное значение должно быть постоянным"));
                type.initial = init->value;
            }
            expectSym(";");
            for (const QString &name : names) {
                VarDecl d = type;
                d.name = name;
                out.append(d);
            }
        }
        return out;
    }

    void constSection(ScriptUnit &unit)
    {
        while (m_tok.kind == Tok::Ident && !isReserved()) {
            QString name = identifier();
            if (acceptSym(":"))
                typeSpec();
            expectSym("=");
            NodePtr value = expression();
            if (value->kind == NodeKind::Unary && value->op == Op::Neg && value->kids[0]->kind == NodeKind::Const) {
                QVariant v = value->kids[0]->value;
                value = value->kids[0];
                value->value = v.typeId() == QMetaType::Double ? QVariant(-v.toDouble()) : QVariant(-v.toLongLong());
            }
            if (value->kind != NodeKind::Const)
                fail(QStringLiteral("значение константы должно быть постоянным"));
            unit.constants.insert(name.toLower(), value->value);
            expectSym(";");
        }
    }

    std::shared_ptr<Routine> routine(bool isFunction)
    {
        auto r = std::make_shared<Routine>();
        r->line = m_tok.line;
        r->isFunction = isFunction;
        r->name = identifier();
        if (acceptSym("(")) {
            if (!isSym(")")) {
                do {
                    bool byRef = false;
                    if (acceptWord("var") || isWord("out"))
                        byRef = true;
                    if (isWord("out"))
                        advance();
                    acceptWord("const");
                    QStringList names;
                    do
                        names << identifier();
                    while (acceptSym(","));
                    if (acceptSym(":"))
                        typeSpec();
                    // `B: String = 'x'`: the value a call that leaves the parameter out gets.
                    NodePtr def;
                    if (acceptSym("="))
                        def = expression();
                    for (const QString &n : names) {
                        r->params.append(n);
                        r->byRef.append(byRef);
                        r->defaults.append(def);
                    }
                } while (acceptSym(";"));
            }
            expectSym(")");
        }
        if (isFunction) {
            expectSym(":");
            VarDecl result = typeSpec();
            result.name = QStringLiteral("Result");
            r->locals.append(result);
        }
        expectSym(";");
        if (acceptWord("forward")) {
            expectSym(";");
            return nullptr;
        }
        for (;;) {
            if (acceptWord("var")) {
                r->locals += varSection();
            } else if (isWord("const")) {
                fail(QStringLiteral("локальные константы не поддерживаются"));
            } else {
                break;
            }
        }
        if (!isWord("begin"))
            fail(QStringLiteral("ожидалось «begin», а встретилось %1").arg(describe()));
        r->body = statement();
        expectSym(";");
        return r;
    }

    const QString m_s;
    int m_pos = 0;
    int m_line = 1;
    int m_lineStart = 0;
    int m_prevEnd = 0;
    int m_depth = 0;
    Token m_tok;
};

std::shared_ptr<ScriptUnit> Parser::program()
{
    auto unit = std::make_shared<ScriptUnit>();
    while (m_tok.kind != Tok::End) {
        if (acceptWord("var")) {
            unit->globals += varSection();
        } else if (acceptWord("const")) {
            constSection(*unit);
        } else if (acceptWord("uses")) {
            while (m_tok.kind != Tok::End && !isSym(";"))
                advance();
            expectSym(";");
        } else if (isWord("procedure") || isWord("function")) {
            bool isFunction = isWord("function");
            advance();
            if (auto r = routine(isFunction))
                unit->routines.insert(r->name.toLower(), r);
        } else if (isWord("begin")) {
            unit->main = statement();
            // "end." closes the program; whatever follows it is not read.
            if (!acceptSym(".") && !acceptSym(";") && m_tok.kind != Tok::End)
                fail(QStringLiteral("ожидалось «end.», а встретилось %1").arg(describe()));
            break;
        } else {
            fail(QStringLiteral("ожидалось «var», «procedure», «function» или «begin», а встретилось %1").arg(describe()));
        }
    }
    return unit;
}

} // namespace

NodePtr parseExpression(const QString &text, ParseError *error)
{
    try {
        Parser p(text);
        return p.wholeExpression();
    } catch (const Failure &f) {
        if (error)
            *error = f.error;
        return nullptr;
    }
}

std::shared_ptr<ScriptUnit> parseScript(const QString &text, ParseError *error)
{
    try {
        Parser p(text);
        return p.program();
    } catch (const Failure &f) {
        if (error)
            *error = f.error;
        return nullptr;
    }
}

} // namespace fr::detail
