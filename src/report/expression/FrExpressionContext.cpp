/*
 * Supplies the default answers of a context: each lookup says it found nothing, so an
 * implementation overrides only what it can answer. It also hashes aggregate calls and hands over
 * the error that fail() left pending.
 */
#include "report/expression/FrExpressionContext.h"

#include <QHash>

namespace fr {

// Covers the same four fields as operator==, so equal calls hash alike; a field added there must
// not break this.
size_t qHash(const FrAggregateCall &call, size_t seed)
{
    return ::qHash(call.function, seed) ^ ::qHash(call.expression, seed) ^ ::qHash(call.band, seed)
        ^ ::qHash(call.flags, seed);
}

FrExprContext::~FrExprContext() = default;

bool FrExprContext::resolveField(const QString &, const QString &, QVariant &) { return false; }
bool FrExprContext::resolveName(const QString &, QVariant &) { return false; }
bool FrExprContext::aggregate(const FrAggregateCall &, QVariant &) { return false; }
bool FrExprContext::hasObject(const QString &) { return false; }
bool FrExprContext::getProperty(const QString &, const QString &, QVariant &) { return false; }
bool FrExprContext::setProperty(const QString &, const QString &, const QVariant &) { return false; }
bool FrExprContext::callMethod(const QString &, const QString &, const QVariantList &, QVariant &)
{
    return false;
}
bool FrExprContext::setVariable(const QString &, const QVariant &) { return false; }
void FrExprContext::showMessage(const QString &) {}

QString FrExprContext::takeError()
{
    QString e = m_error;
    m_error.clear();
    // Reset with the text, so that the next evaluation does not stop on an old error.
    m_failed = false;
    return e;
}

} // namespace fr
