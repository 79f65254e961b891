#pragma once

#include "report/engine/FrDataSet.h"

#include <functional>

namespace fr {

// A data set driven by the application's callbacks (first, next, prior, end of data, value).
class FrCallbackDataSet : public FrDataSet
{
public:
    std::function<void()> onFirst, onNext, onPrior;
    std::function<bool()> onEof;
    // Leaves the slot empty for a field it does not answer.
    std::function<void(const QString &field, QVariant &value)> onValue;
    QStringList declaredFields;

    void first() override { if (onFirst) onFirst(); }
    void next() override { if (onNext) onNext(); }
    void prior() override { if (onPrior) onPrior(); }
    bool eof() const override { return onEof ? onEof() : true; }
    QVariant value(const QString &field) const override;
    QStringList fields() const override { return declaredFields; }
};

} // namespace fr
