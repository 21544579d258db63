// Parsing a typed text into the stored value of each attribute type.
#include "customfieldsadaptor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using CFAdaptor::CFAttribute;

namespace {

// No accepted row stores this text, so finding it after a refused call shows that the held value
// was left alone.
const QJsonValue kPrevious(QStringLiteral("previous value"));

// An attribute as the agent's internal read hands it over: upper-case type,
// options a, b and c, and a value already held.
CFAttribute attributeOf(const QString &type)
{
    CFAttribute attribute;
    attribute.attributeType = type;
    // The keys go in as b, a, c while kOptionsMessage lists a, b, c. A match therefore shows that
    // the message follows key order and not the order of insertion. Adding or renaming a key here
    // changes the expected message as well.
    attribute.valueOptions.insert(QStringLiteral("b"), QStringLiteral("Beta"));
    attribute.valueOptions.insert(QStringLiteral("a"), QStringLiteral("Alpha"));
    attribute.valueOptions.insert(QStringLiteral("c"), QStringLiteral("Gamma"));
    attribute.value = kPrevious;
    return attribute;
}

// Compact JSON of one value, so a mismatch shows both values and an integer
// is told apart from a string holding the same digits.
QString jsonText(const QJsonValue &value)
{
    // The array wrapper lets booleans, numbers, strings and objects all pass through the same
    // call: msecs(5) becomes [5] and text("5") becomes ["5"].
    return CFAdaptor::compactJson(QJsonArray{value});
}

// Nothing is scaled here; the argument is already the number expected in storage. The NUMERIC rows
// use it too, with plain integers that are no times.
QJsonValue msecs(qint64 value)
{
    return QJsonValue(value);
}

// A null QString turns into an empty JSON string and not into JSON null, so text(QString()) in a
// row means that an empty text is stored.
QJsonValue text(const QString &value)
{
    return QJsonValue(value);
}

// 100 characters outside the BMP: 200 UTF-16 code units.
const QString kHundredEmoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100);

// The refused rows compare messages in full, so a change of wording on either side has to be made
// on both. Both bounds named here are themselves accepted values.
const QString kIntegerMessage =
    QStringLiteral("Value should be Integer between -2147483648 and 2147483647");
const QString kFloatMessage =
    QStringLiteral("Value should be Float between -9999999.999999 and 9999999.999999");
const QString kDateMessage = QStringLiteral("Value should be unsigned integer (seconds since start "
                                            "of UNIX epoch) or in ISO Date (yyyy-MM-dd) format");
const QString kDateTimeMessage =
    QStringLiteral("Value should be unsigned integer (seconds since start of UNIX epoch) or in "
                   "ISO DateTime (yyyy-MM-ddTHH:mm:ss) format");
const QString kTimeMessage = QStringLiteral("Value should be unsigned integer (seconds since start "
                                            "of the day) or in ISO Time (HH:mm:ss) format");
const QString kEmailMessage =
    QStringLiteral("Value should be in basic RFC 5322 format (Latin letters in lower/upper "
                   "cases, digits, @, _ and .)");
const QString kIpMessage = QStringLiteral("Value should be in IPv4 or IPv6 format");
const QString kPhoneMessage = QStringLiteral("Value should be in E.164 phone number format");
// Tied to the three keys set in attributeOf(). It lists the keys, not the names Alpha, Beta and
// Gamma.
const QString kOptionsMessage = QStringLiteral("Acceptable values: a, b, c");

} // namespace

// Each table-driven test builds a fresh attribute with attributeOf(), calls setValue() once and
// checks three results together: the returned flag, the error text and the held value. Success
// must clear the error and replace the value; a refusal must keep the value. The last three slots
// stand alone because they change the options, need very long input or depend on the time zone.
class tst_Values : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the table of a test by the suffix _data, so both slots of a pair have to be
    // renamed together or QFETCH finds no columns.
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void unknownTypeRefusesSilently_data();
    void unknownTypeRefusesSilently();
    void dropdownWithoutOptions();
    void richTextLimit();
    void dateTimeInDaylightSavingGap();
};

