#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace fr {

// A data source the application registers under the name templates use. The engine calls
// first(), then while !eof(): value() for each field it prints, then next().
class FrDataSet
{
public:
    virtual ~FrDataSet();
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() const = 0;
    // A null QVariant when the field is not answered.
    virtual QVariant value(const QString &field) const = 0;
    virtual QStringList fields() const = 0;
};

} // namespace fr
