/*
 * Gives the report one object through which to load a script, run its main block, call its
 * routines and evaluate expressions against the same interpreter. Each run is made under an
 * Interpreter::Run with the step limit. Errors raised by script code are turned into warnings and
 * a false result; a fatal one also switches the script off until the next load. Expressions given
 * as text are parsed once and kept in a cache.
 */
#include "report/expression/FrScript.h"

#include "report/expression/FrExpressionInterp.h"

namespace fr {

using namespace detail;

// The context is a plain pointer that is not deleted here, so its owner must keep it alive or
// replace it through setContext().
FrScript::FrScript(FrExprContext *context) : m_context(context), m_interp(std::make_unique<Interpreter>())
{
    m_interp->setContext(context);
}

FrScript::~FrScript() = default;

void FrScript::setContext(FrExprContext *context)
{
    // Both copies must change together: evaluation by text reads m_context, while script runs use
    // the interpreter's.
    m_context = context;
    m_interp->setContext(context);
}

void FrScript::setTotalStepLimit(qint64 steps)
{
    m_interp->setTotalLimit(steps);
}

void FrScript::setFormatSettings(const FrFormatSettings *settings)
{
    m_interp->setFormatSettings(settings);
}

void FrScript::setWarningHandler(std::function<void(const QString &)> handler)
{
    m_warningHandler = std::move(handler);
}

// The list keeps every message; the handler hears only those raised after it was set.
void FrScript::warn(const QString &message)
{
    m_warnings << message;
    if (m_warningHandler)
        m_warningHandler(message);
}

// An empty routine name means the main block. Fatal errors skip the check for repeats, since the
// script does not run again after them.
void FrScript::stopped(const RunError &error, const QString &routine)
{
    if (error.fatal) {
        disable(routine.isEmpty() ? error.message : QStringLiteral("%1 (в «%2»)").arg(error.message, routine), error.line);
        return;
    }
    // Only this run stops; a fault on the same line is told once, whoever called it with what values.
    const QString where = routine.isEmpty() ? QStringLiteral("основной блок") : QStringLiteral("«%1»").arg(routine);
    const QString place = error.line > 0 ? QString::number(error.line) : error.message;
    if (m_told.contains(place))
        return;
    m_told.insert(place);
    // Message and place go into one arg() call, so a % marker inside the message text is not taken
    // for a placeholder.
    warn(error.line > 0 ? QStringLiteral("Сценарий отчёта, строка %1: %2; %3 прерван.").arg(error.line).arg(error.message, where)
                        : QStringLiteral("Сценарий отчёта: %1; %2 прерван.").arg(error.message, where));
}

// Stops runMain() and call(), which test m_enabled; evaluate() does not, so expressions go on
// working.
void FrScript::disable(const QString &message, int line)
{
    m_enabled = false;
    warn(line > 0 ? QStringLiteral("Сценарий отчёта, строка %1: %2. Сценарий больше не выполняется.").arg(line).arg(message)
                  : QStringLiteral("Сценарий отчёта: %1. Сценарий больше не выполняется.").arg(message));
}

bool FrScript::load(const QString &text)
{
    // Start afresh: cached expressions go, and warnings already told for the old script may be
    // given again for the new one.
    m_cache.clear();
    m_missing.clear();
    m_told.clear();
    m_enabled = true;
    ParseError pe;
    std::shared_ptr<ScriptUnit> unit = parseScript(text, &pe);
    if (!unit) {
        // Drops the previous script, so that a failed load does not leave its routines callable.
        m_interp->setUnit(nullptr);
        m_enabled = false;
        warn(QStringLiteral("Сценарий отчёта, строка %1: %2. Сценарий не выполняется.").arg(pe.line).arg(pe.message));
        return false;
    }
    m_interp->setUnit(unit);
    return true;
}

bool FrScript::runMain()
{
    if (!m_enabled)
        return false;
    Interpreter::Run run(*m_interp, m_stepLimit);
    try {
        m_interp->runMain();
    } catch (const RunError &e) {
        stopped(e, QString());
        return false;
    }
    return true;
}

bool FrScript::hasProcedure(const QString &name) const
{
    // Routine names are keyed in lower case, so every lookup must lower the name first.
    return m_interp->unit()->routines.contains(name.toLower());
}

// Gathers the aggregate calls written in the script, the main block first and then each routine.
// Those in separately evaluated expressions are not included.
QList<FrAggregateCall> FrScript::aggregates() const
{
    QList<FrAggregateCall> out;
    const ScriptUnit *unit = m_interp->unit();
    collectAggregates(unit->main.get(), out);
    for (const auto &r : unit->routines)
        collectAggregates(r->body.get(), out);
    return out;
}

bool FrScript::call(const QString &procedure, const QString &senderName)
{
    auto r = m_interp->unit()->routines.value(procedure.toLower());
    QVariantList args;
    // The sender is passed only to routines that declare parameters. An unknown routine goes on
    // with no arguments, so the overload below gives the warning.
    if (r && !r->params.isEmpty())
        args << QVariant::fromValue(FrObjectRef{senderName});
    return call(procedure, args);
}

// *result is written only when the call succeeds. False covers a script that is switched off, a
// missing routine and a stopped run alike.
bool FrScript::call(const QString &procedure, const QVariantList &args, QVariant *result)
{
    if (!m_enabled)
        return false;
    auto r = m_interp->unit()->routines.value(procedure.toLower());
    if (!r) {
        // An event may ask for the same missing routine for each record, so it is reported once
        // per load, whatever the case of the name.
        if (!m_missing.contains(procedure.toLower())) {
            m_missing.insert(procedure.toLower());
            warn(QStringLiteral("Сценарий отчёта: нет процедуры «%1»").arg(procedure));
        }
        return false;
    }
    Interpreter::Run run(*m_interp, m_stepLimit);
    try {
        QVariant v = m_interp->call(*r, args);
        if (result)
            *result = v;
    } catch (const RunError &e) {
        stopped(e, r->name);
        return false;
    }
    return true;
}

bool FrScript::evaluate(const QString &expression, QVariant &out, QString *error)
{
    auto it = m_cache.constFind(expression);
    if (it == m_cache.constEnd()) {
        // The whole cache is dropped at 4096 entries instead of tracking use; expressions still
        // needed are simply parsed again.
        if (m_cache.size() >= 4096) // texts built at run time must not pile up
            m_cache.clear();
        it = m_cache.insert(expression, FrExpression::parse(expression));
    }
    // Stands in when no context has been set, as the overload below takes a reference.
    static FrExprContext none;
    return evaluate(it.value(), m_context ? *m_context : none, out, error);
}

// Drops both the success flag and the error text, so callers that must notice a failure need the
// overload with out.
QVariant FrScript::evaluate(const QString &expression)
{
    QVariant out;
    evaluate(expression, out, nullptr);
    return out;
}

bool FrScript::evaluate(const FrExpression &expression, FrExprContext &ctx, QVariant &out, QString *error)
{
    // The previous context is put back afterwards, so an evaluation made during another one does
    // not leave its own context behind. There is no try here: run() has to report errors through
    // its result, or the restoring line would be skipped.
    FrExprContext *saved = m_interp->context();
    m_interp->setContext(&ctx);
    Interpreter::Run run(*m_interp, m_stepLimit);
    const bool ok = expression.run(*m_interp, out, error);
    m_interp->setContext(saved);
    return ok;
}

bool FrScript::variable(const QString &name, QVariant &out) const
{
    return m_interp->global(name, out);
}

void FrScript::setVariable(const QString &name, const QVariant &value)
{
    m_interp->setGlobal(name, value);
}

} // namespace fr