void tst_Values::accepted_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("input");
    // Plain literals can be streamed into the two QString columns, as Qt Test stores them as
    // QString. This column needs a real QJsonValue, which is why the rows wrap the expected value
    // in QJsonValue, msecs() or text().
    QTest::addColumn<QJsonValue>("stored");

    // Letter case does not matter, and no and yes count beside the four words named in the refusal
    // message. What gets stored is a JSON boolean, not the typed word.
    QTest::newRow("checkbox 0") << "CHECKBOX"
                                << "0" << QJsonValue(false);
    QTest::newRow("checkbox FALSE") << "CHECKBOX"
                                    << "FALSE" << QJsonValue(false);
    QTest::newRow("checkbox No") << "CHECKBOX"
                                 << "No" << QJsonValue(false);
    QTest::newRow("checkbox 1") << "CHECKBOX"
                                << "1" << QJsonValue(true);
    QTest::newRow("checkbox TRUE") << "CHECKBOX"
                                   << "TRUE" << QJsonValue(true);
    QTest::newRow("checkbox YES") << "CHECKBOX"
                                  << "YES" << QJsonValue(true);

    // The number is stored, not its spelling, so signs and leading zeros vanish: +5 gives 5, -0
    // gives 0 and 007 gives 7.
    QTest::newRow("numeric +5") << "NUMERIC"
                                << "+5" << msecs(5);
    QTest::newRow("numeric -0") << "NUMERIC"
                                << "-0" << msecs(0);
    QTest::newRow("numeric upper bound") << "NUMERIC"
                                         << "2147483647" << msecs(2147483647LL);
    QTest::newRow("numeric lower bound") << "NUMERIC"
                                         << "-2147483648" << msecs(-2147483648LL);
    QTest::newRow("numeric leading zeros") << "NUMERIC"
                                           << "007" << msecs(7);

    // Digits on one side of the point are enough: .5 and 12. both pass, while a lone point is
    // among the refused rows.
    QTest::newRow("decimal whole") << "DECIMAL"
                                   << "5" << QJsonValue(5.0);
    QTest::newRow("decimal point first") << "DECIMAL"
                                         << ".5" << QJsonValue(0.5);
    QTest::newRow("decimal trailing point") << "DECIMAL"
                                            << "12." << QJsonValue(12.0);
    // The longest form without a sign: seven digits before the point and six after it. One more on
    // either side is refused, as 12345678 and 1.1234567 show.
    QTest::newRow("decimal 7+6 digits") << "DECIMAL"
                                        << "1234567.123456" << QJsonValue(1234567.123456);
    QTest::newRow("decimal minus 7 digits") << "DECIMAL"
                                            << "-9999999.5" << QJsonValue(-9999999.5);
    QTest::newRow("decimal plus short") << "DECIMAL"
                                        << "+123456.5" << QJsonValue(123456.5);

    const QString text200(200, QLatin1Char('x'));
    const QString text10000(10000, QLatin1Char('y'));
    // The limit is inclusive: 200 characters pass here and 201 fail in refused_data(), although
    // the message says "less than 200". The 10000 of TEXT_MULTILINE works the same way.
    QTest::newRow("text 200") << "TEXT" << text200 << text(text200);
    QTest::newRow("text empty") << "TEXT"
                                << "" << text(QString());
    QTest::newRow("text 200 code units") << "TEXT" << kHundredEmoji << text(kHundredEmoji);
    QTest::newRow("multiline 10000") << "TEXT_MULTILINE" << text10000 << text(text10000);
    // 300 characters would be too many for TEXT, so this row shows that the limit of 200 does not
    // apply to the encrypted type.
    QTest::newRow("encrypted any")
        << "TEXT_ENCRYPTED" << QString(300, 'z') << text(QString(300, 'z'));

    QTest::newRow("email lower") << "EMAIL"
                                 << "john.doe@example.com" << text("john.doe@example.com");
    // Capitals are kept as typed, and %, + and _ are allowed after the first character. The
    // refused rows show that % and + may not come first.
    QTest::newRow("email upper") << "EMAIL"
                                 << "JOHN_D%1+x@EXAMPLE.ORG" << text("JOHN_D%1+x@EXAMPLE.ORG");

    QTest::newRow("url https") << "URL"
                               << "https://example.com/a?b=c" << text("https://example.com/a?b=c");

    QTest::newRow("ipv4") << "IP_ADDRESS"
                          << "192.168.0.255" << text("192.168.0.255");
    // Addresses are checked but not normalised: the leading zeros stay in the stored text, just as
    // the capitals of FE80::1 do below.
    QTest::newRow("ipv4 leading zeros") << "IP_ADDRESS"
                                        << "010.001.000.009" << text("010.001.000.009");
    // Without a double colon exactly eight groups are needed; seven and nine are both in the
    // refused table.
    QTest::newRow("ipv6 eight groups")
        << "IP_ADDRESS"
        << "2001:db8:0:0:0:ff00:42:8329" << text("2001:db8:0:0:0:ff00:42:8329");
    QTest::newRow("ipv6 compressed") << "IP_ADDRESS"
                                     << "FE80::1" << text("FE80::1");
    QTest::newRow("ipv6 compressed, ten groups")
        << "IP_ADDRESS"
        << "1:2:3:4::5:6:7:8:9:a" << text("1:2:3:4::5:6:7:8:9:a");

    // Three characters are the least and fifteen the most. Two and sixteen are tried in
    // refused_data().
    QTest::newRow("phone shortest") << "PHONE"
                                    << "123" << text("123");
    QTest::newRow("phone plus blank") << "PHONE"
                                      << "+49 1701234567" << text("+49 1701234567");
    QTest::newRow("phone 15") << "PHONE"
                              << "123456789012345" << text("123456789012345");

    // Semicolon, blank and comma all separate uids, and the parts are joined again with a comma
    // and a blank. Empty parts drop out, so c,,a becomes "c, a". The typed order and repeated uids
    // are kept: a a stays "a, a".
    QTest::newRow("multi mixed separators") << "MULTI_SELECT"
                                            << "a;b c" << text("a, b, c");
    QTest::newRow("multi double comma") << "MULTI_SELECT"
                                        << "c,,a" << text("c, a");
    QTest::newRow("multi duplicate") << "MULTI_SELECT"
                                     << "a a" << text("a, a");
    // Nothing is left after splitting, which stores an empty string. An empty selection is thus
    // valid here, whereas DROPDOWN refuses empty input.
    QTest::newRow("multi lone semicolon") << "MULTI_SELECT"
                                          << ";" << text(QString());
    QTest::newRow("multi empty") << "MULTI_SELECT"
                                 << "" << text(QString());

    QTest::newRow("dropdown uid") << "DROPDOWN"
                                  << "b" << text("b");

    // Text of digits alone is taken as seconds and stored as milliseconds, so 86400 becomes
    // 86400000.
    QTest::newRow("date one day") << "DATE"
                                  << "86400" << msecs(86400000LL);
    // 90061 is one day plus 1 h 1 min 1 s (86400 + 3661). It is stored whole and not cut back to
    // midnight.
    QTest::newRow("date keeps time of day") << "DATE"
                                            << "90061" << msecs(90061000LL);
    // These digits could pass for 15 August 1970 written without dashes. They must still be read
    // as a count of seconds.
    QTest::newRow("date eight digits are seconds") << "DATE"
                                                   << "19700815" << msecs(19700815000LL);
    // Multiplied by 1000 this gives 9223372036854775000, which still fits below the qint64 maximum
    // of 9223372036854775807. One second more would overflow and is refused.
    QTest::newRow("date largest seconds") << "DATE"
                                          << "9223372036854775" << msecs(9223372036854775000LL);
    QTest::newRow("date iso leap day") << "DATE"
                                       << "2024-02-29" << msecs(1709164800000LL);
    // An ISO date may lie before 1970 and then gives a negative number, here minus one day. A
    // typed negative count such as -5 is refused.
    QTest::newRow("date iso before epoch") << "DATE"
                                           << "1969-12-31" << msecs(-86400000LL);

    QTest::newRow("datetime seconds") << "DATE_TIME"
                                      << "0" << msecs(0);
    QTest::newRow("datetime largest seconds") << "DATE_TIME"
                                              << "9223372036854775" << msecs(9223372036854775000LL);
    // The time is read as UTC, whatever the local zone: midnight of that day is 1709164800 s, and
    // adding 86399 s gives 1709251199 s.
    QTest::newRow("datetime iso utc") << "DATE_TIME"
                                      << "2024-02-29T23:59:59" << msecs(1709251199000LL);
    QTest::newRow("datetime iso before epoch") << "DATE_TIME"
                                               << "1960-01-01T00:00:00" << msecs(-315619200000LL);

    QTest::newRow("time zero") << "TIME"
                               << "0" << msecs(0);
    // The count of seconds may reach 86400, a full day. The ISO form ends one second earlier, at
    // 23:59:59 or 86399000 ms, and 24:00:00 is refused.
    QTest::newRow("time whole day") << "TIME"
                                    << "86400" << msecs(86400000LL);
    QTest::newRow("time last second") << "TIME"
                                      << "23:59:59" << msecs(86399000LL);
    QTest::newRow("time midnight") << "TIME"
                                   << "00:00:00" << msecs(0);

    // Rich text is stored as an object: html keeps the input unchanged, and text holds the
    // readable words. Here the tags disappear and one blank remains between the two words.
    QJsonObject hello;
    hello.insert(QStringLiteral("html"), QStringLiteral("<p>Hello <b>world</b></p>"));
    hello.insert(QStringLiteral("text"), QStringLiteral("Hello world"));
    QTest::newRow("wysiwyg tags") << "WYSIWYG"
                                  << "<p>Hello <b>world</b></p>" << QJsonValue(hello);
    QJsonObject spaced;
    // Line breaks, tabs and blanks shrink to a single blank and the ends are trimmed, but only in
    // text; html keeps them all. The break tag alone parts "two" from "three", so a tag counts as
    // white space.
    spaced.insert(QStringLiteral("html"), QStringLiteral("  one\n\n\ttwo<br/>three  "));
    spaced.insert(QStringLiteral("text"), QStringLiteral("one two three"));
    QTest::newRow("wysiwyg white space") << "WYSIWYG"
                                         << "  one\n\n\ttwo<br/>three  " << QJsonValue(spaced);
    QJsonObject paired;
    // Two tags in a row yield one blank, not two, and an element that is never closed does not
    // lead to a refusal.
    paired.insert(QStringLiteral("html"), QStringLiteral("a<i></i>b<u>c"));
    paired.insert(QStringLiteral("text"), QStringLiteral("a b c"));
    QTest::newRow("wysiwyg adjacent tags") << "WYSIWYG"
                                           << "a<i></i>b<u>c" << QJsonValue(paired);
}

