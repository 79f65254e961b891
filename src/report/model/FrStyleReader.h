#pragma once

#include "report/FrComponent.h"
#include "report/FrPreparedPage.h"

namespace fr {

// How an object of the template draws, read from its attributes (with the format's defaults).
FrViewStyle readViewStyle(const FrComponent &c);

} // namespace fr
