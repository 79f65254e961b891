/*
 * Turns expression text into a tree of nodes by recursive descent, looking at one current token,
 * m_tok, that the lexer advances. Control descends from the loosest binary operators through unary
 * ones to a single value, then wraps that value in whatever member, index and call suffixes
 * follow. Each routine leaves m_tok on the first token it did not use. Two limits protect the
 * stack: nesting is counted while parsing, and tree height while operators and suffixes are
 * joined. Failures travel as ParseFailure and become a null result with an error at the outer
 * entry point.
 */
#include "report/expression/FrExpressionParser.h"

#include <QSet>

// Expressions, by Pascal's precedence.
namespace fr::detail {

namespace {

// The binary operators, loosest first: comparisons, then adding, then multiplying. Each level is
// left-associative and takes the next level's expressions as operands.
struct BinaryOp
{
    const char *text;
    bool word; // a reserved word rather than a symbol
    Op op;
    // 0 binds loosest. The value must stay below BinaryLevels, or binaryLevel() never looks for
    // the operator.
    int level;
};

// As in Pascal, `and` and `or` bind tighter than comparisons. `a = 1 and b = 2` is read as `(a =
// (1 and b)) = 2`, so conditions joined this way need parentheses.
constexpr BinaryOp binaryOps[] = {
    {"=", false, Op::Eq, 0},     {"<>", false, Op::Ne, 0},   {"<", false, Op::Lt, 0},
    {">", false, Op::Gt, 0},     {"<=", false, Op::Le, 0},   {">=", false, Op::Ge, 0},
    {"in", true, Op::In, 0},
    {"+", false, Op::Add, 1},    {"-", false, Op::Sub, 1},   {"or", true, Op::Or, 1},
    {"xor", true, Op::Xor, 1},
    {"*", false, Op::Mul, 2},    {"/", false, Op::Div, 2},   {"div", true, Op::IntDiv, 2},
    {"mod", true, Op::Mod, 2},   {"and", true, Op::And, 2},  {"shl", true, Op::Shl, 2},
    {"shr", true, Op::Shr, 2}};

constexpr int BinaryLevels = 3; // below the last level come unary operators (factor)

bool isAggregateName(const QString &name)
{
    // Upper case, because the lookup upper-cases the name. The name alone does not make an
    // aggregate: primary() also wants an opening parenthesis after it.
    static const QSet<QString> names = {QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                                        QStringLiteral("MAX"), QStringLiteral("COUNT")};
    return names.contains(name.toUpper());
}

// The dotted text of a chain of names: Form.DS for Member(Name Form, DS).
QString dottedName(const NodePtr &n)
{
    if (n->kind == NodeKind::Name)
        return n->name;
    if (n->kind == NodeKind::Member) {
        // An empty base makes the whole result empty, so a chain that starts from a call or an
        // index, such as a[1].DS, yields no data set name.
        QString base = dottedName(n->kids[0]);
        return base.isEmpty() ? QString() : base + QLatin1Char('.') + n->name;
    }
    return QString();
}

} // namespace

// The position comes from the token passed in, so callers copy m_tok before advancing past it.
NodePtr Parser::node(NodeKind kind, const Token &at)
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->line = at.line;
    n->column = at.column;
    return n;
}

NodePtr Parser::grown(const NodePtr &n)
{
    // Kids can be null: a set constructor keeps an empty first slot. The children's heights must
    // be final by now, since only one level is looked at.
    for (const NodePtr &k : n->kids) {
        if (k)
            n->height = qMax(n->height, k->height + 1);
    }
    // The depth guard cannot catch this case: a + b + c + … is built by a loop, without deeper
    // recursion, yet every further operator makes the tree one taller.
    if (n->height > MaxHeight)
        throw ParseFailure{{QStringLiteral("выражение слишком длинное"), n->line, n->column}};
    return n;
}

NodePtr Parser::expression()
{
    // Nested parentheses, arguments and indexes all come back through here, so each adds to the
    // depth. The guard gives its count back when the call ends, also by an exception.
    DepthGuard guard(this);
    return binaryLevel(0);
}

// Reads one operand, then folds operators of this level to the left. For 10 - 4 - 3, left is 10,
// then (10 - 4), then ((10 - 4) - 3), which is 3; recursing on the right side instead would give
// 9.
NodePtr Parser::binaryLevel(int level)
{
    auto operand = [&] { return level + 1 < BinaryLevels ? binaryLevel(level + 1) : factor(); };
    NodePtr left = operand();
    for (;;) {
        Op op = Op::None;
        for (const BinaryOp &b : binaryOps) {
            if (b.level == level && (b.word ? isWord(b.text) : isSym(b.text))) {
                op = b.op;
                break;
            }
        }
        if (op == Op::None)
            return left;
        // Kept so that the node points at the operator, not at the operand after it.
        Token at = m_tok;
        advance();
        NodePtr n = node(NodeKind::Binary, at);
        n->op = op;
        n->kids = {left, operand()};
        left = grown(n);
    }
}