void tst_Values::accepted()
{
    QFETCH(QString, type);
    QFETCH(QString, input);
    QFETCH(QJsonValue, stored);

    CFAttribute attribute = attributeOf(type);
    // Starts non-empty so that a setValue() which succeeds without resetting the error text would
    // be noticed.
    QString errorText = QStringLiteral("stale message");
    QVERIFY2(attribute.setValue(input, errorText), qPrintable(errorText));
    // Stricter than a check for empty text: after success the string has to be null.
    QVERIFY(errorText.isNull());
    // Comparing the JSON text makes a failure readable and also works for the rich text objects,
    // which a plain number or string comparison would not cover.
    QCOMPARE(jsonText(attribute.value), jsonText(stored));
}

void tst_Values::refused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("input");
    // The whole message is expected, not a part of it, since refused() compares it for equality.
    QTest::addColumn<QString>("message");

    const QString checkbox = QStringLiteral("Acceptable values: 0, false, 1, true");
    // Input is not trimmed before it is compared, so one blank in front of a valid word is enough
    // for a refusal.
    QTest::newRow("checkbox leading blank") << "CHECKBOX"
                                            << " true" << checkbox;
    QTest::newRow("checkbox 2") << "CHECKBOX"
                                << "2" << checkbox;
    QTest::newRow("checkbox empty") << "CHECKBOX"
                                    << "" << checkbox;
    QTest::newRow("checkbox on") << "CHECKBOX"
                                 << "on" << checkbox;

    // The first value past each bound. The next row does not even fit into 64 bits and must give
    // the same message instead of wrapping round to a valid number.
    QTest::newRow("numeric above") << "NUMERIC"
                                   << "2147483648" << kIntegerMessage;
    QTest::newRow("numeric below") << "NUMERIC"
                                   << "-2147483649" << kIntegerMessage;
    QTest::newRow("numeric beyond 64 bits") << "NUMERIC"
                                            << "99999999999999999999" << kIntegerMessage;
    // The spelling decides, not the value: 1.0 and 1e3 are whole numbers in range, yet only an
    // optional sign and digits are taken.
    QTest::newRow("numeric fraction") << "NUMERIC"
                                      << "1.0" << kIntegerMessage;
    QTest::newRow("numeric exponent") << "NUMERIC"
                                      << "1e3" << kIntegerMessage;
    QTest::newRow("numeric blank") << "NUMERIC"
                                   << " 5" << kIntegerMessage;
    QTest::newRow("numeric empty") << "NUMERIC"
                                   << "" << kIntegerMessage;

    QTest::newRow("decimal lone point") << "DECIMAL"
                                        << "." << kFloatMessage;
    QTest::newRow("decimal empty") << "DECIMAL"
                                   << "" << kFloatMessage;
    // Seven digits before the point pass with a minus sign or without a sign, but not here after a
    // plus. The accepted row with a plus has six.
    QTest::newRow("decimal plus 7 digits") << "DECIMAL"
                                           << "+9999999.5" << kFloatMessage;
    QTest::newRow("decimal 8 digits") << "DECIMAL"
                                      << "12345678" << kFloatMessage;
    QTest::newRow("decimal 7 fraction digits") << "DECIMAL"
                                               << "1.1234567" << kFloatMessage;
    // The value is only 1.5, but eight digits stand before the point. Leading zeros count towards
    // the limit of seven.
    QTest::newRow("decimal leading zeros count") << "DECIMAL"
                                                 << "00000001.5" << kFloatMessage;
    QTest::newRow("decimal exponent") << "DECIMAL"
                                      << "1e5" << kFloatMessage;
    QTest::newRow("decimal two points") << "DECIMAL"
                                        << "1.2.3" << kFloatMessage;
    QTest::newRow("decimal comma") << "DECIMAL"
                                   << "1,5" << kFloatMessage;

    QTest::newRow("text 201") << "TEXT" << QString(201, 'x')
                              << "Value length should be less than 200 characters";
    // 100 emoji take 200 UTF-16 code units and the x makes 201. Counting visible characters would
    // give 101 and wrongly let this pass.
    QTest::newRow("text 201 code units") << "TEXT" << kHundredEmoji + QLatin1Char('x')
                                         << "Value length should be less than 200 characters";
    QTest::newRow("multiline 10001") << "TEXT_MULTILINE" << QString(10001, 'x')
                                     << "Value length should be less than 10000 characters";

    // A dot, percent, plus or minus sign may not open the address. The part after the last dot
    // needs at least two characters and only letters, so .c and .c0m both fail.
    QTest::newRow("email leading dot") << "EMAIL"
                                       << ".a@example.com" << kEmailMessage;
    QTest::newRow("email leading percent") << "EMAIL"
                                           << "%a@example.com" << kEmailMessage;
    QTest::newRow("email leading plus") << "EMAIL"
                                        << "+a@example.com" << kEmailMessage;
    QTest::newRow("email leading minus") << "EMAIL"
                                         << "-a@example.com" << kEmailMessage;
    QTest::newRow("email one-letter end") << "EMAIL"
                                          << "a@example.c" << kEmailMessage;
    QTest::newRow("email digit in end") << "EMAIL"
                                        << "a@example.c0m" << kEmailMessage;
    QTest::newRow("email no at") << "EMAIL"
                                 << "example.com" << kEmailMessage;
    QTest::newRow("email trailing blank") << "EMAIL"
                                          << "a@example.com " << kEmailMessage;

    // URL refusals come with three different messages. This one is for text with a colon that does
    // not begin with a lower-case scheme and two slashes; a host with a port falls under it too,
    // because of its colon.
    const QString scheme = QStringLiteral("URL should start with 'scheme://'");
    QTest::newRow("url capital scheme") << "URL"
                                        << "HTTPS://example.com" << scheme;
    QTest::newRow("url without slashes") << "URL"
                                         << "https:example.com" << scheme;
    QTest::newRow("url host and port") << "URL"
                                       << "example.com:8080" << scheme;
    QTest::newRow("url other scheme") << "URL"
                                      << "ftp://example.com"
                                      << "URL should start with 'https://'";
    QTest::newRow("url plain http") << "URL"
                                    << "http://example.com"
                                    << "URL should start with 'https://'";
    // Without any colon, or with no text at all, the third message applies. Adding a port to this
    // host would change the message to the first one.
    QTest::newRow("url bare host") << "URL"
                                   << "example.com"
                                   << "URL should be valid";
    QTest::newRow("url empty") << "URL"
                               << ""
                               << "URL should be valid";

    QTest::newRow("ipv4 part above 255") << "IP_ADDRESS"
                                         << "192.168.0.256" << kIpMessage;
    QTest::newRow("ipv4 three parts") << "IP_ADDRESS"
                                      << "192.168.0" << kIpMessage;
    QTest::newRow("ipv6 seven groups") << "IP_ADDRESS"
                                       << "1:2:3:4:5:6:7" << kIpMessage;
    QTest::newRow("ipv6 nine groups") << "IP_ADDRESS"
                                      << "1:2:3:4:5:6:7:8:9" << kIpMessage;
    // A double colon is accepted between groups only, so these common short forms are refused at
    // the start and at the end of the text.
    QTest::newRow("ipv6 leading ::") << "IP_ADDRESS"
                                     << "::1" << kIpMessage;
    QTest::newRow("ipv6 trailing ::") << "IP_ADDRESS"
                                      << "fe80::" << kIpMessage;
    QTest::newRow("ipv6 embedded ipv4") << "IP_ADDRESS"
                                        << "::ffff:192.168.0.1" << kIpMessage;
    QTest::newRow("ipv6 five hex digits") << "IP_ADDRESS"
                                          << "12345::1" << kIpMessage;

    QTest::newRow("phone two characters") << "PHONE"
                                          << "12" << kPhoneMessage;
    // The plus sign and the blank count towards the length: 4 characters of prefix and 12 digits
    // make 16, though there are only 14 digits.
    QTest::newRow("phone 16 characters") << "PHONE"
                                         << "+49 123456789012" << kPhoneMessage;
    QTest::newRow("phone zeros after country code") << "PHONE"
                                                    << "10000" << kPhoneMessage;
    // A blank may follow the country code, as in +49 1701234567, but not after four digits.
    QTest::newRow("phone blank after four digits") << "PHONE"
                                                   << "+1234 5" << kPhoneMessage;
    QTest::newRow("phone letters") << "PHONE"
                                   << "+49abc" << kPhoneMessage;

    // Uids are case-sensitive, and one unknown uid refuses the whole input even though b is valid.
    QTest::newRow("multi capital uid") << "MULTI_SELECT"
                                       << "b A" << kOptionsMessage;
    QTest::newRow("multi option name") << "MULTI_SELECT"
                                       << "Alpha" << kOptionsMessage;
    QTest::newRow("dropdown option name") << "DROPDOWN"
                                          << "Beta" << kOptionsMessage;
    // DROPDOWN compares the whole text with the uids and does not split it. The same input would
    // be two valid choices for MULTI_SELECT.
    QTest::newRow("dropdown two uids") << "DROPDOWN"
                                       << "a,b" << kOptionsMessage;
    QTest::newRow("dropdown empty") << "DROPDOWN"
                                    << "" << kOptionsMessage;

    const char *readOnly[] = {
        "NODE_MULTI_SELECT", "CLIENT_MULTI_SELECT", "CLIENT_LOCATION_MULTI_SELECT",
        "NODE_DROPDOWN",     "CLIENT_DROPDOWN",     "CLIENT_LOCATION_DROPDOWN",
        "ATTACHMENT"};
    // Two rows for each type: empty input and a, which is a valid uid in the options. Both get the
    // same message, so for these types the typed text makes no difference.
    for (const char *type : readOnly) {
        QTest::addRow("%s empty", type) << type << ""
                                        << "Field is read-only";
        QTest::addRow("%s uid", type) << type << "a"
                                      << "Field is read-only";
    }

    QTest::newRow("date thirtieth of February") << "DATE"
                                                << "2023-02-30" << kDateMessage;
    QTest::newRow("date negative") << "DATE"
                                   << "-5" << kDateMessage;
    // Times 1000 this is 9223372036854776000, just above the qint64 maximum. It has to be caught
    // before it can overflow into a wrong date.
    QTest::newRow("date above largest seconds") << "DATE"
                                                << "9223372036854776" << kDateMessage;
    // DATE takes no time part and, further down, DATE_TIME takes no bare date. Neither type falls
    // back to the format of the other.
    QTest::newRow("date with time") << "DATE"
                                    << "2024-02-29T00:00:00" << kDateMessage;
    QTest::newRow("date single-digit month") << "DATE"
                                             << "2024-2-29" << kDateMessage;
    QTest::newRow("date empty") << "DATE"
                                << "" << kDateMessage;

    // The ISO form is fixed: a capital T, two-digit fields, seconds included and nothing after
    // them. The rows each break one of these rules or name a day or hour that does not exist.
    QTest::newRow("datetime blank for T") << "DATE_TIME"
                                          << "2024-02-29 12:00:00" << kDateTimeMessage;
    QTest::newRow("datetime lower-case t") << "DATE_TIME"
                                           << "2024-02-29t12:00:00" << kDateTimeMessage;
    QTest::newRow("datetime no seconds") << "DATE_TIME"
                                         << "2024-02-29T12:00" << kDateTimeMessage;
    QTest::newRow("datetime hour 24") << "DATE_TIME"
                                      << "2024-02-29T24:00:00" << kDateTimeMessage;
    QTest::newRow("datetime bad day") << "DATE_TIME"
                                      << "2023-02-29T12:00:00" << kDateTimeMessage;
    QTest::newRow("datetime date only") << "DATE_TIME"
                                        << "2024-02-29" << kDateTimeMessage;
    QTest::newRow("datetime trailing blank") << "DATE_TIME"
                                             << "2024-02-29T12:00:00 " << kDateTimeMessage;
    QTest::newRow("datetime short fields") << "DATE_TIME"
                                           << "2024-2-9T1:2:3" << kDateTimeMessage;
    QTest::newRow("datetime two Ts") << "DATE_TIME"
                                     << "2024-02-29TT12:00:00" << kDateTimeMessage;
    QTest::newRow("datetime negative") << "DATE_TIME"
                                       << "-1" << kDateTimeMessage;
    QTest::newRow("datetime above largest seconds") << "DATE_TIME"
                                                    << "9223372036854776" << kDateTimeMessage;

    // A whole number that can be read but is above 86400 gets this range message. Text that cannot
    // be read as an unsigned 64-bit-safe count or as HH:mm:ss gets kTimeMessage.
    const QString timeRange = QStringLiteral("Value should be between 0 and 86400");
    QTest::newRow("time 86401") << "TIME"
                                << "86401" << timeRange;
    // Not read as 12:00:00 without colons; it is 120000 seconds and so out of range.
    QTest::newRow("time six digits") << "TIME"
                                     << "120000" << timeRange;
    // The largest qint64 is still read as a number and reported as out of range. One more, in the
    // next row, no longer fits and is reported as a wrong format.
    QTest::newRow("time largest qint64") << "TIME"
                                         << "9223372036854775807" << timeRange;
    QTest::newRow("time beyond 64 bits") << "TIME"
                                         << "9223372036854775808" << kTimeMessage;
    QTest::newRow("time 24:00:00") << "TIME"
                                   << "24:00:00" << kTimeMessage;
    QTest::newRow("time no seconds") << "TIME"
                                     << "12:00" << kTimeMessage;
    QTest::newRow("time negative") << "TIME"
                                   << "-1" << kTimeMessage;
}

