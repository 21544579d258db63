// The value rules that parsing and the input filters share: numeric bounds and refusals.
#pragma once

#include <QString>

#include <limits>

namespace CFAdaptor {

// A numeric value is a signed 32-bit integer.
const qint64 kInt32Min = std::numeric_limits<qint32>::min();
const qint64 kInt32Max = std::numeric_limits<qint32>::max();
// A decimal value has at most seven digits before its point and six after it.
const double kDecimalMin = -9999999.999999;
const double kDecimalMax = 9999999.999999;

// A refusal puts its message in the error text and makes the check false.
inline bool refuse(QString &errorText, const QString &message)
{
    errorText = message;
    return false;
}

inline bool refuseOutsideIntegers(QString &errorText, qint64 min, qint64 max)
{
    return refuse(errorText,
                  QStringLiteral("Value should be Integer between %1 and %2").arg(min).arg(max));
}

// The bounds are shown with six places.
inline bool refuseOutsideDecimals(QString &errorText, double min, double max)
{
    return refuse(errorText, QStringLiteral("Value should be Float between %1 and %2")
                                 .arg(QString::number(min, 'f', 6), QString::number(max, 'f', 6)));
}

inline bool refuseLongerThan(QString &errorText, int limit)
{
    return refuse(errorText,
                  QStringLiteral("Value length should be less than %1 characters").arg(limit));
}

} // namespace CFAdaptor