// Unary operators bind tighter than any binary one but looser than suffixes: `not a = b` is `(not
// a) = b`, and `-a[1]` negates the element.
NodePtr Parser::factor()
{
    // A run such as - - - x recurses here without passing expression(), so it needs a guard of its
    // own.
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

NodePtr Parser::primary()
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
        // Reserved words cannot start a value, though postfix() accepts them as member names after
        // a dot.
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
            // The value is left at its default, which is what makes the constant null.
            NodePtr n = node(NodeKind::Const, at);
            advance();
            return n;
        }
        NodePtr n = node(NodeKind::Name, at);
        n->name = m_tok.text;
        // The lower-case key is for lookups that ignore case; name keeps the spelling for messages
        // and dotted texts.
        n->key = n->name.toLower();
        advance();
        if (isAggregateName(n->name) && isSym("("))
            return aggregate(n);
        return n;
    }
    case Tok::Sym:
        if (isSym("(")) {
            // Parentheses leave no node of their own; the grouping survives only in the shape of
            // the tree.
            advance();
            NodePtr n = expression();
            expectSym(")");
            return n;
        }
        // `<` opens a reference only where a value is expected. After an operand, binaryLevel()
        // has already taken it as the comparison, so `a < <b>` is unambiguous.
        if (isSym("<")) {
            QString inner = rawReference(at).trimmed();
            if (inner.isEmpty())
                fail(QStringLiteral("пустая ссылка <>"), at);
            NodePtr n = node(NodeKind::Ref, at);
            n->name = inner;
            // For DS."Field" q is 2 and the size 10: the data set is the first 2 characters, and
            // the field is the 5 from index 4, without its quotes. Without quotes the first dot
            // splits, so A.B.C gives A and B.C. With no dot, only name is set.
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
            // The empty slot stands where postfix() puts the called value, so arguments start at
            // index 1 in both kinds of call.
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

// Keeps each argument twice: parsed, as a kid, and as its source text, from which the expression
// and band are taken. COUNT takes (band, flags); the others take (expression, band, flags), with
// only the expression required.
NodePtr Parser::aggregate(const NodePtr &nameNode)
{
    NodePtr n = node(NodeKind::Aggregate, m_tok);
    n->line = nameNode->line;
    n->column = nameNode->column;
    n->aggregate.function = nameNode->name.toUpper();
    expectSym("(");
    QStringList texts;
    if (!isSym(")")) {
        do {
            // The text runs from the first token of the argument to the end of the last one
            // consumed, so the comma or parenthesis after it stays out.
            int start = m_tok.pos;
            n->kids.append(expression());
            texts.append(m_s.mid(start, m_prevEnd - start).trimmed());
        } while (acceptSym(","));
    }
    expectSym(")");
    bool isCount = n->aggregate.function == QLatin1String("COUNT");
    // Index of the band among the arguments; the flags follow it. This one offset covers both
    // argument layouts.
    int bandArg = isCount ? 0 : 1;
    if (!isCount) {
        if (texts.isEmpty())
            throw ParseFailure{{QStringLiteral("%1 без выражения").arg(nameNode->name), n->line, n->column}};
        n->aggregate.expression = texts[0];
    }
    if (texts.size() > bandArg)
        n->aggregate.band = texts[bandArg];
    if (texts.size() > bandArg + 1) {
        // The flags are read now, not at run time, so they must be a single literal: 3 is
        // accepted, 1 + 2 is a Binary node and is refused.
        const NodePtr &flags = n->kids[bandArg + 1];
        if (flags->kind != NodeKind::Const || !flags->value.canConvert<int>())
            fail(QStringLiteral("флаги %1 должны быть числом").arg(nameNode->name));
        n->aggregate.flags = flags->value.toInt();
    }
    if (texts.size() > bandArg + 2)
        fail(QStringLiteral("лишние аргументы %1").arg(nameNode->name));
    return n;
}

// Each suffix wraps what has been read so far, so a.b[1] becomes an index of a member of a.
NodePtr Parser::postfix(NodePtr base)
{
    for (;;) {
        Token at = m_tok;
        if (isSym(".")) {
            advance();
            if (m_tok.kind == Tok::Quoted) {
                // The names read so far collapse into text: Form.DS."x" becomes one Field node
                // with data set Form.DS and field x, and no kids. Its position moves back to the
                // start of the chain.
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
            // Empty parentheses are a call without arguments; empty brackets go on to expression()
            // and fail there.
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

NodePtr Parser::wholeExpression()
{
    NodePtr n = expression();
    // Without this check `1 2` would be accepted as 1 and the rest silently dropped.
    if (m_tok.kind != Tok::End)
        fail(QStringLiteral("лишний текст «%1» после выражения").arg(m_tok.text));
    return n;
}

// Gives null on failure. *error is written only then, and error itself may be null. The parser is
// built inside the try, so a ParseFailure from its construction is reported in the same way.
NodePtr parseExpression(const QString &text, ParseError *error)
{
    try {
        Parser p(text);
        return p.wholeExpression();
    } catch (const ParseFailure &f) {
        if (error)
            *error = f.error;
        return nullptr;
    }
}

} // namespace fr::detail
