/*
 * Table-driven checks of how one custom field value becomes display text, a raw description and a
 * typed QVariant. Each function ending in _data fills a table, and the test of the same name runs
 * once per row, fetching the columns by name. The tables for the static conversion carry the type
 * as an int, while those that go through a whole attribute carry the type string. Values are
 * mostly written as JSON text and parsed by a small helper, and the tests share nothing but
 * constants.
 */
#include "customfieldsadaptor.h"
#include "support/attributetypes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTime>

using CFAdaptor::CFAttribute;

namespace {

// Row names: the type strings, and UNKNOWN for the type that has none.
const char *typeName(int type)
{
    // The name table has no entry at or past its count, so the bound is checked before indexing.
    return type < int(TestSupport::attributeTypeCount) ? TestSupport::attributeTypeNames[type]
                                                       : "UNKNOWN";
}

// What an undefined (missing) value shows as, per type.
const char *const undefinedTexts[] = {
    "0",         "0",         "0", "",          "",          "",          "",   "",
    "",          "",          "",  "undefined", "undefined", "undefined", "",   "undefined",
    "undefined", "undefined", "0", "0",         "0",         "[]",        "{}", ""};

// Wraps the text in brackets because QJsonDocument takes only an array or object at the top level:
// 42 is parsed as [42] and element 0 is returned. Text that does not parse gives an empty array,
// whose at(0) is Undefined, so a typing error in a row shows up as an undefined value and not as a
// parse error.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// A default-constructed QJsonValue is Null and JSON text has no way to write Undefined, so it is
// built explicitly.
const QJsonValue undefinedValue(QJsonValue::Undefined);

// Sets only the two members these tests depend on; the type goes in as its string, exactly as
// given, with no change of case.
CFAttribute attribute(const QString &type, const QJsonValue &value)
{
    CFAttribute attr;
    attr.attributeType = type;
    attr.value = value;
    return attr;
}

// The type is stored as int because the "type" column is declared as int, and Qt Test requires the
// streamed data to match the column types.
void addText(const char *name, CFAttribute::Type type, const QJsonValue &value, const char *text)
{
    QTest::newRow(name) << int(type) << value << QString::fromUtf8(text);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared and calls the matching _data slot
// first. A new table must therefore keep the exact name of its test plus _data.
class tst_Display : public QObject {
    Q_OBJECT

private slots:
    void nullAndUndefined_data();
    void nullAndUndefined();
    void displayText_data();
    void displayText();
    void valueToStringUsesRecordType();
    void rawDescription_data();
    void rawDescription();
    void typedValue_data();
    void typedValue();
};

// Makes two rows for every type from CHECKBOX up to and including UNKNOWN.
void tst_Display::nullAndUndefined_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    for (int type = CFAttribute::CHECKBOX; type <= CFAttribute::UNKNOWN; ++type) {
        QTest::addRow("%s null", typeName(type)) << type << QJsonValue() << QString();
        // The type is the index into undefinedTexts, so that list must stay in enum order. A type
        // added to the enum needs its text at the same position, or later rows compare with the
        // wrong entry.
        QTest::addRow("%s undefined", typeName(type))
            << type << undefinedValue << QString::fromLatin1(undefinedTexts[type]);
    }
}

void tst_Display::nullAndUndefined()
{
    QFETCH(int, type);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    const QString text =
        CFAttribute::convertJsonValueToString(value, static_cast<CFAttribute::Type>(type));
    QCOMPARE(text, expected);
    // QCOMPARE treats a null and an empty QString as equal, so the null string expected for a JSON
    // null needs its own check. Undefined is not null, and those rows skip it.
    if (value.isNull())
        QVERIFY(text.isNull());
}

void tst_Display::displayText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    // A type without a conversion shows nothing, even when the value is a plain string.
    addText("UNKNOWN string", CFAttribute::UNKNOWN, json("\"abc\""), "");
    addText("out-of-table type", static_cast<CFAttribute::Type>(99), json("\"abc\""), "");

