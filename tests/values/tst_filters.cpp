// The advanced input filters a field's definition carries, applied to
// values as the write commands parse them.
#include "customfieldsadaptor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using CFAdaptor::CFAttribute;

namespace {

// The value each attribute starts with. expectSetValue() tells a stored value from a refused one
// by comparing with it, so no row may use this text as an accepted input.
const QJsonValue kPrevious(QStringLiteral("previous value"));

// Text that does not parse gives an empty object and no error, so a typo in a row's JSON would
// quietly test a field without settings.
QJsonObject settingsFrom(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Sets just the type, the settings and the earlier value; the other members keep their defaults.
CFAttribute attributeOf(const QString &type, const QJsonObject &settings)
{
    CFAttribute attribute;
    attribute.attributeType = type;
    attribute.advancedSettings = settings;
    attribute.value = kPrevious;
    return attribute;
}

// The common start of the date refusals. The tail names the filter and its dates; the message for
// a range with a single element does not use this start.
QString dateMessage(const QString &tail)
{
    return QStringLiteral(
               "Value should be unsigned integer (seconds since start of UNIX epoch) or ISO "
               "equivalent ") +
           tail;
}

QString isoDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// Sets a value through the public entry and checks the whole outcome: the
// message (empty when accepted), the value kept on a refusal, and the
// settings exactly as the agent sent them.
void expectSetValue(const QString &type, const QJsonObject &settings, const QString &input,
                    const QString &message)
{
    // A new attribute for each call, so no input sees the value an earlier one stored.
    CFAttribute attribute = attributeOf(type, settings);
    // An accepted value is expected to end with an empty message, so this text proves that
    // setValue() clears what an earlier call left behind.
    QString errorText = QStringLiteral("stale message");
    const bool accepted = attribute.setValue(input, errorText);
    // A failing QCOMPARE returns from this helper only, not from the test slot. A caller that goes
    // on afterwards has to ask QTest::currentTestFailed().
    QCOMPARE(errorText, message);
    QCOMPARE(accepted, message.isEmpty());
    if (!accepted) {
        QCOMPARE(attribute.value, kPrevious);
    } else {
        // Shows that something was stored, not that it was the right value; the parsed result is
        // not checked here.
        QVERIFY(attribute.value != kPrevious);
    }
    QCOMPARE(attribute.advancedSettings, settings);
}

} // namespace

// Most slots feed a table row to expectSetValue(), which goes through setValue(). ipFamilyFlags()
// and passLeavesErrorTextAlone() call checkValueForMatchAdvancedFilters() directly, because they
// need flags or values chosen apart from any input text. In the tables an empty message column
// stands for an accepted value.
class tst_Filters : public QObject {
    Q_OBJECT

private slots:
    void throughSetValue_data();
    void throughSetValue();
    void todayFilters_data();
    void todayFilters();
    void ipFamilyFlags_data();
    void ipFamilyFlags();
    void passLeavesErrorTextAlone();
    void selectedDatesWithoutLocalMidnight_data();
    void selectedDatesWithoutLocalMidnight();
};

void tst_Filters::throughSetValue_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString integer = QStringLiteral("Value should be Integer between %1 and %2");
    // With no max given, the refusal names the largest 32-bit integer as the upper bound.
    const QJsonObject minTen = settingsFrom(R"({"numericRange":{"min":10}})");
    // maxCharacters has no bearing on a number: ten digits pass a limit of 1.
    QTest::newRow("numeric no range")
        << "NUMERIC" << settingsFrom(R"({"maxCharacters":1})") << "2147483647"
        << "";
    QTest::newRow("numeric below min")
        << "NUMERIC" << minTen << "9" << integer.arg(10).arg(2147483647);
    QTest::newRow("numeric on min") << "NUMERIC" << minTen << "10"
                                    << "";
    // Halves round away from zero, 2.5 to 3 and 7.5 to 8. So 2 is refused and 8 is accepted,
    // although 8 is above the 7.5 in the settings.
    const QJsonObject halves = settingsFrom(R"({"numericRange":{"min":2.5,"max":7.5}})");
    QTest::newRow("numeric half bound rounds up")
        << "NUMERIC" << halves << "2" << integer.arg(3).arg(8);
    QTest::newRow("numeric on rounded max") << "NUMERIC" << halves << "8"
                                            << "";
    // The same rounding below zero: -2.5 becomes -3, so -2 is already too large. The LL suffix is
    // there because 2147483648 does not fit an int before the minus sign is applied.
    QTest::newRow("numeric negative half bound")
        << "NUMERIC" << settingsFrom(R"({"numericRange":{"max":-2.5}})") << "-2"
        << integer.arg(-2147483648LL).arg(-3);
    // A null bound counts as absent: the message shows the lowest 32-bit integer, not 0.
    QTest::newRow("numeric null min")
        << "NUMERIC" << settingsFrom(R"({"numericRange":{"min":null,"max":5}})") << "6"
        << integer.arg(-2147483648LL).arg(5);
    // A bound that is present but does not fit an integer becomes 0, unlike a null one. Hence -1
    // is refused, and the message starts at 0.
    QTest::newRow("numeric huge min reads 0")
        << "NUMERIC" << settingsFrom(R"({"numericRange":{"min":1e300}})") << "-1"
        << integer.arg(0).arg(2147483647);
    // A string is not converted: "7" gives the bound 0, not 7.
    QTest::newRow("numeric string min reads 0")
        << "NUMERIC" << settingsFrom(R"({"numericRange":{"min":"7"}})") << "-1"
        << integer.arg(0).arg(2147483647);
    // Without a usable range object there are no bounds to apply, so even the extreme integers
    // pass. This row uses a null range, the next one a string.
    QTest::newRow("numeric null range")
        << "NUMERIC" << settingsFrom(R"({"numericRange":null})") << "-2147483648"
        << "";
    QTest::newRow("numeric range not object")
        << "NUMERIC" << settingsFrom(R"({"numericRange":"1-5"})") << "2147483647"
        << "";