void tst_Values::refused()
{
    QFETCH(QString, type);
    QFETCH(QString, input);
    QFETCH(QString, message);

    CFAttribute attribute = attributeOf(type);
    // The old text must be replaced by the expected message, neither kept nor extended.
    QString errorText = QStringLiteral("stale message");
    QVERIFY(!attribute.setValue(input, errorText));
    QCOMPARE(errorText, message);
    // A refused input must not touch the value, so a caller can go on using the attribute after an
    // error.
    QCOMPARE(attribute.value, kPrevious);
}

void tst_Values::unknownTypeRefusesSilently_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("empty") << "";
    // Type names are matched with their case: TEXT is known, text is not.
    QTest::newRow("lower case") << "text";
    QTest::newRow("other word") << "COLOUR";
}

void tst_Values::unknownTypeRefusesSilently()
{
    QFETCH(QString, type);
    CFAttribute attribute = attributeOf(type);
    QString errorText = QStringLiteral("stale message");
    // The input a would be valid for TEXT and is also an option uid, so the refusal can only come
    // from the type.
    QVERIFY(!attribute.setValue(QStringLiteral("a"), errorText));
    // A false result with a null message is an outcome of its own, so callers cannot count on
    // having a text to show after every refusal.
    QVERIFY(errorText.isNull());
    QCOMPARE(attribute.value, kPrevious);
}

