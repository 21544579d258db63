// The whole-number conversion of a double: for the records code and its own tests.
#pragma once

#include <QtGlobal>

namespace CFAdaptor {

// The conversion of jsonWholeNumber for a double already taken out of its
// JSON value.
qint64 doubleToWholeNumber(double value);

} // namespace CFAdaptor
