#pragma once

#include "report/expression/FrExpression.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace fr {

struct FrFormatSettings;
namespace detail { class Interpreter; struct RunError; }

// The report's PascalScript (ScriptText): global `var`s, procedures and functions with
// parameters and local vars, the main `begin … end.` block, and event handlers called by name.
// Statements: := to variables, array items and object properties (through the context),
// if/then/else, for/to/downto, while, repeat/until, case, begin/end, with, try/finally/except,
// calls, inc/dec, exit, break/continue.
//
// A script that cannot be parsed is reported once as a warning naming the line and never runs.
// A run that fails (an unknown name, function or method, a division by zero) stops only the
// handler or main block it is in, with one warning naming the fault and the line; the step
// limit disables the whole script. The report still prints; expressions keep working.
//
// Use: load(ScriptText) once, runMain() at the start of the report, call(handler, senderName)
// for each event attribute (OnStartReport, OnBeforePrint, …), evaluate(expr) for every
// bracketed expression and band condition.
class FrScript
{
public:
    explicit FrScript(FrExprContext *context = nullptr);
    ~FrScript();
    FrScript(const FrScript &) = delete;
    FrScript &operator=(const FrScript &) = delete;

    void setContext(FrExprContext *context);
    FrExprContext *context() const { return m_context; }

    // Steps (statements and calls) allowed per run of the main block or of one handler.
    void setStepLimit(qint64 steps) { m_stepLimit = steps; }
    qint64 stepLimit() const { return m_stepLimit; }
    // Steps allowed over everything run since load(), one report's worth: handlers called per
    // record share it.
    void setTotalStepLimit(qint64 steps);
    // Number and date formats for everything run from here on; null (the default) reads the
    // current locale's at the start of each run. A report's preparation fixes them once.
    void setFormatSettings(const FrFormatSettings *settings);

    // Warnings go to the handler as they happen and are kept in warnings().
    void setWarningHandler(std::function<void(const QString &)> handler);
    QStringList warnings() const { return m_warnings; }

    // Parses the script text and resets the globals. Empty text is a valid, empty script.
    // False (and a warning) when it cannot be parsed; the script is then disabled.
    bool load(const QString &text);
    bool isEnabled() const { return m_enabled; }

    // The main block; true when it ran to its end (or there is nothing to run).
    bool runMain();
    bool hasProcedure(const QString &name) const;
    // Aggregate calls written in the script's code, so the preparation accumulates them too.
    QList<FrAggregateCall> aggregates() const;
    // An event handler `procedure X(Sender: TfrxComponent)`; sender is the object's name.
    // True when it ran; false when disabled, unknown or failed (a failure warns once).
    bool call(const QString &procedure, const QString &senderName);
    bool call(const QString &procedure, const QVariantList &args, QVariant *result = nullptr);

    // An expression in the report's lookup order with the script's globals visible last.
    // Parsed texts are cached. Errors in expressions do not disable the script.
    bool evaluate(const QString &expression, QVariant &out, QString *error = nullptr);
    QVariant evaluate(const QString &expression);

    // Script globals (and values kept for Set/Report.Variables when the context refuses them).
    bool variable(const QString &name, QVariant &out) const;
    void setVariable(const QString &name, const QVariant &value);

private:
    friend class FrExpression;
    bool evaluate(const FrExpression &expression, FrExprContext &ctx, QVariant &out, QString *error);
    void warn(const QString &message);
    // Reports a failed run; a fatal one disables the script.
    void stopped(const detail::RunError &error, const QString &routine);
    void disable(const QString &message, int line);

    FrExprContext *m_context = nullptr;
    std::unique_ptr<detail::Interpreter> m_interp;
    QHash<QString, FrExpression> m_cache;
    QSet<QString> m_missing; // handlers already reported as absent
    QSet<QString> m_told;    // lines whose failure was reported
    std::function<void(const QString &)> m_warningHandler;
    QStringList m_warnings;
    qint64 m_stepLimit = 1000000;
    bool m_enabled = true;
};

} // namespace fr