    // Decimal bounds are printed with six decimals, so 0.5 shows as 0.500000. They are passed as
    // strings here to pin that format.
    const QString decimal = QStringLiteral("Value should be Float between %1 and %2");
    const QJsonObject half = settingsFrom(R"({"numericRange":{"min":0.5,"max":1}})");
    QTest::newRow("decimal on min") << "DECIMAL" << half << "0.5"
                                    << "";
    QTest::newRow("decimal on max") << "DECIMAL" << half << "1"
                                    << "";
    QTest::newRow("decimal below min")
        << "DECIMAL" << half << "0.4" << decimal.arg("0.500000", "1.000000");
    // One unit in the sixth decimal above the maximum is enough for a refusal.
    QTest::newRow("decimal above max")
        << "DECIMAL" << half << "1.000001" << decimal.arg("0.500000", "1.000000");
    // The missing bound shows its default, -9999999.999999; the next row shows the positive one.
    QTest::newRow("decimal default min")
        << "DECIMAL" << settingsFrom(R"({"numericRange":{"max":2}})") << "3"
        << decimal.arg("-9999999.999999", "2.000000");
    QTest::newRow("decimal string min reads 0")
        << "DECIMAL" << settingsFrom(R"({"numericRange":{"min":"x"}})") << "-0.1"
        << decimal.arg("0.000000", "9999999.999999");

