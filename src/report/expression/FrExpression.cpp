/*
 * Turns expression text into a shared syntax tree and computes it against a report context. The
 * tree is never changed after parsing, so copies of an expression share it. Evaluation goes
 * through the script when one is given, else through a temporary interpreter; errors thrown on the
 * way end in run() as a message and a null result.
 */
#include "report/expression/FrExpression.h"

#include "report/expression/FrExpressionInterp.h"
#include "report/expression/FrScript.h"

namespace fr {

using namespace detail;

FrExpression::FrExpression() = default;
FrExpression::~FrExpression() = default;
FrExpression::FrExpression(const FrExpression &) = default;
FrExpression &FrExpression::operator=(const FrExpression &) = default;

FrExpression FrExpression::parse(const QString &text, QString *error)
{
    FrExpression e;
    // Kept even when parsing fails, because run() may still find the whole text as a name.
    e.m_text = text;
    e.m_trimmed = text.trimmed();
    ParseError pe;
    e.m_root = parseExpression(text, &pe);
    if (!e.m_root)
        e.m_error = QStringLiteral("Ошибка в выражении «%1», позиция %2: %3").arg(text.trimmed()).arg(pe.column).arg(pe.message);
    if (error)
        *error = e.m_error;
    return e;
}

bool FrExpression::run(Interpreter &interp, QVariant &out, QString *error) const
{
    out = QVariant();
    const Node *root = m_root.get();
    try {
        // One name or constant skips the whole-text lookup: evaluating its node does whatever
        // lookup it needs.
        const bool oneName = root && (root->kind == NodeKind::Name || root->kind == NodeKind::Ref
                                      || root->kind == NodeKind::Field || root->kind == NodeKind::Const);
        const QString &whole = m_trimmed;
        if (!oneName && !whole.isEmpty() && interp.reportLookup(whole, out)) {
            if (error)
                error->clear();
            return true;
        }
        // Tested only after the lookup above: "My Var" does not parse but may name a variable.
        if (!root) {
            if (error)
                *error = m_error.isEmpty() ? QStringLiteral("Пустое выражение") : m_error;
            return false;
        }
        out = interp.evaluate(*root);
    } catch (const RunError &e) {
        // A lookup may have written to out before the error was thrown.
        out = QVariant();
        if (error)
            *error = QStringLiteral("Ошибка в выражении «%1»: %2").arg(m_text.trimmed(), e.message);
        return false;
    }
    if (error)
        error->clear();
    return true;
}

bool FrExpression::evaluate(FrExprContext &ctx, QVariant &out, QString *error, FrScript *script) const
{
    if (script)
        return script->evaluate(*this, ctx, out, error);
    Interpreter interp;
    interp.setContext(&ctx);
    Interpreter::Run run(interp, 1000000);
    return this->run(interp, out, error);
}

bool FrExpression::evaluate(const QString &text, FrExprContext &ctx, QVariant &out, QString *error)
{
    // A parse error is not lost here: it stays in the expression, and run() reports it.
    return parse(text).evaluate(ctx, out, error);
}

QList<FrAggregateCall> FrExpression::aggregates() const
{
    QList<FrAggregateCall> out;
    detail::collectAggregates(m_root.get(), out);
    return out;
}

void detail::collectAggregates(const Node *n, QList<FrAggregateCall> &out)
{
    if (!n)
        return;
    // Calls equal in all four fields are listed once: SUM(x) / COUNT(b) + SUM(x) gives two
    // entries.
    if (n->kind == NodeKind::Aggregate && !out.contains(n->aggregate))
        out.append(n->aggregate);
    for (const NodePtr &k : n->kids)
        collectAggregates(k.get(), out);
    // Either part of a label may be null; the test at the top covers that, as it does for absent
    // kids.
    for (const auto &label : n->labels) {
        collectAggregates(label.first.get(), out);
        collectAggregates(label.second.get(), out);
    }
}

} // namespace fr
