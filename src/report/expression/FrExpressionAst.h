#pragma once

#include "report/expression/FrExpressionContext.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

// The syntax tree shared by expressions and scripts. Internal to the engine.
namespace fr::detail {

enum class NodeKind {
    // expressions
    Const,     // value
    Name,      // name (as written)
    Ref,       // <…>: name = whole text; dataSet/field set when it names a field
    Field,     // DS."F": dataSet, field
    Member,    // kids[0].name
    Index,     // kids[0][kids[1..]]
    Call,      // kids[0](kids[1..])
    Unary,     // op kids[0]
    Binary,    // kids[0] op kids[1]
    Aggregate, // aggregate
    // statements
    Block,     // kids
    Assign,    // kids[0] := kids[1]
    Invoke,    // a call statement: kids[0]
    If,        // kids[0] then kids[1] else kids[2]? (null when absent)
    For,       // name := kids[0] to/downto kids[1] do kids[2]; op = To or Downto
    While,     // kids[0] do kids[1]
    Repeat,    // kids[0..n-2] until kids[n-1]
    Case,      // kids[0] selector; then CaseArm nodes; else arm is a Block with op = Else
    CaseArm,   // labels in labels, body kids[0]
    With,      // kids[0..n-2] objects, kids[n-1] body
    Try,       // kids[0] body, kids[1] handler; op = Finally or Except
    Exit,
    Break,
    Continue,
    Empty
};

enum class Op {
    None,
    Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr,
    Eq, Ne, Lt, Gt, Le, Ge, In,
    Neg, Plus, Not,
    To, Downto, Finally, Except, Else
};

struct Node
{
    NodeKind kind = NodeKind::Empty;
    Op op = Op::None;
    int line = 1;
    int column = 1;
    int height = 1; // levels of the tree below and including this node
    QString name;
    QString key;     // name in lower case: Pascal names ignore case
    QString dataSet;
    QString field;
    QVariant value;
    QVector<std::shared_ptr<Node>> kids;
    QVector<QPair<std::shared_ptr<Node>, std::shared_ptr<Node>>> labels; // case labels: value or range
    FrAggregateCall aggregate;
};
using NodePtr = std::shared_ptr<Node>;

// A declared variable: a scalar with its initial value, or an array with bounds.
struct VarDecl
{
    QString name;
    QVariant initial;
    bool isArray = false;
    int low = 0;
    int high = -1;
};

struct Routine
{
    QString name;
    bool isFunction = false;
    QVector<QString> params;
    QVector<bool> byRef;
    QVector<std::shared_ptr<Node>> defaults; // per parameter; null when it has no default value
    QVector<VarDecl> locals;
    NodePtr body;
    int line = 1;
};

struct ScriptUnit
{
    QVector<VarDecl> globals;
    QHash<QString, QVariant> constants;             // lower-case name
    QHash<QString, std::shared_ptr<Routine>> routines; // lower-case name
    NodePtr main;                                    // null when the text has no main block
};

struct ParseError
{
    QString message;
    int line = 1;
    int column = 1;
};

// Adds the aggregate calls below n (each once) to out.
void collectAggregates(const Node *n, QList<FrAggregateCall> &out);

// Parses one expression (the whole text). Null and *error on failure.
NodePtr parseExpression(const QString &text, ParseError *error);
// Parses a script program. Null and *error on failure.
std::shared_ptr<ScriptUnit> parseScript(const QString &text, ParseError *error);

} // namespace fr::detail