    const QString length = QStringLiteral("Value length should be less than %1 characters");
    // maxCharacters works only together with complexityRules: without that key, 300 characters
    // pass a limit of 5.
    QTest::newRow("encrypted limit without rules")
        << "TEXT_ENCRYPTED" << settingsFrom(R"({"maxCharacters":5})") << QString(300, 'z') << "";
    // An empty rules object is enough to switch the length limit on, with 200 as the default. The
    // limit itself is allowed, 200 passing and 201 not, although the message says "less than".
    const QJsonObject emptyRules = settingsFrom(R"({"complexityRules":{}})");
    QTest::newRow("encrypted default limit")
        << "TEXT_ENCRYPTED" << emptyRules << QString(200, 'z') << "";
    QTest::newRow("encrypted above default limit")
        << "TEXT_ENCRYPTED" << emptyRules << QString(201, 'z') << length.arg(200);
    // A null complexityRules still switches the limit on, whereas a null numericRange switches its
    // filter off.
    QTest::newRow("encrypted null rules")
        << "TEXT_ENCRYPTED" << settingsFrom(R"({"complexityRules":null})") << QString(201, 'z')
        << length.arg(200);
    const QJsonObject eight = settingsFrom(R"({"complexityRules":{},"maxCharacters":8})");
    QTest::newRow("encrypted on limit") << "TEXT_ENCRYPTED" << eight << "12345678"
                                        << "";
    QTest::newRow("encrypted above limit")
        << "TEXT_ENCRYPTED" << eight << "123456789" << length.arg(8);
    // The limit counts UTF-16 code units. Each repeated character takes a surrogate pair, so five
    // of them make 10 units and exceed 8.
    QTest::newRow("encrypted limit in code units")
        << "TEXT_ENCRYPTED" << eight << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(5)
        << length.arg(8);
    // A fractional limit is not rounded to 8 but becomes 0. One character is then too long, while
    // the empty text of the next row still fits.
    const QJsonObject fraction = settingsFrom(R"({"complexityRules":{},"maxCharacters":8.5})");
    QTest::newRow("encrypted fractional limit")
        << "TEXT_ENCRYPTED" << fraction << "a" << length.arg(0);
    QTest::newRow("encrypted fractional limit, empty") << "TEXT_ENCRYPTED" << fraction << ""
                                                       << "";
    // A limit given as a string also becomes 0, not 10.
    QTest::newRow("encrypted string limit")
        << "TEXT_ENCRYPTED" << settingsFrom(R"({"complexityRules":{},"maxCharacters":"10"})") << "a"
        << length.arg(0);