    // Only a JSON boolean counts: the number 1 and the string "1" both show as 0.
    addText("CHECKBOX true", CFAttribute::CHECKBOX, json("true"), "1");
    addText("CHECKBOX false", CFAttribute::CHECKBOX, json("false"), "0");
    addText("CHECKBOX number 1", CFAttribute::CHECKBOX, json("1"), "0");
    addText("CHECKBOX string 1", CFAttribute::CHECKBOX, json("\"1\""), "0");

    // Numbers are rounded to the nearest integer with halves going away from zero, so 2.5 gives 3
    // and -2.5 gives -3.
    addText("NUMERIC 42", CFAttribute::NUMERIC, json("42"), "42");
    addText("NUMERIC 12.6", CFAttribute::NUMERIC, json("12.6"), "13");
    addText("NUMERIC 2.5 away from zero", CFAttribute::NUMERIC, json("2.5"), "3");
    addText("NUMERIC -2.5 away from zero", CFAttribute::NUMERIC, json("-2.5"), "-3");
    addText("NUMERIC -0.4 never -0", CFAttribute::NUMERIC, json("-0.4"), "0");
    addText("NUMERIC 2^53", CFAttribute::NUMERIC, json("9007199254740992"), "9007199254740992");
    // Out of range means 0, not the nearest limit: 1e19 exceeds the int64 maximum of about
    // 9.22e18. The raw description clamps instead.
    addText("NUMERIC beyond int64", CFAttribute::NUMERIC, json("1e19"), "0");
    addText("NUMERIC below int64", CFAttribute::NUMERIC, json("-1e19"), "0");
    addText("NUMERIC 1e300", CFAttribute::NUMERIC, json("1e300"), "0");
    addText("NUMERIC string of digits", CFAttribute::NUMERIC, json("\"42\""), "0");

    // Six decimal places at most, with trailing zeros dropped only after the point: 12.500000
    // becomes 12.5, but 100 must not shrink to 1.
    addText("DECIMAL 12.5", CFAttribute::DECIMAL, json("12.5"), "12.5");
    addText("DECIMAL 3", CFAttribute::DECIMAL, json("3"), "3");
    addText("DECIMAL 0", CFAttribute::DECIMAL, json("0"), "0");
    addText("DECIMAL 100 keeps zeros before point", CFAttribute::DECIMAL, json("100"), "100");
    addText("DECIMAL -0.25", CFAttribute::DECIMAL, json("-0.25"), "-0.25");
    addText("DECIMAL 1.0000004 rounds to 1", CFAttribute::DECIMAL, json("1.0000004"), "1");
    addText("DECIMAL 0.1234567 six places", CFAttribute::DECIMAL, json("0.1234567"), "0.123457");
    // The minus sign goes when the rounded result is zero, and stays when digits remain, as with
    // -1.0000001, which gives -1.
    addText("DECIMAL -0.0000001 never -0", CFAttribute::DECIMAL, json("-0.0000001"), "0");
    addText("DECIMAL negative zero", CFAttribute::DECIMAL, QJsonValue(-0.0), "0");
    addText("DECIMAL -1.0000001", CFAttribute::DECIMAL, json("-1.0000001"), "-1");
    addText("DECIMAL string", CFAttribute::DECIMAL, json("\"12.5\""), "0");
    addText("DECIMAL boolean", CFAttribute::DECIMAL, json("true"), "0");

    // The plain text types show strings unchanged and anything else as empty, including the array
    // under MULTI_SELECT.
    addText("TEXT string", CFAttribute::TEXT, json("\"hello\""), "hello");
    addText("TEXT blanks kept", CFAttribute::TEXT, json("\"  x \""), "  x ");
    addText("TEXT number", CFAttribute::TEXT, json("5"), "");
    addText("TEXT object", CFAttribute::TEXT, json("{\"a\":1}"), "");
    addText("TEXT_MULTILINE line break", CFAttribute::TEXT_MULTILINE, json("\"a\\nb\""), "a\nb");
    addText("TEXT_ENCRYPTED string", CFAttribute::TEXT_ENCRYPTED, json("\"s3cret\""), "s3cret");
    addText("DROPDOWN string", CFAttribute::DROPDOWN, json("\"opt\""), "opt");
    addText("MULTI_SELECT array", CFAttribute::MULTI_SELECT, json("[\"a\"]"), "");