void tst_Values::dropdownWithoutOptions()
{
    CFAttribute attribute = attributeOf(QStringLiteral("DROPDOWN"));
    // With no options there is no valid uid, so even a is refused. The list in the message is then
    // empty, and the blank after the colon is part of the expected text.
    attribute.valueOptions.clear();
    QString errorText;
    QVERIFY(!attribute.setValue(QStringLiteral("a"), errorText));
    QCOMPARE(errorText, QStringLiteral("Acceptable values: "));
    QCOMPARE(attribute.value, kPrevious);
}

void tst_Values::richTextLimit()
{
    CFAttribute attribute = attributeOf(QStringLiteral("WYSIWYG"));
    QString errorText;
    // One character over the limit. Unlike the TEXT messages, this one also states the actual
    // length.
    QVERIFY(!attribute.setValue(QString(200001, QLatin1Char('h')), errorText));
    QCOMPARE(errorText,
             QStringLiteral("Value length (200001) should be less than 200000 characters"));
    QCOMPARE(attribute.value, kPrevious);

    // 3 + 199993 + 4 characters make exactly 200000, the longest input allowed. The tags count
    // towards the limit, although only 199993 characters end up in text.
    const QString longest =
        QStringLiteral("<p>") + QString(199993, QLatin1Char('w')) + QStringLiteral("</p>");
    // Checks the test's own input, so that a change to the tags or the count cannot quietly move
    // it off the limit.
    QCOMPARE(longest.size(), 200000);
    // Uses the attribute that has just refused a value, which also shows that a refusal does not
    // block a later valid one.
    QVERIFY2(attribute.setValue(longest, errorText), qPrintable(errorText));
    QCOMPARE(attribute.value.toObject().value(QStringLiteral("html")).toString(), longest);
    QCOMPARE(attribute.value.toObject().value(QStringLiteral("text")).toString(),
             QString(199993, QLatin1Char('w')));
}

// 02:30 on the day Berlin's clocks go forward does not exist there; the
// value is read as UTC and must still be accepted.
void tst_Values::dateTimeInDaylightSavingGap()
{
    const QString gapTime = QStringLiteral("2026-03-29T02:30:00");
    // Only in this zone is the time missing; in a zone without that gap the local time is valid
    // and the check would fail. The rest of the test runs in any zone.
    if (qgetenv("TZ") == "Europe/Berlin") {
        // Proves the run exercises a real local gap.
        QVERIFY(!QDateTime::fromString(gapTime, QStringLiteral("yyyy-MM-ddTHH:mm:ss")).isValid());
    }
    CFAttribute attribute = attributeOf(QStringLiteral("DATE_TIME"));
    QString errorText;
    QVERIFY2(attribute.setValue(gapTime, errorText), qPrintable(errorText));
    // 02:30 UTC is 9000 s after midnight: 1774742400 + 9000 = 1774751400 s. Reading the text with
    // Berlin's winter offset would give 3600000 ms less.
    QCOMPARE(jsonText(attribute.value), jsonText(msecs(1774751400000LL)));
}

// Creates no application object, so the tests run without an event loop. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_Values)
#include "tst_values.moc"