    // The four rules together. The refusal rows below expect one message each, so a text that
    // breaks two rules also fixes which of them is reported first.
    const QJsonObject allRules = settingsFrom(
        R"({"complexityRules":{"greaterOrEqualThanSixCharacters":true,"mustContainOneInteger":true,
            "mustContainOneLowercaseLetter":true,"mustContainOneUppercaseLetter":true}})");
    QTest::newRow("rules five characters") << "TEXT_ENCRYPTED" << allRules << "aB1cD"
                                           << "Value should contains 6 or more symbols";
    // "abcdef" lacks an upper-case letter as well as a digit; the digit is what gets reported.
    QTest::newRow("rules no digit") << "TEXT_ENCRYPTED" << allRules << "abcdef"
                                    << "Value should contains one or more digits";
    QTest::newRow("rules no lower") << "TEXT_ENCRYPTED" << allRules << "ABCDE1"
                                    << "Value should contains one or more lower case symbols";
    QTest::newRow("rules no upper") << "TEXT_ENCRYPTED" << allRules << "abcde1"
                                    << "Value should contains one or more upper case symbols";
    QTest::newRow("rules all met") << "TEXT_ENCRYPTED" << allRules << "abcDE1"
                                   << "";
    // A digit outside ASCII satisfies the digit rule. It is one code unit, so the text has exactly
    // the six that are required.
    QTest::newRow("rules arabic-indic digit")
        << "TEXT_ENCRYPTED" << allRules << QString::fromUtf8("abcDE\xD9\xA1") << "";
    // One upper-case and one lower-case Cyrillic letter plus four digits make six characters. The
    // literal is split before "1234" because a hex escape would otherwise take those digits in as
    // well.
    QTest::newRow("rules non-latin letters") << "TEXT_ENCRYPTED" << allRules
                                             << QString::fromUtf8("\xD0\x96\xD0\xB6"
                                                                  "1234")
                                             << "";
    // Only a JSON true switches a rule on. The string "true" does not, so "abc" passes without a
    // digit.
    QTest::newRow("rules flag as string")
        << "TEXT_ENCRYPTED"
        << settingsFrom(R"({"complexityRules":{"mustContainOneInteger":"true"}})") << "abc"
        << "";
    const QJsonObject sixOnly =
        settingsFrom(R"({"complexityRules":{"greaterOrEqualThanSixCharacters":true}})");
    QTest::newRow("six rule on five") << "TEXT_ENCRYPTED" << sixOnly << "abcde"
                                      << "Value should contains 6 or more symbols";
    QTest::newRow("six rule on six") << "TEXT_ENCRYPTED" << sixOnly << "abcdef"
                                     << "";

    const QJsonObject v6 = settingsFrom(R"({"ipAddressType":"IPV6"})");
    const QJsonObject v4 = settingsFrom(R"({"ipAddressType":"IPV4"})");
    QTest::newRow("ipv6 only, ipv4 given") << "IP_ADDRESS" << v6 << "1.2.3.4"
                                           << "Value should be in IPv6 format";
    QTest::newRow("ipv6 only, ipv6 given") << "IP_ADDRESS" << v6 << "fe80::1"
                                           << "";
    QTest::newRow("ipv4 only, ipv6 given") << "IP_ADDRESS" << v4 << "fe80::1"
                                           << "Value should be in IPv4 format";
    QTest::newRow("ipv4 only, ipv4 given") << "IP_ADDRESS" << v4 << "1.2.3.4"
                                           << "";
    // The family is compared with case: "ipv4" names no known family, so an IPv6 address passes.
    QTest::newRow("family in lower case")
        << "IP_ADDRESS" << settingsFrom(R"({"ipAddressType":"ipv4"})") << "fe80::1"
        << "";
    QTest::newRow("family all") << "IP_ADDRESS" << settingsFrom(R"({"ipAddressType":"ALL"})")
                                << "1.2.3.4"
                                << "";
    QTest::newRow("family null") << "IP_ADDRESS" << settingsFrom(R"({"ipAddressType":null})")
                                 << "fe80::1"
                                 << "";

    // A time after a listed date is dropped, both for matching and in the list the message prints.
    const QJsonObject exclude = settingsFrom(
        R"({"dateFilters":{"type":"EXCLUDE","selected":["2024-02-29 10:00","2024-03-01"]}})");
    const QString excludeList = dateMessage("outside the exclude list: 2024-02-29, 2024-03-01");
    QTest::newRow("exclude listed date") << "DATE" << exclude << "2024-02-29" << excludeList;
    // 1709208000 is 2024-02-29 12:00 UTC, so a value given in seconds is matched by its day.
    QTest::newRow("exclude listed by seconds") << "DATE" << exclude << "1709208000" << excludeList;
    QTest::newRow("exclude other date") << "DATE" << exclude << "2024-03-02"
                                        << "";
    // The last second of a listed day still belongs to that day.
    QTest::newRow("exclude date-time")
        << "DATE_TIME" << exclude << "2024-03-01T23:59:59" << excludeList;
    // Four odd entries stand before the one usable date: a leading blank, an empty text, a lone
    // blank and a number. The rows below show what becomes of them.
    const QJsonObject excludeOdd = settingsFrom(
        R"({"dateFilters":{"type":"EXCLUDE","selected":[" 2024-02-29",""," ",7,"2024-03-01"]}})");
    // The date is in the list, but the blank in front keeps it from matching, so it is accepted.
    QTest::newRow("exclude leading blank never matches") << "DATE" << excludeOdd << "2024-02-29"
                                                         << "";
    // Of the four odd entries just one leaves a trace in the message, as an empty item before the
    // comma.
    QTest::newRow("exclude list shows unparsed entry")
        << "DATE" << excludeOdd << "2024-03-01"
        << dateMessage("outside the exclude list: , 2024-03-01");
    // Excluding nothing accepts every date, while including nothing, further down, refuses.
    QTest::newRow("exclude empty list")
        << "DATE" << settingsFrom(R"({"dateFilters":{"type":"EXCLUDE","selected":[]}})")
        << "2024-02-29"
        << "";

    const QJsonObject include =
        settingsFrom(R"({"dateFilters":{"type":"INCLUDE","selected":["2024-02-29"]}})");
    QTest::newRow("include listed") << "DATE" << include << "2024-02-29"
                                    << "";
    QTest::newRow("include not listed")
        << "DATE" << include << "2024-03-01" << dateMessage("inside the include list: 2024-02-29");
    // A missing selected list acts as an empty one, so no date can be inside it.
    QTest::newRow("include nothing")
        << "DATE" << settingsFrom(R"({"dateFilters":{"type":"INCLUDE"}})") << "2024-02-29"
        << dateMessage("inside the include list: ");
    // INCLUDE applies to DATE only. 2024-03-01 is not listed and yet passes as a DATE_TIME, while
    // EXCLUDE above does judge that type.
    QTest::newRow("include ignored for date-time")
        << "DATE_TIME" << include << "2024-03-01T00:00:00"
        << "";

    // Only the first and last entries form the range, in either order, and text after the date is
    // dropped. This one runs from 2024-03-01 to 2024-03-10.
    const QJsonObject reversed = settingsFrom(
        R"({"dateFilters":{"type":"RANGE","selected":["2024-03-10 x","2024-01-01","2024-03-01"]}})");
    const QString between = dateMessage("between 2024-03-01 and 2024-03-10");
    QTest::newRow("range lower bound") << "DATE" << reversed << "2024-03-01"
                                       << "";
    QTest::newRow("range upper bound") << "DATE" << reversed << "2024-03-10"
                                       << "";
    // 2024-01-01 is listed, but as the middle entry it neither widens the range nor counts as a
    // match.
    QTest::newRow("range middle element ignored") << "DATE" << reversed << "2024-01-01" << between;
    QTest::newRow("range after") << "DATE" << reversed << "2024-03-11" << between;
    // The upper bound covers its whole day, up to the last second.
    QTest::newRow("range date-time on bound") << "DATE_TIME" << reversed << "2024-03-10T23:59:59"
                                              << "";
    // The largest number of seconds whose milliseconds still fit a signed 64-bit integer: times
    // 1000 it is 9223372036854775000. It must be refused as too late and not wrap round to an
    // early date.
    QTest::newRow("range largest seconds") << "DATE" << reversed << "9223372036854775" << between;
    // A range needs two entries. With one, even the listed date is refused, with a message that
    // blames the filter and not the value.
    QTest::newRow("range single element")
        << "DATE" << settingsFrom(R"({"dateFilters":{"type":"RANGE","selected":["2024-03-01"]}})")
        << "2024-03-01"
        << "Wrong date filter. Check it in UI please";
    // An end that does not parse acts as the lower one wherever it stands: both orders print a
    // blank first bound and keep 2024-03-10 as the upper.
    const QJsonObject lowerUnparsed =
        settingsFrom(R"({"dateFilters":{"type":"RANGE","selected":["junk","2024-03-10"]}})");
    const QJsonObject upperUnparsed =
        settingsFrom(R"({"dateFilters":{"type":"RANGE","selected":["2024-03-10","junk"]}})");
    const QString onlyUpper = dateMessage("between  and 2024-03-10");
    // The input 0 is 1970-01-01, far before the upper bound, so it shows that there is no lower
    // limit left.
    QTest::newRow("range unparsed first, early date") << "DATE" << lowerUnparsed << "0"
                                                      << "";
    QTest::newRow("range unparsed first, late date")
        << "DATE" << lowerUnparsed << "2024-03-11" << onlyUpper;
    QTest::newRow("range unparsed last, early date") << "DATE" << upperUnparsed << "0"
                                                     << "";
    QTest::newRow("range unparsed last, late date")
        << "DATE" << upperUnparsed << "2024-03-11" << onlyUpper;
    // With both ends unparsed no date passes, and the message has two blanks.
    QTest::newRow("range nothing parses")
        << "DATE" << settingsFrom(R"({"dateFilters":{"type":"RANGE","selected":["a","b"]}})") << "0"
        << dateMessage("between  and ");

    // Settings that hold no object under dateFilters mean no filter at all, be it null here or a
    // string in the next row.
    QTest::newRow("date filters null")
        << "DATE" << settingsFrom(R"({"dateFilters":null})") << "2024-02-29"
        << "";
    QTest::newRow("date filters not object")
        << "DATE" << settingsFrom(R"({"dateFilters":"EXCLUDE"})") << "2024-02-29"
        << "";
    // The kind is compared with case as well, so "exclude" filters nothing and the listed date
    // passes.
    QTest::newRow("date filter kind in lower case")
        << "DATE" << settingsFrom(R"({"dateFilters":{"type":"exclude","selected":["2024-02-29"]}})")
        << "2024-02-29"
        << "";

    // These settings would refuse "abc" for TEXT_ENCRYPTED, since a limit of 0 comes with rules. A
    // plain TEXT field ignores them.
    QTest::newRow("unfiltered type ignores settings")
        << "TEXT" << settingsFrom(R"({"complexityRules":{},"maxCharacters":0})") << "abc"
        << "";
}