    // These types show a string as it is and an object or array as compact JSON; other values give
    // the word "undefined". Object keys come out sorted, since QJsonObject keeps them in order, so
    // id precedes name below.
    addText("NODE_DROPDOWN string", CFAttribute::NODE_DROPDOWN, json("\"srv\""), "srv");
    addText("NODE_DROPDOWN number", CFAttribute::NODE_DROPDOWN, json("5"), "undefined");
    addText("CLIENT_DROPDOWN boolean", CFAttribute::CLIENT_DROPDOWN, json("true"), "undefined");
    addText("CLIENT_LOCATION_DROPDOWN object", CFAttribute::CLIENT_LOCATION_DROPDOWN,
            json("{\"name\":\"HQ\",\"id\":3}"), "{\"id\":3,\"name\":\"HQ\"}");
    addText("CLIENT_MULTI_SELECT array", CFAttribute::CLIENT_MULTI_SELECT, json("[1, \"x\"]"),
            "[1,\"x\"]");

    // Milliseconds become whole seconds by division that drops the fraction toward zero: -1500
    // gives -1 and -999 gives 0.
    addText("DATE 1500 ms", CFAttribute::DATE, json("1500"), "1");
    addText("DATE one day", CFAttribute::DATE, json("86400000"), "86400");
    addText("DATE -999 toward zero", CFAttribute::DATE, json("-999"), "0");
    addText("DATE -1500 toward zero", CFAttribute::DATE, json("-1500"), "-1");
    // Rounding to whole milliseconds comes before the division: 1999.6 becomes 2000, then 2.
    // Dividing first would give 1.
    addText("DATE 1999.6 rounds first", CFAttribute::DATE, json("1999.6"), "2");
    addText("DATE beyond int64", CFAttribute::DATE, json("1e19"), "0");
    addText("DATE string", CFAttribute::DATE, json("\"86400000\""), "0");
    addText("DATE_TIME ms", CFAttribute::DATE_TIME, json("1700000000123"), "1700000000");

    // A time wraps within a day of 86400000 ms and is then shown in seconds. 90000000 leaves
    // 3600000, hence 3600.
    addText("TIME one hour", CFAttribute::TIME, json("3600000"), "3600");
    addText("TIME one day wraps", CFAttribute::TIME, json("86400000"), "0");
    addText("TIME 25 hours", CFAttribute::TIME, json("90000000"), "3600");
    // Negative times count back from midnight: -1 becomes 86399999 ms, which is 86399 s. One full
    // day further back, -86400001 lands on the same second.
    addText("TIME -1", CFAttribute::TIME, json("-1"), "86399");
    addText("TIME -86400001", CFAttribute::TIME, json("-86400001"), "86399");
    addText("TIME last ms of day", CFAttribute::TIME, json("86399999"), "86399");
    // The largest double below 2^63, so it still fits int64 and must wrap like any other time
    // instead of falling back to 0.
    addText("TIME largest int64", CFAttribute::TIME, json("9223372036854774784"), "25974");

    // Arrays and objects are both kept as compact JSON; other values fall back to an empty array.
    addText("ATTACHMENT array of objects", CFAttribute::ATTACHMENT,
            json("[{\"name\":\"a.txt\", \"size\":3}]"), "[{\"name\":\"a.txt\",\"size\":3}]");
    addText("ATTACHMENT object", CFAttribute::ATTACHMENT, json("{\"name\":\"a\"}"),
            "{\"name\":\"a\"}");
    addText("ATTACHMENT string", CFAttribute::ATTACHMENT, json("\"a.txt\""), "[]");

    // Only an object is kept, and it is shown whole, not reduced to its text member. Strings and
    // arrays both give an empty object.
    addText("WYSIWYG object is not its text", CFAttribute::WYSIWYG,
            json("{\"text\":\"hi\",\"html\":\"<b>hi</b>\"}"),
            "{\"html\":\"<b>hi</b>\",\"text\":\"hi\"}");
    addText("WYSIWYG string", CFAttribute::WYSIWYG, json("\"hi\""), "{}");
    addText("WYSIWYG array", CFAttribute::WYSIWYG, json("[1]"), "{}");
}

