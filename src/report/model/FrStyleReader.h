#pragma once

#include "report/model/FrComponent.h"
#include "report/model/FrPreparedPage.h"

namespace fr {

// How an object of the template draws, read from its attributes (with the format's defaults).
FrViewStyle readViewStyle(const FrComponent &c);

} // namespace fr