void tst_Filters::throughSetValue()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, input);
    QFETCH(QString, message);

    expectSetValue(type, settings, input, message);
}

// The offset counts days from today. Today itself is refused by both kinds, so neither "past" nor
// "future" includes it.
void tst_Filters::todayFilters_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<bool>("accepted");

    for (const char *type : {"DATE", "DATE_TIME"}) {
        QTest::addRow("%s past, yesterday", type) << type << "PAST_DATES_ONLY" << -1 << true;
        QTest::addRow("%s past, today", type) << type << "PAST_DATES_ONLY" << 0 << false;
        QTest::addRow("%s past, tomorrow", type) << type << "PAST_DATES_ONLY" << 1 << false;
        QTest::addRow("%s future, yesterday", type) << type << "FUTURE_DATES_ONLY" << -1 << false;
        QTest::addRow("%s future, today", type) << type << "FUTURE_DATES_ONLY" << 0 << false;
        QTest::addRow("%s future, tomorrow", type) << type << "FUTURE_DATES_ONLY" << 1 << true;
    }
}

// Both the value's date and today are UTC dates; the texts are chosen at the
// edges of the UTC day so that a local-date reading would misplace them.
void tst_Filters::todayFilters()
{
    QFETCH(QString, type);
    QFETCH(QString, kind);
    QFETCH(int, dayOffset);
    QFETCH(bool, accepted);

    // Read once, so that the inputs and the expected message are built from the same day.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QDate day = today.addDays(dayOffset);
    const QJsonObject settings{
        {QStringLiteral("dateFilters"), QJsonObject{{QStringLiteral("type"), kind}}}};
    // A DATE is tried as an ISO date and as the seconds of the day's last moment; a DATE_TIME is
    // tried at the first and the last second.
    const QStringList inputs =
        type == QLatin1String("DATE")
            ? QStringList{isoDate(day),
                          QString::number(
                              QDateTime(day, QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch())}
            : QStringList{isoDate(day) + QStringLiteral("T00:00:00"),
                          isoDate(day) + QStringLiteral("T23:59:59")};
    // The message names today, not the day under test: with offset 1 and PAST_DATES_ONLY it still
    // reads "less than" today's date.
    const QString message = kind == QLatin1String("PAST_DATES_ONLY")
                                ? dateMessage(QStringLiteral("less than %1").arg(isoDate(today)))
                                : dateMessage(QStringLiteral("bigger than %1").arg(isoDate(today)));
    for (const QString &input : inputs) {
        expectSetValue(type, settings, input, accepted ? QString() : message);
        // A failed check inside expectSetValue() ends only that helper. Stopping here keeps the
        // next input from running and names the one that failed, which the row's name does not
        // tell.
        if (QTest::currentTestFailed()) {
            QFAIL(qPrintable(input));
        }
    }
}

// Covers flag pairs that no single address text could be relied on to produce, such as both set or
// both clear.
void tst_Filters::ipFamilyFlags_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("isIPv4");
    QTest::addColumn<bool>("isIPv6");
    QTest::addColumn<QString>("message");

    QTest::newRow("ipv4 wanted, flag set") << "IPV4" << true << false << "";
    // The flag of the wanted family is enough; the other one being set does no harm.
    QTest::newRow("ipv4 wanted, both flags") << "IPV4" << true << true << "";
    QTest::newRow("ipv4 wanted, flag clear")
        << "IPV4" << false << true << "Value should be in IPv4 format";
    QTest::newRow("ipv6 wanted, flag set") << "IPV6" << false << true << "";
    QTest::newRow("ipv6 wanted, flag clear")
        << "IPV6" << true << false << "Value should be in IPv6 format";
    // Without a wanted family the flags are not consulted, so a value with neither flag passes.
    QTest::newRow("all, no flags") << "ALL" << false << false << "";
    QTest::newRow("empty, no flags") << "" << false << false << "";
}

