#include "report/engine/FrDataSet.h"

namespace fr {

FrDataSet::~FrDataSet() = default;

} // namespace fr
