// The display of values: the text and the typed form of a stored value, by its field's type.
#include "customfieldsadaptor.h"

#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

namespace CFAdaptor {

namespace {

// Field types read from stored JSON in the same way share a group. convertJsonValueToString and
// typedValue both switch on it, so a new field type is placed once, in typeGroup.
enum class TypeGroup {
    Checkbox,
    Numeric,
    Decimal,
    Text,
    PickList,
    Date,
    Time,
    Attachment,
    Wysiwyg,
    None
};

TypeGroup typeGroup(CFAttribute::Type type)
{
    switch (type) {
    case CFAttribute::CHECKBOX:
        return TypeGroup::Checkbox;
    case CFAttribute::NUMERIC:
        return TypeGroup::Numeric;
    case CFAttribute::DECIMAL:
        return TypeGroup::Decimal;
    case CFAttribute::TEXT:
    case CFAttribute::TEXT_ENCRYPTED:
    case CFAttribute::EMAIL:
    case CFAttribute::URL:
    case CFAttribute::IP_ADDRESS:
    case CFAttribute::PHONE:
    case CFAttribute::TEXT_MULTILINE:
    // These two types show the stored string as it is; no lookup in valueOptions turns an option
    // uid into its name here.
    case CFAttribute::MULTI_SELECT:
    case CFAttribute::DROPDOWN:
        return TypeGroup::Text;
    case CFAttribute::NODE_MULTI_SELECT:
    case CFAttribute::CLIENT_MULTI_SELECT:
    case CFAttribute::CLIENT_LOCATION_MULTI_SELECT:
    case CFAttribute::NODE_DROPDOWN:
    case CFAttribute::CLIENT_DROPDOWN:
    case CFAttribute::CLIENT_LOCATION_DROPDOWN:
        return TypeGroup::PickList;
    case CFAttribute::DATE:
    case CFAttribute::DATE_TIME:
        return TypeGroup::Date;
    case CFAttribute::TIME:
        return TypeGroup::Time;
    case CFAttribute::ATTACHMENT:
        return TypeGroup::Attachment;
    case CFAttribute::WYSIWYG:
        return TypeGroup::Wysiwyg;
    case CFAttribute::UNKNOWN:
        break;
    }
    return TypeGroup::None;
}

// Null holds no value; an unmatched type has no display form. Undefined is not null.
bool hasNoTypedForm(const QJsonValue &json, CFAttribute::Type type)
{
    // An undefined value goes on to its group's fallback: "0" for a checkbox or a number,
    // "undefined" for a pick list, "[]" for an attachment.
    return json.isNull() || typeGroup(type) == TypeGroup::None;
}

// Six places at most, no trailing zeros, no trailing point, and never "-0"
// for a value that rounds to zero.
QString decimalText(double number)
{
    QString text = QString::number(number, 'f', 6);
    // For a finite number the six fixed places guarantee a point that stops this loop, so zeros of
    // the whole part survive: 100 goes from "100.000000" to "100." and then "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Organisation pick lists hold a string or JSON; anything else has no name.
QString pickListText(const QJsonValue &json)
{
    if (json.isString())
        return json.toString();
    if (json.isObject())
        return compactJson(json.toObject());
    if (json.isArray())
        return compactJson(json.toArray());
    return QStringLiteral("undefined");
}

QString attachmentText(const QJsonValue &json)
{
    return json.isObject() ? compactJson(json.toObject()) : compactJson(json.toArray());
}

QDateTime storedInstant(const QJsonValue &json)
{
    // Stored dates and times count milliseconds from the epoch. Reading them in UTC keeps the day
    // and the clock time independent of the machine's local zone.
    return QDateTime::fromMSecsSinceEpoch(jsonWholeNumber(json), Qt::UTC);
}

qint64 secondsSinceMidnight(const QJsonValue &json)
{
    // Drops the date and the milliseconds: 90061000 is one day plus 01:01:01 and gives 3661.
    // Before the epoch the count runs from that day's own midnight, so -1000 gives 86399.
    return storedInstant(json).time().msecsSinceStartOfDay() / 1000;
}

// A double->int64 cast is undefined outside the range, so the raw integer
// part saturates at the qint64 limits (NaN gives 0).
qint64 truncatedToInt64(double number)
{
    // Must come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(number))
        return 0;
    // 2^63 is exact as a double but one above the largest qint64, hence >= here; -2^63 fits both
    // types, hence the strict < below.
    if (number >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (number < -0x1p63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

QString rawNumberText(double number)
{
    // The second number is cut towards zero, not rounded as in jsonWholeNumber: -2.7 gives "as
    // double: -2.7 / as long: -2".
    return QStringLiteral("as double: %1 / as long: %2")
        .arg(QString::number(number, 'g', 6), QString::number(truncatedToInt64(number)));
}

QVariant typedAttachment(const QJsonValue &json)
{
    if (json.isObject())
        return QVariant(json.toObject());
    return QVariant(json.toArray());
}

} // namespace

// Reads json without changing it, though the reference is not const. A value of the wrong JSON
// kind is not refused; it falls back to a default such as 0 or an empty string.
QString CFAttribute::convertJsonValueToString(QJsonValue &json, Type attrType)
{
    if (hasNoTypedForm(json, attrType))
        return QString();
    switch (typeGroup(attrType)) {
    case TypeGroup::Checkbox:
        return json.toBool(false) ? QStringLiteral("1") : QStringLiteral("0");
    case TypeGroup::Numeric:
        return QString::number(jsonWholeNumber(json));
    case TypeGroup::Decimal:
        return decimalText(json.toDouble(0));
    case TypeGroup::Text:
        return json.toString();
    case TypeGroup::PickList:
        return pickListText(json);
    case TypeGroup::Date:
        // Milliseconds become whole seconds, cut towards zero: 1999 gives 1 and -1500 gives -1.
        return QString::number(jsonWholeNumber(json) / 1000);
    case TypeGroup::Time:
        return QString::number(secondsSinceMidnight(json));
    case TypeGroup::Attachment:
        return attachmentText(json);
    case TypeGroup::Wysiwyg:
        return compactJson(json.toObject());
    case TypeGroup::None:
        break;
    }
    return QString();
}

QString CFAttribute::valueToString() const
{
    // The converter's non-const reference cannot bind to a member of a const object, so it gets a
    // copy.
    QJsonValue stored = value;
    return convertJsonValueToString(stored, type());
}

QString CFAttribute::valueToRawString() const
{
    // Chooses by the JSON kind actually stored and ignores the field's type, so null and undefined
    // stay visible as words.
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("QJsonValue::Null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        return rawNumberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QStringLiteral("QJsonValue::Array: %1").arg(compactJson(value.toArray()));
    case QJsonValue::Object:
        return QStringLiteral("QJsonValue::Object: %1").arg(compactJson(value.toObject()));
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("QJsonValue::Undefined");
}

QVariant CFAttribute::typedValue() const
{
    const Type attrType = type();
    // The result is a null variant of type int: isNull() tells it from a stored 0, which toInt()
    // alone would not.
    if (hasNoTypedForm(value, attrType))
        return QVariant(QVariant::Int);
    switch (typeGroup(attrType)) {
    case TypeGroup::Checkbox:
        return QVariant(value.toBool(false));
    case TypeGroup::Numeric:
        return QVariant(static_cast<qlonglong>(jsonWholeNumber(value)));
    case TypeGroup::Decimal:
        return QVariant(value.toDouble(0));
    case TypeGroup::Text:
        return QVariant(value.toString());
    case TypeGroup::PickList:
        return QVariant(pickListText(value));
    case TypeGroup::Date:
        return QVariant(storedInstant(value));
    case TypeGroup::Time:
        return QVariant(storedInstant(value).time());
    case TypeGroup::Attachment:
    case TypeGroup::Wysiwyg:
        // A Wysiwyg value that is an array comes back as that array, while its text form is "{}".
        return typedAttachment(value);
    case TypeGroup::None:
        break;
    }
    return QVariant(QVariant::Int);
}

} // namespace CFAdaptor