// The flags decide, not the text: it is not read at all.
void tst_Filters::ipFamilyFlags()
{
    QFETCH(QString, family);
    QFETCH(bool, isIPv4);
    QFETCH(bool, isIPv6);
    QFETCH(QString, message);

    const QJsonObject settings{{QStringLiteral("ipAddressType"), family}};
    CFAttribute attribute = attributeOf(QStringLiteral("IP_ADDRESS"), settings);
    QString errorText;
    QCOMPARE(attribute.checkValueForMatchAdvancedFilters(QVariant(QStringLiteral("not an address")),
                                                         errorText, isIPv4, isIPv6),
             message.isEmpty());
    // The text started out empty, so on a pass this also shows that nothing was written to it.
    QCOMPARE(errorText, message);
    QCOMPARE(attribute.advancedSettings, settings);
}

// The filter check writes a message only when it refuses. Clearing an old message is left to
// setValue(), as expectSetValue() shows with its stale text.
void tst_Filters::passLeavesErrorTextAlone()
{
    const QJsonObject range = settingsFrom(R"({"numericRange":{"min":1,"max":5}})");
    CFAttribute numeric = attributeOf(QStringLiteral("NUMERIC"), range);
    QString errorText = QStringLiteral("kept");
    // 5 lies on the upper bound, which is allowed.
    QVERIFY(numeric.checkValueForMatchAdvancedFilters(QVariant::fromValue<qint64>(5), errorText,
                                                      false, false));
    QCOMPARE(errorText, QStringLiteral("kept"));

    // A value the parser would never hand over is still judged by the bounds.
    QVERIFY(!numeric.checkValueForMatchAdvancedFilters(QVariant::fromValue<qint64>(1LL << 40),
                                                       errorText, false, false));
    // 1LL << 40 is 1099511627776, beyond 32 bits. Cut down to an int it would become 0, so the
    // value has to be compared at full width.
    QCOMPARE(errorText, QStringLiteral("Value should be Integer between 1 and 5"));

    // Without a numericRange not even the 32-bit defaults apply, so the same huge value passes.
    CFAttribute empty = attributeOf(QStringLiteral("NUMERIC"), QJsonObject());
    errorText = QStringLiteral("kept");
    QVERIFY(empty.checkValueForMatchAdvancedFilters(QVariant::fromValue<qint64>(1LL << 40),
                                                    errorText, false, false));
    QCOMPARE(errorText, QStringLiteral("kept"));
    // Reading a missing key through the non-const operator[] of QJsonObject would insert it; this
    // shows that the check left the settings empty.
    QVERIFY(empty.advancedSettings.isEmpty());
}

