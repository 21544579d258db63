// The advanced input filters: the further limits a field's settings put on a parsed value.
#include "customfieldsadaptor.h"
#include "valuerules.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace CFAdaptor {

namespace {

// Applies when the settings have no maxCharacters key; a present key replaces it, even with 0.
const int kDefaultMaxCharacters = 200;
const int kMinComplexLength = 6;

const char kDateMessagePrefix[] =
    "Value should be unsigned integer (seconds since start of UNIX epoch) or ISO equivalent ";

bool refuseDate(QString &errorText, const QString &tail)
{
    return refuse(errorText, QString::fromLatin1(kDateMessagePrefix) + tail);
}

// A bound that is absent or null keeps its default.
bool hasBound(const QJsonObject &range, const QString &key)
{
    const QJsonValue bound = range.value(key);
    return !bound.isUndefined() && !bound.isNull();
}

bool checkNumeric(const QJsonObject &settings, qint64 number, QString &errorText)
{
    const QJsonObject range = settings.value(QStringLiteral("numericRange")).toObject();
    const QString minKey = QStringLiteral("min");
    const QString maxKey = QStringLiteral("max");
    // Both bounds are inclusive and default separately: with min 10 and no max, 10 up to kInt32Max
    // pass. A bound of 2.5 rounds to 3, and one that is not a number counts as 0.
    const qint64 min = hasBound(range, minKey) ? jsonWholeNumber(range.value(minKey)) : kInt32Min;
    const qint64 max = hasBound(range, maxKey) ? jsonWholeNumber(range.value(maxKey)) : kInt32Max;
    if (number < min || number > max)
        return refuseOutsideIntegers(errorText, min, max);
    return true;
}

bool checkDecimal(const QJsonObject &settings, double number, QString &errorText)
{
    const QJsonObject range = settings.value(QStringLiteral("numericRange")).toObject();
    const QString minKey = QStringLiteral("min");
    const QString maxKey = QStringLiteral("max");
    // Bounds are compared without rounding, so a min of 2.5 stays 2.5; both ends are accepted.
    const double min = hasBound(range, minKey) ? range.value(minKey).toDouble(0) : kDecimalMin;
    const double max = hasBound(range, maxKey) ? range.value(maxKey).toDouble(0) : kDecimalMax;
    if (min > number || number > max)
        return refuseOutsideDecimals(errorText, min, max);
    return true;
}

// QChar also has static overloads of these tests that take a code point; this parameter type picks
// the member ones. They follow Unicode, so isDigit accepts digits beyond 0-9. An empty text gives
// false.
bool anyCharacter(const QString &text, bool (QChar::*test)() const)
{
    return std::any_of(text.cbegin(), text.cend(), [test](QChar c) { return (c.*test)(); });
}

bool checkEncrypted(const QJsonObject &settings, const QString &text, QString &errorText)
{
    const QString maxKey = QStringLiteral("maxCharacters");
    // A key that is present but null or not a whole number gives 0, which lets just an empty text
    // through; hasBound, by contrast, treats null as absent.
    const int limit =
        settings.contains(maxKey) ? settings.value(maxKey).toInt(0) : kDefaultMaxCharacters;
    if (text.size() > limit)
        return refuseLongerThan(errorText, limit);
    const QJsonObject rules = settings.value(QStringLiteral("complexityRules")).toObject();
    const auto ruleOn = [&rules](const char *flag) {
        return rules.value(QLatin1String(flag)).toBool(false);
    };
    // The first broken rule supplies the message, so the order of these checks decides what the
    // user reads. A flag that is absent or not a JSON true is off.
    if (ruleOn("greaterOrEqualThanSixCharacters") && text.size() < kMinComplexLength)
        return refuse(errorText, QStringLiteral("Value should contains 6 or more symbols"));
    if (ruleOn("mustContainOneInteger") && !anyCharacter(text, &QChar::isDigit))
        return refuse(errorText, QStringLiteral("Value should contains one or more digits"));
    if (ruleOn("mustContainOneLowercaseLetter") && !anyCharacter(text, &QChar::isLower)) {
        return refuse(errorText,
                      QStringLiteral("Value should contains one or more lower case symbols"));
    }
    if (ruleOn("mustContainOneUppercaseLetter") && !anyCharacter(text, &QChar::isUpper)) {
        return refuse(errorText,
                      QStringLiteral("Value should contains one or more upper case symbols"));
    }
    return true;
}

bool checkIpAddress(const QJsonObject &settings, bool isIPv4, bool isIPv6, QString &errorText)
{
    const QString family = settings.value(QStringLiteral("ipAddressType")).toString();
    // A missing or different ipAddressType accepts either family. The flags come from the caller;
    // the address itself is not parsed here.
    if (family == QLatin1String("IPV4") && !isIPv4)
        return refuse(errorText, QStringLiteral("Value should be in IPv4 format"));
    if (family == QLatin1String("IPV6") && !isIPv6)
        return refuse(errorText, QStringLiteral("Value should be in IPv6 format"));
    return true;
}

// The date at the start of a "selected" entry, read as a plain calendar
// date: a local date-time may not exist at midnight.
QDate selectedDate(const QJsonValue &entry)
{
    // Cuts off a time part after the first space; what is left gives an invalid QDate unless it
    // matches the format.
    const QString first = entry.toString().split(QLatin1Char(' ')).first();
    return QDate::fromString(first, QStringLiteral("yyyy-MM-dd"));
}

QList<QDate> selectedDates(const QJsonArray &selected)
{
    QList<QDate> dates;
    for (const QJsonValue &entry : selected) {
        // Blank and non-string entries are skipped. Other text that does not parse stays in the
        // list as an invalid date, which equals no valid date and shows as an empty text in the
        // message.
        if (!entry.toString().trimmed().isEmpty())
            dates.append(selectedDate(entry));
    }
    return dates;
}

QString joinedDates(const QList<QDate> &dates)
{
    QStringList texts;
    for (const QDate &date : dates)
        texts.append(date.toString(Qt::ISODate));
    return texts.join(QStringLiteral(", "));
}

bool checkDateRange(const QJsonArray &selected, const QDate &date, QString &errorText)
{
    // Must precede first() and last(), which need a non-empty array. Entries between those two are
    // ignored.
    if (selected.size() < 2)
        return refuse(errorText, QStringLiteral("Wrong date filter. Check it in UI please"));
    QDate from = selectedDate(selected.first());
    QDate to = selectedDate(selected.last());
    // The ends may be stored in either order, and both days belong to the range.
    if (from > to)
        std::swap(from, to);
    if (date < from || date > to) {
        return refuseDate(errorText,
                          QStringLiteral("between %1 and %2")
                              .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    return true;
}

bool checkDate(const QJsonObject &settings, bool withTime, qint64 msecs, QString &errorText)
{
    const QJsonObject filters = settings.value(QStringLiteral("dateFilters")).toObject();
    const QString kind = filters.value(QStringLiteral("type")).toString();
    const QJsonArray selected = filters.value(QStringLiteral("selected")).toArray();
    // Filters compare whole UTC days, so the time of day is dropped: 86399999 is still the first
    // day of the epoch, 86400000 the second. The current day is also taken in UTC and can differ
    // from the local one.
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).date();
    const QDate today = QDateTime::currentDateTimeUtc().date();
    if (kind == QLatin1String("EXCLUDE")) {
        const QList<QDate> excluded = selectedDates(selected);
        // The refusal text is built just when the date is listed. An empty exclude list accepts
        // every date, while an empty include list below refuses every date.
        return !excluded.contains(date) ||
               refuseDate(
                   errorText,
                   QStringLiteral("outside the exclude list: %1").arg(joinedDates(excluded)));
    }
    if (kind == QLatin1String("RANGE"))
        return checkDateRange(selected, date, errorText);
    // The comparison is strict: the current day is refused here and under FUTURE_DATES_ONLY.
    if (kind == QLatin1String("PAST_DATES_ONLY")) {
        return date < today ||
               refuseDate(errorText,
                          QStringLiteral("less than %1").arg(today.toString(Qt::ISODate)));
    }
    if (kind == QLatin1String("FUTURE_DATES_ONLY")) {
        return date > today ||
               refuseDate(errorText,
                          QStringLiteral("bigger than %1").arg(today.toString(Qt::ISODate)));
    }
    // For DATE_TIME the INCLUDE kind is not applied and falls to the final accept, as a missing or
    // unknown kind does.
    if (kind == QLatin1String("INCLUDE") && !withTime) {
        const QList<QDate> included = selectedDates(selected);
        return included.contains(date) ||
               refuseDate(errorText,
                          QStringLiteral("inside the include list: %1").arg(joinedDates(included)));
    }
    return true;
}

// Names the settings key whose presence switches the check on. A type given a key here also needs
// its case in checkValueForMatchAdvancedFilters, or the default there accepts it unchecked.
QString filterKeyOf(CFAttribute::Type type)
{
    switch (type) {
    case CFAttribute::NUMERIC:
    case CFAttribute::DECIMAL:
        return QStringLiteral("numericRange");
    case CFAttribute::TEXT_ENCRYPTED:
        return QStringLiteral("complexityRules");
    case CFAttribute::IP_ADDRESS:
        return QStringLiteral("ipAddressType");
    case CFAttribute::DATE:
    case CFAttribute::DATE_TIME:
        return QStringLiteral("dateFilters");
    default:
        return QString();
    }
}

} // namespace

// Expects an already parsed value: a whole number for NUMERIC, a double for DECIMAL, milliseconds
// since the epoch for both date types. An accepted value leaves errorText as it was.
bool CFAttribute::checkValueForMatchAdvancedFilters(const QVariant &checked, QString &errorText,
                                                    bool isIPv4, bool isIPv6)
{
    // The settings go back to the agent in the write request: a const view
    // guarantees that no lookup adds a key.
    const QJsonObject &settings = advancedSettings;
    const Type attrType = type();
    const QString key = filterKeyOf(attrType);
    // An absent key means no limit from here, whereas an empty numericRange object applies the
    // default bounds. For TEXT_ENCRYPTED the key is complexityRules, so maxCharacters is read just
    // when that key exists.
    if (key.isEmpty() || !settings.contains(key))
        return true;
    switch (attrType) {
    case NUMERIC:
        return checkNumeric(settings, checked.toLongLong(), errorText);
    case DECIMAL:
        return checkDecimal(settings, checked.toDouble(), errorText);
    case TEXT_ENCRYPTED:
        return checkEncrypted(settings, checked.toString(), errorText);
    case IP_ADDRESS:
        return checkIpAddress(settings, isIPv4, isIPv6, errorText);
    case DATE:
    case DATE_TIME:
        return checkDate(settings, attrType == DATE_TIME, checked.toLongLong(), errorText);
    default:
        return true;
    }
}

} // namespace CFAdaptor
