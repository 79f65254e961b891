#pragma once

#include "report/model/FrComponent.h"

#include <QByteArray>

namespace fr {

// Writes the current .fr3 form: UTF-8 throughout with standalone="no", one element per line
// indented by two spaces, only " & < > CR LF (and other control characters) escaped as
// decimal references, attributes in model order, numbers always with a decimal point.
class FrWriter
{
public:
    static QByteArray write(const FrComponent &root);
    static QByteArray escape(const QString &value);
};

} // namespace fr
