#pragma once

#include "report/expression/FrExpressionContext.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace fr {

namespace detail { struct Node; class Interpreter; }
class FrScript;

// A Pascal expression parsed once and evaluated many times:
//   strings 'it''s' #13#10, numbers, True/False, + - * / div mod, and or xor not, = <> < > <= >=,
//   IIF(c, a, b) (lazy), function calls, `<DS."F">`, `<Var>`, `DS."F"`, `Memo1.Text`,
//   `Report.Variables['x']`, aggregates SUM/AVG/MIN/MAX/COUNT (asked of the context).
// A default-constructed or unparsable expression is not valid; evaluating it fails.
class FrExpression
{
public:
    FrExpression();
    ~FrExpression();
    FrExpression(const FrExpression &);
    FrExpression &operator=(const FrExpression &);

    // Parses text; on failure returns an invalid expression and sets *error (with the column).
    static FrExpression parse(const QString &text, QString *error = nullptr);

    bool isValid() const { return m_root != nullptr; }
    QString text() const { return m_text; }

    // Evaluates in the report's lookup order. A text that is more than one name is first offered
    // whole to the context's resolveName (a variable "My Var" in `[My Var]`), then computed;
    // that is also how an unparsable text can still name something. With a script, its globals
    // are visible (last) and its functions callable. On failure returns false and sets *error;
    // out is then null.
    bool evaluate(FrExprContext &ctx, QVariant &out, QString *error = nullptr,
                  FrScript *script = nullptr) const;

    // Aggregate calls in this expression, so the preparation knows what to accumulate.
    QList<FrAggregateCall> aggregates() const;

    // Parses and evaluates once; for repeated use keep the parsed expression or use FrScript::evaluate.
    static bool evaluate(const QString &text, FrExprContext &ctx, QVariant &out, QString *error = nullptr);

private:
    friend class FrScript;
    bool run(detail::Interpreter &interp, QVariant &out, QString *error) const;

    std::shared_ptr<const detail::Node> m_root;
    QString m_text;
    QString m_trimmed; // the text without outer spaces, looked up as a whole name on every run
    QString m_error; // why it did not parse
};

} // namespace fr
