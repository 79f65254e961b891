/*
 * Answers a field through onValue, or with an invalid QVariant.
 */
#include "report/engine/FrCallbackDataSet.h"

namespace fr {

QVariant FrCallbackDataSet::value(const QString &field) const
{
    QVariant v;
    if (onValue)
        onValue(field, v);
    return v;
}

} // namespace fr
