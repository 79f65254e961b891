#pragma once

#include "report/expression/FrExpressionLexer.h"

#include <initializer_list>
#include <memory>

// The recursive-descent parser behind parseExpression() and parseScript(): expressions in
// FrExpressionParser.cpp, statements and declarations in FrScriptParser.cpp. Internal.
namespace fr::detail {

class Parser : public Lexer
{
public:
    using Lexer::Lexer;

    NodePtr wholeExpression();
    std::shared_ptr<ScriptUnit> program();

private:
    // Deep nesting would exhaust the stack; no real template comes near these.
    static constexpr int MaxDepth = 200;
    static constexpr int MaxHeight = 1000; // a left-deep chain such as 'a' + 'b' + … is evaluated recursively
    // Elements of all arrays, and of one routine's local arrays: the memory a script may claim.
    static constexpr qint64 MaxArrayItems = 1 << 20;
    static constexpr qint64 MaxLocalArrayItems = 1 << 16;

    NodePtr node(NodeKind kind, const Token &at);
    // Records the height of a node made from its kids; refuses trees too tall to walk.
    NodePtr grown(const NodePtr &n);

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

    // Expressions
    NodePtr expression();
    NodePtr binaryLevel(int level);
    NodePtr factor();
    NodePtr primary();
    NodePtr aggregate(const NodePtr &nameNode);
    NodePtr postfix(NodePtr base);

    // Statements
    NodePtr statement();
    void statementList(const NodePtr &block, std::initializer_list<const char *> closers);
    NodePtr caseStatement(const Token &at);

    // Declarations
    VarDecl typeSpec(); // name: type — the declaration without a name
    int constInt();
    QVector<VarDecl> varSection();
    static qint64 arrayItems(const QVector<VarDecl> &vars);
    void constSection(ScriptUnit &unit);
    std::shared_ptr<Routine> routine(bool isFunction);

    int m_depth = 0;
};

} // namespace fr::detail
