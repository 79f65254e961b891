#include "report/FrDataSet.h"

namespace fr {

FrDataSet::~FrDataSet() = default;

} // namespace fr
