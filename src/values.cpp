// Value parsing: a typed text checked against its field's type and stored in its JSON form.
#include "customfieldsadaptor.h"
#include "valuerules.h"

#include <QDate>
#include <QDateTime>
#include <QRegExp>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>

#include <cmath>

namespace CFAdaptor {

namespace {

// What a type's own tests produce: the value to store and, for the types
// that have advanced input filters, what those filters are asked to check.
struct ParsedValue {
    // This is what setValue copies into the field once all checks have passed.
    QJsonValue json;
    // While this stays false, setValue skips the advanced filters and accepts the value on its
    // type's tests alone.
    bool filtered = false;
    // The C++ type here depends on the parser: qint64 for numbers and dates, double for decimals,
    // QString for addresses and encrypted text.
    QVariant filterInput;
    // These two flags tell the filters which address family matched, so that they need not parse
    // the text again.
    bool isIPv4 = false;
    bool isIPv6 = false;
};

// The largest count of seconds whose milliseconds still fit a qint64.
const qint64 kMaxEpochSeconds = 9223372036854775LL;
const qint64 kSecondsPerDay = 86400;
// The length limits are compared with QString::size, which counts UTF-16 units, so a character
// outside the basic plane uses up two.
const int kTextLimit = 200;
const int kMultilineLimit = 10000;
const int kRichTextLimit = 200000;
const int kPhoneLimit = 15;
const int kDecimalIntegerDigits = 7;
// Seven covers the point itself and six digits after it.
const int kDecimalPointAndFraction = 7;
const double kFloatLimit = 3.4028234663852886e38;

// The three branches cover 0 to 199 (leading zeros allowed), 200 to 249 and 250 to 255, so 256
// matches none of them.
const char kIPv4Octet[] = "(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])";
// There are two parentheses here, one hex group and one colon with a hex group. A quantifier
// appended to this text binds to the second parenthesis only, and ipv6Pattern builds on that.
const char kIPv6Group[] = "((?:[0-9A-Fa-f]{1,4}))((?::[0-9A-Fa-f]{1,4}))";

// The whole text must match, even for a pattern without anchors, and letter case is ignored, so
// A-Z in a pattern covers lower case too.
bool matches(const QString &pattern, const QString &text)
{
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.exactMatch(text);
}

QString ipv4Pattern()
{
    const QString octet = QString::fromLatin1(kIPv4Octet);
    return QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.") +
           octet + QStringLiteral("\\.") + octet + QStringLiteral("$");
}

// With the quantifiers bound to the second half of each group, the first branch reads as hex
// groups, a double colon and more hex groups, as in 2001:db8::1. The second reads as one group and
// seven more, the full form of eight.
QString ipv6Pattern()
{
    const QString group = QString::fromLatin1(kIPv6Group);
    return QStringLiteral("^") + group + QStringLiteral("*::") + group + QStringLiteral("*|") +
           group + QStringLiteral("{7}$");
}

// A run of decimal digits that fits a qint64.
bool readDigits(const QString &text, qint64 &number)
{
    // The pattern keeps out signs and surrounding spaces, which toLongLong alone would let
    // through.
    if (!matches(QStringLiteral("^\\d+$"), text))
        return false;
    // A run of digits can still be too long: 9223372036854775808 passes the pattern, but the
    // conversion clears this flag.
    bool ok = false;
    number = text.toLongLong(&ok, 10);
    return ok;
}

// Parsers whose types have advanced filters finish here. Setting the JSON value, the flag and the
// filter input together keeps a value from being stored with its filters skipped.
void storeFiltered(ParsedValue &out, const QJsonValue &json, const QVariant &filterInput)
{
    out.json = json;
    out.filtered = true;
    out.filterInput = filterInput;
}

// The words are compared in lower case, so "YES" and "True" are accepted. Nothing is trimmed, so a
// "1" with a space beside it is refused.
bool parseCheckbox(const QString &text, ParsedValue &out, QString &errorText)
{
    const QString lower = text.toLower();
    if (text == QLatin1String("0") || lower == QLatin1String("false") ||
        lower == QLatin1String("no")) {
        out.json = QJsonValue(false);
        return true;
    }
    if (text == QLatin1String("1") || lower == QLatin1String("true") ||
        lower == QLatin1String("yes")) {
        out.json = QJsonValue(true);
        return true;
    }
    return refuse(errorText, QStringLiteral("Acceptable values: 0, false, 1, true"));
}

bool parseNumeric(const QString &text, ParsedValue &out, QString &errorText)
{
    // It stays false when the pattern fails, so malformed text, qint64 overflow and a number
    // outside 32 bits all end in the same refusal. For example, 2147483648 converts well but is
    // one above the upper bound.
    bool ok = false;
    const qint64 number =
        matches(QStringLiteral("^[+-]?\\d+$"), text) ? text.toLongLong(&ok, 10) : 0;
    if (!ok || number < kInt32Min || number > kInt32Max)
        return refuseOutsideIntegers(errorText, kInt32Min, kInt32Max);
    storeFiltered(out, QJsonValue(number), QVariant::fromValue<qint64>(number));
    return true;
}

// Digits are counted in the text because a double no longer shows how many were typed. The text
// must contain a point, which parseDecimal ensures. For "-1234567.5" the integer part without its
// sign has 7 characters and the point with its fraction has 2, so both fit.
bool decimalDigitsFit(const QString &text)
{
    const int integerDigits =
        text.left(text.indexOf(QLatin1Char('.'))).remove(QLatin1Char('-')).size();
    const int pointAndFraction = text.size() - text.lastIndexOf(QLatin1Char('.'));
    return integerDigits <= kDecimalIntegerDigits && pointAndFraction <= kDecimalPointAndFraction;
}

bool parseDecimal(QString text, ParsedValue &out, QString &errorText)
{
    // A whole number gets a trailing point, so "5" becomes "5." and both the pattern and the digit
    // count can rely on finding one.
    if (!text.contains(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    bool ok = false;
    const double number =
        matches(QStringLiteral("^[+-]?\\d*\\.\\d*$"), text) ? text.toDouble(&ok) : 0.0;
    if (!ok || std::isnan(number) || std::fabs(number) > kFloatLimit || !decimalDigitsFit(text))
        return refuseOutsideDecimals(errorText, kDecimalMin, kDecimalMax);
    storeFiltered(out, QJsonValue(number), QVariant::fromValue<double>(number));
    return true;
}

bool parseLimitedText(const QString &text, int limit, ParsedValue &out, QString &errorText)
{
    // A text of exactly the limit is accepted.
    if (text.size() > limit)
        return refuseLongerThan(errorText, limit);
    out.json = QJsonValue(text);
    return true;
}

bool parseEmail(const QString &text, ParsedValue &out, QString &errorText)
{
    // The match covers the whole text, so an address inside a longer sentence is refused. The
    // leading word boundary makes the first character a letter, digit or underscore.
    if (!matches(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}\\b"), text)) {
        return refuse(errorText,
                      QStringLiteral("Value should be in basic RFC 5322 format (Latin "
                                     "letters in lower/upper cases, digits, @, _ and .)"));
    }
    out.json = QJsonValue(text);
    return true;
}

bool parseUrl(const QString &text, ParsedValue &out, QString &errorText)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return refuse(errorText, QStringLiteral("URL should be valid"));
    // QUrl gives the scheme in lower case and the comparison is case-sensitive, so a scheme typed
    // in capitals is refused here.
    if (!text.startsWith(url.scheme() + QStringLiteral("://"), Qt::CaseSensitive))
        return refuse(errorText, QStringLiteral("URL should start with 'scheme://'"));
    if (!text.startsWith(QStringLiteral("https://"), Qt::CaseSensitive))
        return refuse(errorText, QStringLiteral("URL should start with 'https://'"));
    // The text is stored as typed, not in the form QUrl may have normalised it to.
    out.json = QJsonValue(text);
    return true;
}

// The flags are set before the refusal test because they are both its condition and part of what
// setValue hands to the filters. An IPv4 text has no colon and an IPv6 text needs one, so at most
// one flag is true.
bool parseIpAddress(const QString &text, ParsedValue &out, QString &errorText)
{
    out.isIPv4 = matches(ipv4Pattern(), text);
    out.isIPv6 = matches(ipv6Pattern(), text);
    if (!out.isIPv4 && !out.isIPv6)
        return refuse(errorText, QStringLiteral("Value should be in IPv4 or IPv6 format"));
    storeFiltered(out, QJsonValue(text), QVariant::fromValue<QString>(text));
    return true;
}

bool parsePhone(const QString &text, ParsedValue &out, QString &errorText)
{
    // The pattern alone would allow up to 19 characters. The size test cuts that to 15, counting
    // the plus sign and the space as well as the digits.
    if (!matches(QStringLiteral("^\\+?[0-9]{1,3}[ 1-9]\\d{1,14}$"), text) ||
        text.size() > kPhoneLimit) {
        return refuse(errorText, QStringLiteral("Value should be in E.164 phone number format"));
    }
    out.json = QJsonValue(text);
    return true;
}

// The map's keys are what may be typed, and QMap lists them in sorted order, so the message is the
// same from run to run.
bool refuseOption(const QMap<QString, QString> &options, QString &errorText)
{
    return refuse(errorText, QStringLiteral("Acceptable values: %1")
                                 .arg(QStringList(options.keys()).join(QStringLiteral(", "))));
}

bool parseMultiSelect(QString text, const QMap<QString, QString> &options, ParsedValue &out,
                      QString &errorText)
{
    // Spaces, semicolons and commas all separate keys, and the empty parts between them are
    // dropped: "a; b,c" becomes "a,,b,c", then three keys, and is stored as "a, b, c". An empty
    // text gives no parts and is stored as an empty selection. Repeated keys are kept.
    text.replace(QLatin1Char(' '), QLatin1Char(','));
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
    for (const QString &part : parts) {
        if (!options.contains(part))
            return refuseOption(options, errorText);
    }
    out.json = QJsonValue(parts.join(QStringLiteral(", ")));
    return true;
}

// The text must equal a key exactly, including its letter case.
bool parseDropdown(const QString &text, const QMap<QString, QString> &options, ParsedValue &out,
                   QString &errorText)
{
    if (!options.contains(text))
        return refuseOption(options, errorText);
    out.json = QJsonValue(text);
    return true;
}

// Midnight is taken in UTC, so the stored number does not depend on the machine's time zone.
qint64 utcMidnightMSecs(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

// The clock time is taken as UTC directly: going through local time first
// would lose the times that fall in a local daylight-saving gap.
bool readIsoDateTimeMSecs(const QString &text, qint64 &msecs)
{
    // Date and time are parsed apart, on either side of the first T. For example,
    // 1970-01-02T00:00:01 gives 86401000.
    const int separator = text.indexOf(QLatin1Char('T'));
    if (separator < 0)
        return false;
    const QDate date = QDate::fromString(text.left(separator), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(separator + 1), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return false;
    msecs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return true;
}

bool readIsoDateMSecs(const QString &text, qint64 &msecs)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return false;
    msecs = utcMidnightMSecs(date);
    return true;
}

// A text of digits is read as seconds first, and only otherwise as an ISO form. A negative number
// is not a run of digits and so is refused, but an ISO date before 1970 is accepted and gives
// negative milliseconds.
bool parseEpochDate(const QString &text, bool withTime, ParsedValue &out, QString &errorText)
{
    qint64 seconds = 0;
    qint64 msecs = 0;
    // The bound is tested before the multiplication, which would otherwise overflow. Larger
    // numbers go on to the ISO readers and fail there.
    if (readDigits(text, seconds) && seconds <= kMaxEpochSeconds) {
        // Seconds given for a plain date are not cut back to midnight: 86401 is stored as
        // 86401000.
        msecs = seconds * 1000;
    } else if (withTime ? !readIsoDateTimeMSecs(text, msecs) : !readIsoDateMSecs(text, msecs)) {
        return refuse(errorText,
                      withTime ? QStringLiteral("Value should be unsigned integer (seconds since "
                                                "start of UNIX epoch) or in ISO DateTime "
                                                "(yyyy-MM-ddTHH:mm:ss) format")
                               : QStringLiteral("Value should be unsigned integer (seconds since "
                                                "start of UNIX epoch) or in ISO Date (yyyy-MM-dd) "
                                                "format"));
    }
    storeFiltered(out, QJsonValue(msecs), QVariant::fromValue<qint64>(msecs));
    return true;
}

bool parseTime(const QString &text, ParsedValue &out, QString &errorText)
{
    qint64 seconds = 0;
    if (readDigits(text, seconds)) {
        // The end of the day is included, so 86400 is stored as 86400000, while the ISO form
        // reaches 23:59:59, which is 86399000. Digits too long for a qint64 skip this branch and
        // get the format message below.
        if (seconds > kSecondsPerDay) {
            return refuse(errorText,
                          QStringLiteral("Value should be between 0 and %1").arg(kSecondsPerDay));
        }
        out.json = QJsonValue(seconds * 1000);
        return true;
    }
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) {
        return refuse(errorText, QStringLiteral("Value should be unsigned integer (seconds since "
                                                "start of the day) or in ISO Time (HH:mm:ss) "
                                                "format"));
    }
    out.json = QJsonValue(qint64(time.msecsSinceStartOfDay()));
    return true;
}

// Tags become spaces instead of vanishing, so words in neighbouring elements stay apart:
// "<p>a</p><p>b</p>" gives "a b". Entities such as &amp; are left as written.
QString plainTextOfHtml(QString html)
{
    // Each match is one tag, together with a second tag directly after it.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>.*?(<[^>]*>)?"));
    static const QRegularExpression spaces(QStringLiteral("[\\s\\n]+"));
    html.replace(tags, QStringLiteral(" "));
    // This has to follow the tag replacement, which leaves extra spaces of its own to be
    // collapsed.
    html.replace(spaces, QStringLiteral(" "));
    return html.trimmed();
}

bool parseRichText(const QString &text, ParsedValue &out, QString &errorText)
{
    if (text.size() > kRichTextLimit) {
        return refuse(errorText,
                      QStringLiteral("Value length (%1) should be less than %2 characters")
                          .arg(text.size())
                          .arg(kRichTextLimit));
    }
    // Both forms are stored: the markup exactly as typed and the plain text derived from it, so
    // the two agree after each successful parse.
    QJsonObject object;
    object.insert(QStringLiteral("html"), text);
    object.insert(QStringLiteral("text"), plainTextOfHtml(text));
    out.json = QJsonValue(object);
    return true;
}

// The switch has no default label, so a compiler that checks enum switches can report a newly
// added type that is not handled here.
bool parseForType(CFAttribute::Type type, const QString &text,
                  const QMap<QString, QString> &options, ParsedValue &out, QString &errorText)
{
    switch (type) {
    case CFAttribute::CHECKBOX:
        return parseCheckbox(text, out, errorText);
    case CFAttribute::NUMERIC:
        return parseNumeric(text, out, errorText);
    case CFAttribute::DECIMAL:
        return parseDecimal(text, out, errorText);
    case CFAttribute::TEXT:
        return parseLimitedText(text, kTextLimit, out, errorText);
    case CFAttribute::TEXT_MULTILINE:
        return parseLimitedText(text, kMultilineLimit, out, errorText);
    case CFAttribute::TEXT_ENCRYPTED:
        // Encrypted text has no format or length test of its own, so the advanced filters are its
        // only check.
        storeFiltered(out, QJsonValue(text), QVariant::fromValue<QString>(text));
        return true;
    case CFAttribute::EMAIL:
        return parseEmail(text, out, errorText);
    case CFAttribute::URL:
        return parseUrl(text, out, errorText);
    case CFAttribute::IP_ADDRESS:
        return parseIpAddress(text, out, errorText);
    case CFAttribute::PHONE:
        return parsePhone(text, out, errorText);
    case CFAttribute::MULTI_SELECT:
        return parseMultiSelect(text, options, out, errorText);
    case CFAttribute::DROPDOWN:
        return parseDropdown(text, options, out, errorText);
    // Values of these types cannot be set from text, so whatever was typed is refused.
    case CFAttribute::NODE_MULTI_SELECT:
    case CFAttribute::CLIENT_MULTI_SELECT:
    case CFAttribute::CLIENT_LOCATION_MULTI_SELECT:
    case CFAttribute::NODE_DROPDOWN:
    case CFAttribute::CLIENT_DROPDOWN:
    case CFAttribute::CLIENT_LOCATION_DROPDOWN:
    case CFAttribute::ATTACHMENT:
        return refuse(errorText, QStringLiteral("Field is read-only"));
    case CFAttribute::DATE:
        return parseEpochDate(text, false, out, errorText);
    case CFAttribute::DATE_TIME:
        return parseEpochDate(text, true, out, errorText);
    case CFAttribute::TIME:
        return parseTime(text, out, errorText);
    case CFAttribute::WYSIWYG:
        return parseRichText(text, out, errorText);
    case CFAttribute::UNKNOWN:
        break;
    }
    return false;
}

} // namespace

// Parsing works on a local result, and the field's value is assigned only after the type's tests
// and any filters have passed. A refused text therefore leaves the previous value in place.
bool CFAttribute::setValue(QString text, QString &errorText)
{
    // Clearing the text first keeps a message from an earlier call from showing up beside this
    // result.
    errorText = QString();
    ParsedValue parsed;
    if (!parseForType(type(), text, valueOptions, parsed, errorText))
        return false;
    if (parsed.filtered && !checkValueForMatchAdvancedFilters(parsed.filterInput, errorText,
                                                              parsed.isIPv4, parsed.isIPv6)) {
        return false;
    }
    value = parsed.json;
    return true;
}

} // namespace CFAdaptor