void tst_Display::displayText()
{
    QFETCH(int, type);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    // Copied before the conversion so that the last comparison can show the value was left
    // unchanged.
    const QJsonValue before = value;
    QCOMPARE(CFAttribute::convertJsonValueToString(value, static_cast<CFAttribute::Type>(type)),
             expected);
    QCOMPARE(value, before);
}

// Here the conversion is chosen by the attribute's own type string, not by an enum argument.
void tst_Display::valueToStringUsesRecordType()
{
    const CFAttribute decimal = attribute(QStringLiteral("DECIMAL"), json("2.50"));
    QCOMPARE(decimal.valueToString(), QStringLiteral("2.5"));
    // The stored value is still the same number afterwards; 2.50 and 2.5 parse to equal values, so
    // the dropped zero is no change.
    QCOMPARE(decimal.value, json("2.5"));
    // Only the reader upper-cases the type: a lower-case type matches nothing.
    QCOMPARE(attribute(QStringLiteral("decimal"), json("2.50")).valueToString(), QString());
    QCOMPARE(attribute(QStringLiteral("TIME"), json("-1")).valueToString(),
             QStringLiteral("86399"));
}

// The description depends on the kind of JSON value alone. The two rows that do name a type pair
// it with a value of another kind, to show that the type has no effect.
void tst_Display::rawDescription_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    const QString any; // the description ignores the type

    QTest::newRow("null") << any << QJsonValue() << "QJsonValue::Null";
    QTest::newRow("undefined") << any << undefinedValue << "QJsonValue::Undefined";
    QTest::newRow("true") << any << json("true") << "1";
    QTest::newRow("false") << any << json("false") << "0";
    // The double is shown with six significant digits and so loses detail here, while the integer
    // part beside it stays exact.
    QTest::newRow("1234567") << any << json("1234567")
                             << "as double: 1.23457e+06 / as long: 1234567";
    // The integer drops the fraction, unlike the NUMERIC display text: 2.9 gives 2 here but would
    // round to 3 there.
    QTest::newRow("2.9 truncates") << any << json("2.9") << "as double: 2.9 / as long: 2";
    QTest::newRow("-2.9 truncates") << any << json("-2.9") << "as double: -2.9 / as long: -2";
    QTest::newRow("small magnitude")
        << any << json("0.00001234") << "as double: 1.234e-05 / as long: 0";
    QTest::newRow("1e20 saturates")
        << any << json("1e20") << "as double: 1e+20 / as long: 9223372036854775807";
    // 2^63 is one more than the int64 maximum and is clamped to it, whereas -2^63 is exactly the
    // minimum and needs no clamping.
    QTest::newRow("2^63 saturates") << any << json("9223372036854775808")
                                    << "as double: 9.22337e+18 / as long: 9223372036854775807";
    QTest::newRow("-2^63 fits") << any << json("-9223372036854775808")
                                << "as double: -9.22337e+18 / as long: -9223372036854775808";
    QTest::newRow("-1e20 saturates")
        << any << json("-1e20") << "as double: -1e+20 / as long: -9223372036854775808";
    // The %1 must come through literally; passing the finished text through another QString::arg
    // would replace it.
    QTest::newRow("string without label") << any << json("\"12 %1\"") << "12 %1";
    QTest::newRow("string under CHECKBOX")
        << QStringLiteral("CHECKBOX") << json("\"yes\"") << "yes";
    QTest::newRow("number under TEXT")
        << QStringLiteral("TEXT") << json("7") << "as double: 7 / as long: 7";
    QTest::newRow("array") << any << json("[1, \"%1\"]") << "QJsonValue::Array: [1,\"%1\"]";
    QTest::newRow("object") << any << json("{\"b\":1, \"a\":[]}")
                            << "QJsonValue::Object: {\"a\":[],\"b\":1}";
}

void tst_Display::rawDescription()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(attribute(type, value).valueToRawString(), expected);
}