// The rows use one and the same date. The exclude row has to refuse it and the other two have to
// accept it, so a listed date lost in parsing would fail each of them.
void tst_Filters::selectedDatesWithoutLocalMidnight_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("message"); // empty: accepted

    QTest::newRow("exclude")
        << settingsFrom(R"({"dateFilters":{"type":"EXCLUDE","selected":["2025-09-07"]}})")
        << dateMessage(QStringLiteral("outside the exclude list: 2025-09-07"));
    QTest::newRow("include")
        << settingsFrom(R"({"dateFilters":{"type":"INCLUDE","selected":["2025-09-07 00:00"]}})")
        << QString();
    QTest::newRow("range")
        << settingsFrom(
               R"({"dateFilters":{"type":"RANGE","selected":["2025-09-07","2025-09-07"]}})")
        << QString();
}

// Midnight of 2025-09-07 does not exist in Santiago (clocks jump from 24:00 to
// 01:00); the listed dates are calendar dates and must still match.
void tst_Filters::selectedDatesWithoutLocalMidnight()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, message);

    // The gap exists only in this time zone, so the proof is limited to runs that set it. Under
    // another TZ the check below still runs, just without the gap.
    if (qgetenv("TZ") == "America/Santiago") {
        // Proves the run exercises a real local gap at midnight.
        QVERIFY(!QDateTime::fromString(QStringLiteral("2025-09-07"), QStringLiteral("yyyy-MM-dd"))
                     .isValid());
    }
    expectSetValue(QStringLiteral("DATE"), settings, QStringLiteral("2025-09-07"), message);
}

QTEST_APPLESS_MAIN(tst_Filters)
#include "tst_filters.moc"
