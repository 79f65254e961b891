/*
 * Turns script text into a ScriptUnit by recursive descent over one current token, m_tok.
 * parseScript() builds a Parser and runs program(), which collects globals, constants, routines
 * and the main block. Routine bodies and the main block both go through statement(), which calls
 * itself for nested statements and statementList() for runs of them. Expressions come from the
 * parser's expression functions, and the meaning of a node's kids depends on their order, so
 * whatever walks the tree must follow the same layout. A syntax fault ends the whole parse with a
 * ParseFailure, caught in parseScript().
 */
#include "report/expression/FrExpressionParser.h"

#include <QSet>

// Statements and declarations of the template script.
namespace fr::detail {

namespace {

// Start value of a variable by its type name, in any letter case. The type of the QVariant matters
// as much as the zero: integers start as qlonglong, and date types start as 0.0 because they are
// held as floating-point numbers.
QVariant defaultFor(const QString &type)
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
    // Any other type name, such as an object class, starts as an invalid QVariant and is not an
    // error.
    return QVariant();
}

} // namespace

// Reads one statement and leaves m_tok on the token after it. The separating `;` is not consumed
// here; statementList(), caseStatement() and routine() each handle it in their own way.
NodePtr Parser::statement()
{
    DepthGuard guard(this);
    // A copy, because m_tok moves on with each advance(); nodes made after the keyword was
    // consumed are still built from the statement's first token.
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
        // An If node has three kids, the last one null when there is no else. The inner
        // statement() sees an else first, so in `if a then if b then x else y` the else belongs to
        // `if b`.
        n->kids.append(acceptWord("else") ? statement() : nullptr);
        return n;
    }
    if (acceptWord("for")) {
        NodePtr n = node(NodeKind::For, at);
        // The spelling is kept in name and the lower-case form in key. Kids follow as start value,
        // end value, body.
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
        // repeat needs no begin/end, so its statements are gathered in a Block of their own. The
        // body comes before the condition here, the reverse of a While node.
        NodePtr body = node(NodeKind::Block, at);
        statementList(body, {"until"});
        expectWord("until");
        n->kids = {body, expression()};
        return n;
    }
    if (acceptWord("case"))
        return caseStatement(at);
    if (acceptWord("with")) {
        // The kids are one or more objects followed by the body, so the last kid is the statement
        // and the ones before it are the objects in written order.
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
        // Made before the keyword is consumed, so the handler block is built from the finally or
        // except token and not from try.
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
        // The word is saved before advance() replaces m_tok, since it still decides which node is
        // built. An Exit node has one kid for `exit(value)` and none for a plain exit.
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
    // An empty statement consumes nothing, so the caller still sees the closing word or `;`. This
    // lets `if a then else b` and `a;; b` parse; statementList() drops the Empty nodes.
    if (isSym(";") || isWord("end") || isWord("until") || isWord("else") || isWord("finally") || isWord("except"))
        return node(NodeKind::Empty, at);
    if (isReserved())
        fail(QStringLiteral("неожиданное слово %1").arg(describe()));
    // Reads a primary and its postfix parts, not a full expression, so the target ends before `:=`
    // and the next token tells an assignment from a call.
    NodePtr target = postfix(primary());
    if (acceptSym(":=")) {
        if (target->kind != NodeKind::Name && target->kind != NodeKind::Member && target->kind != NodeKind::Index)
            fail(QStringLiteral("слева от «:=» должна быть переменная или свойство"), at);
        NodePtr n = node(NodeKind::Assign, at);
        n->kids = {target, expression()};
        return n;
    }
    // A bare name or member is accepted because Pascal calls a procedure without parentheses, as
    // in `Refresh;`. An indexed item such as `a[1];` does nothing by itself and is refused.
    if (target->kind != NodeKind::Name && target->kind != NodeKind::Member && target->kind != NodeKind::Call)
        fail(QStringLiteral("ожидался оператор, а встретилось выражение"), at);
    NodePtr n = node(NodeKind::Invoke, at);
    n->kids = {target};
    return n;
}