// Expected values are built with the exact QVariant type, because the test compares types as well
// as contents. That is why 13 is written as a qlonglong.
void tst_Display::typedValue_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QVariant>("expected");
    // A null variant that still has the type int, which is expected for a JSON null under any type
    // tried here and for a type string that matches nothing.
    const QVariant nullInt(QVariant::Int);

    QTest::newRow("null CHECKBOX") << "CHECKBOX" << QJsonValue() << nullInt;
    QTest::newRow("null WYSIWYG") << "WYSIWYG" << QJsonValue() << nullInt;
    QTest::newRow("unmatched type") << "text" << json("\"x\"") << nullInt;
    QTest::newRow("CHECKBOX true") << "CHECKBOX" << json("true") << QVariant(true);
    QTest::newRow("CHECKBOX number 1") << "CHECKBOX" << json("1") << QVariant(false);
    QTest::newRow("NUMERIC 12.6") << "NUMERIC" << json("12.6") << QVariant(qlonglong(13));
    // Undefined differs from null: it gives a real 0 of the field's own type.
    QTest::newRow("NUMERIC undefined") << "NUMERIC" << undefinedValue << QVariant(qlonglong(0));
    QTest::newRow("DECIMAL 2.5") << "DECIMAL" << json("2.5") << QVariant(2.5);
    QTest::newRow("DECIMAL string") << "DECIMAL" << json("\"2.5\"") << QVariant(0.0);
    QTest::newRow("TEXT string") << "TEXT" << json("\"x\"") << QVariant(QStringLiteral("x"));
    QTest::newRow("EMAIL number") << "EMAIL" << json("3") << QVariant(QString());
    QTest::newRow("NODE_DROPDOWN number")
        << "NODE_DROPDOWN" << json("3") << QVariant(QStringLiteral("undefined"));
    QTest::newRow("CLIENT_DROPDOWN object")
        << "CLIENT_DROPDOWN" << json("{\"id\":1}") << QVariant(QStringLiteral("{\"id\":1}"));
    // The typed date keeps its milliseconds, so 1500 stays 1.5 s after the epoch, where the
    // display text shows only 1.
    QTest::newRow("DATE 1500") << "DATE" << json("1500")
                               << QVariant(QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    QTest::newRow("DATE_TIME -999")
        << "DATE_TIME" << json("-999") << QVariant(QDateTime::fromMSecsSinceEpoch(-999, Qt::UTC));
    // Wraps around midnight as the display text does, but keeps the 999 ms.
    QTest::newRow("TIME -1") << "TIME" << json("-1") << QVariant(QTime(23, 59, 59, 999));
    QTest::newRow("TIME 25 hours") << "TIME" << json("90000000") << QVariant(QTime(1, 0));
    QTest::newRow("ATTACHMENT object")
        << "ATTACHMENT" << json("{\"a\":1}") << QVariant(json("{\"a\":1}").toObject());
    QTest::newRow("ATTACHMENT array")
        << "ATTACHMENT" << json("[1]") << QVariant(json("[1]").toArray());
    QTest::newRow("ATTACHMENT string") << "ATTACHMENT" << json("\"a\"") << QVariant(QJsonArray());
    QTest::newRow("WYSIWYG object")
        << "WYSIWYG" << json("{\"text\":\"t\"}") << QVariant(json("{\"text\":\"t\"}").toObject());
    // The fallback is an empty array, as for ATTACHMENT, and not the empty object that the display
    // text shows.
    QTest::newRow("WYSIWYG string") << "WYSIWYG" << json("\"t\"") << QVariant(QJsonArray());
}

void tst_Display::typedValue()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, value);
    QFETCH(QVariant, expected);
    const QVariant typed = attribute(type, value).typedValue();
    // QVariant's == converts between types, so the type is compared on its own.
    QCOMPARE(typed.userType(), expected.userType());
    // Keeps a null int apart from a 0 that was really set, and a null string apart from an empty
    // one.
    QCOMPARE(typed.isNull(), expected.isNull());
    QCOMPARE(typed, expected);
    // QDateTime compares the moment only, so a local time for the same instant would pass the
    // comparison above; the time spec is therefore checked too.
    if (expected.userType() == QMetaType::QDateTime)
        QCOMPARE(typed.toDateTime().timeSpec(), Qt::UTC);
}

// Generates a main without an application object, which these plain value conversions do not need.
// The moc output is included after it because the Q_OBJECT class is defined in a source file, not
// a header.
QTEST_APPLESS_MAIN(tst_Display)
#include "tst_display.moc"
