#include "report/FrExpression.h"

#include "report/FrExpressionInterp.h"
#include "report/FrScript.h"

#include <functional>

namespace fr {

using namespace detail;

FrExpression::FrExpression() = default;
FrExpression::~FrExpression() = default;
FrExpression::FrExpression(const FrExpression &) = default;
FrExpression &FrExpression::operator=(const FrExpression &) = default;

FrExpression FrExpression::parse(const QString &text, QString *error)
{
    FrExpression e;
    e.m_text = text;
    ParseError pe;
    e.m_root = parseExpression(text, &pe);
    if (!e.m_root && error) {
        *error = QStringLiteral("Ошибка в выражении «%1», позиция %2: %3").arg(text.trimmed()).arg(pe.column).arg(pe.message);
    } else if (error) {
        error->clear();
    }
    return e;
}

bool FrExpression::evaluate(FrExprContext &ctx, QVariant &out, QString *error, FrScript *script) const
{
    out = QVariant();
    if (!m_root) {
        if (error)
            *error = QStringLiteral("Выражение «%1» не разобрано").arg(m_text.trimmed());
        return false;
    }
    if (script)
        return script->evaluate(*this, ctx, out, error);
    Interpreter interp;
    interp.setContext(&ctx);
    Interpreter::Run run(interp, 1000000);
    try {
        out = interp.evaluate(*m_root);
    } catch (const RunError &e) {
        if (error)
            *error = QStringLiteral("Ошибка в выражении «%1»: %2").arg(m_text.trimmed(), e.message);
        out = QVariant();
        return false;
    }
    if (error)
        error->clear();
    return true;
}

bool FrExpression::evaluate(const QString &text, FrExprContext &ctx, QVariant &out, QString *error)
{
    FrExpression e = parse(text, error);
    if (!e.isValid()) {
        out = QVariant();
        return false;
    }
    return e.evaluate(ctx, out, error);
}

QList<FrAggregateCall> FrExpression::aggregates() const
{
    QList<FrAggregateCall> out;
    std::function<void(const Node *)> walk = [&](const Node *n) {
        if (!n)
            return;
        if (n->kind == NodeKind::Aggregate && !out.contains(n->aggregate))
            out.append(n->aggregate);
        for (const NodePtr &k : n->kids)
            walk(k.get());
    };
    walk(m_root.get());
    return out;
}

} // namespace fr