// Appends statements to the block until one of the closing words is the current token. That word
// is left for the caller, which consumes it and may need to know which one it was, as try does.
void Parser::statementList(const NodePtr &block, std::initializer_list<const char *> closers)
{
    for (;;) {
        for (const char *w : closers) {
            if (isWord(w))
                return;
        }
        if (m_tok.kind == Tok::End)
            fail(QStringLiteral("ожидалось «%1», а текст кончился").arg(QLatin1String(*closers.begin())));
        // A `;` is needed between statements but optional before a closer: `a; b end` and `a; b;
        // end` give the same two kids.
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

// The kids are the selector, then the arms in written order, then an optional Block marked
// Op::Else. The word case has already been consumed, hence the token passed in.
NodePtr Parser::caseStatement(const Token &at)
{
    NodePtr n = node(NodeKind::Case, at);
    n->kids.append(expression());
    expectWord("of");
    while (!isWord("end") && !isWord("else")) {
        if (m_tok.kind == Tok::End)
            fail(QStringLiteral("ожидалось «end», а текст кончился"));
        NodePtr arm = node(NodeKind::CaseArm, m_tok);
        do {
            // A label is a pair whose second part is null for a single value: `1, 3..5:` gives {1,
            // null} and {3, 5}.
            NodePtr from = expression();
            NodePtr to;
            if (acceptSym(".."))
                to = expression();
            arm->labels.append({from, to});
        } while (acceptSym(","));
        expectSym(":");
        arm->kids.append(statement());
        n->kids.append(arm);
        // The `;` after the last arm is optional, so an arm without one has to be followed by else
        // or end.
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

// Reads a type down to what the script needs at run time: array bounds and a start value. For an
// array, initial is the start value of one item.
VarDecl Parser::typeSpec()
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
            // Both bounds are inclusive: 0..65535 passes with 65536 items, 0..65536 is refused,
            // and 5..5 is an array of one.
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

// The minus sign is a token of its own, so it is taken before the digits: `-3` is read as `-` and
// then 3.
int Parser::constInt()
{
    bool neg = acceptSym("-");
    if (m_tok.kind != Tok::Int)
        fail(QStringLiteral("ожидалось целое число, а встретилось %1").arg(describe()));
    qlonglong v = m_tok.value.toLongLong();
    advance();
    return int(neg ? -v : v);
}

// Adds up array items over all the declarations given; plain variables count as nothing. The
// bounds are inclusive, so 1..12 adds 12.
qint64 Parser::arrayItems(const QVector<VarDecl> &vars)
{
    qint64 n = 0;
    for (const VarDecl &d : vars)
        if (d.isArray)
            n += d.high - d.low + 1;
    return n;
}

// Reads declarations until a reserved word or a token that is not an identifier. The names of one
// group each get a copy of the type and start value, so `a, b: Integer = 5` gives two variables
// starting at 5.
QVector<VarDecl> Parser::varSection()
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

void Parser::constSection(ScriptUnit &unit)
{
    while (m_tok.kind == Tok::Ident && !isReserved()) {
        QString name = identifier();
        // A declared type is read and dropped; the constant keeps the type of its literal.
        if (acceptSym(":"))
            typeSpec();
        expectSym("=");
        NodePtr value = expression();
        // A negative number arrives as Neg around a Const, so it is folded here: for `-5` the
        // inner node's 5 becomes -5 and that node replaces the outer one. Doubles stay doubles and
        // other values become qlonglong.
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

// Reads a routine after its procedure or function keyword. params, byRef and defaults are parallel
// lists and must grow together: `(A, B: Integer; var C: String)` gives A, B, C with false, false,
// true. A parameter without a default holds a null node in defaults.
std::shared_ptr<Routine> Parser::routine(bool isFunction)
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
                // const is accepted and leaves no mark, so such a parameter is treated as one
                // passed by value.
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
        // The return value is a local named Result, added before the routine's own variables, so
        // it is the first local and starts with its type's default.
        VarDecl result = typeSpec();
        result.name = QStringLiteral("Result");
        r->locals.append(result);
    }
    expectSym(";");
    // A forward header is dropped and null returned, so program() stores nothing for it. The full
    // declaration has to repeat its parameters, as none are remembered.
    if (acceptWord("forward")) {
        expectSym(";");
        return nullptr;
    }
    // Several var sections may follow one another. Any other word ends the loop, and as begin is
    // then required, a procedure nested inside another is a syntax error.
    for (;;) {
        if (acceptWord("var")) {
            r->locals += varSection();
            // Each call makes its locals anew, and calls nest up to the depth limit.
            if (arrayItems(r->locals) > MaxLocalArrayItems)
                fail(QStringLiteral("в массивах процедуры больше %1 элементов").arg(MaxLocalArrayItems));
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

// Sections may come in any order and repeat, up to the main block. Text that ends without one is
// valid too: main is then left unset, and empty text gives an empty unit.
std::shared_ptr<ScriptUnit> Parser::program()
{
    auto unit = std::make_shared<ScriptUnit>();
    while (m_tok.kind != Tok::End) {
        if (acceptWord("var")) {
            unit->globals += varSection();
            // Checked after each section against the globals gathered so far, so splitting arrays
            // over several var sections does not get round the limit.
            if (arrayItems(unit->globals) > MaxArrayItems)
                fail(QStringLiteral("в массивах сценария больше %1 элементов").arg(MaxArrayItems));
        } else if (acceptWord("const")) {
            constSection(*unit);
        } else if (acceptWord("uses")) {
            // Unit names are skipped unread up to the `;`.
            while (m_tok.kind != Tok::End && !isSym(";"))
                advance();
            expectSym(";");
        } else if (isWord("procedure") || isWord("function")) {
            bool isFunction = isWord("function");
            advance();
            // Keyed in lower case because Pascal names ignore case; the Routine keeps the written
            // spelling.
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

// Returns null on a syntax fault, with the details in *error when the caller passed one. The
// Parser is constructed inside the try so that a failure there is caught as well.
std::shared_ptr<ScriptUnit> parseScript(const QString &text, ParseError *error)
{
    try {
        Parser p(text);
        return p.program();
    } catch (const ParseFailure &f) {
        if (error)
            *error = f.error;
        return nullptr;
    }
}

} // namespace fr::detail
