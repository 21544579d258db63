// The attribute record: its queries and its object read from and written back to the agent.
#include "customfieldsadaptor.h"
#include "records/jsonfixture.h"
#include "support/attributetypes.h"
#include "wholenumber.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace CFAdaptor;

namespace {

// Takes the text of a whole object, so a caller that tests a single value must wrap it first, as
// updateTime() does. The conversions under test happen in fromJson, not here.
CFAttribute readAttribute(const QByteArray &text)
{
    return CFAttribute::fromJson(objectFrom(text));
}

// The whole-number conversion as the protocol defines it, through text.
qint64 wholeNumberThroughText(double number)
{
    // The 'f' format with 0 decimals writes every digit without an exponent and does the rounding,
    // so 2.5 becomes "3" and then 3. The parse refuses "nan", "inf" and anything outside qint64:
    // 2^63 prints as 9223372036854775808, one more than the largest qint64, so ok is false and the
    // result is 0 rather than a clamped value.
    bool ok = false;
    const qint64 whole = QString::number(number, 'f', 0).toLongLong(&ok, 10);
    return ok ? whole : 0;
}

} // namespace

// Qt Test calls the private slots itself. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending then runs once per row. The pairing is by name alone,
// and QFETCH also finds a column by its name and type, so a rename must be made on both sides.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class tst_RecordsAttribute : public QObject {
    Q_OBJECT

private slots:
    void newRecordWritesDefaults();
    void writeBack_data();
    void writeBack();
    void updateTime_data();
    void updateTime();
    void wholeNumber_data();
    void wholeNumber();
    void wholeNumberMatchesTextEverywhere();
    void wholeNumberOfOtherKinds();
    void attributeId_data();
    void attributeId();
    void typeFromReader_data();
    void typeFromReader();
    void typeWithoutReader_data();
    void typeWithoutReader();
    void definitionScope_data();
    void definitionScope();
    void clearAndRawValue();
    void shortFormat_data();
    void shortFormat();
};

void tst_RecordsAttribute::newRecordWritesDefaults()
{
    // The constructor stamps the record with the current time in seconds. Reading the clock on
    // both sides keeps the check valid when a second passes in between: with before 100 and after
    // 101, either stamp is accepted.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const CFAttribute attribute;
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(attribute.updateTime >= before && attribute.updateTime <= after);

    QJsonObject written = attribute.toJson();
    QCOMPARE(written.value(QLatin1String("updateTime")).toDouble(), double(attribute.updateTime));
    // The stamp differs on each run, so it is checked on its own and taken out before the rest is
    // compared as fixed text.
    written.remove(QLatin1String("updateTime"));
    // A new record writes null for attributeId, value and valueId, while a record read from an
    // object without those keys leaves them out, as the "no keys" row shows. The empty definition
    // scope is not written in either case.
    QCOMPARE(compactJson(written),
             QStringLiteral(R"({"advancedSettings":{},"attributeId":null,"attributeName":"",)"
                            R"("attributeScope":"","attributeType":"","entityType":"",)"
                            R"("scriptPermission":"","value":null,"valueId":null,)"
                            R"("valueOptions":[]})"));
}

void tst_RecordsAttribute::writeBack_data()
{
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<QString>("written");

    // Options are keyed by uid: the last of a repeated uid wins, and the output is sorted with
    // upper case before lower. The seven elements become five: "Bravo" replaces "Beta", and the
    // element without a uid shares the empty uid with the bare 7, whose empty name replaces "No
    // uid". The name 3 is not a string and becomes "". The time 1700000000123.5 rounds up to 124
    // at its end.
    QTest::newRow("agent record")
        << QByteArray(R"({"attributeName":"Disk Space","attributeType":"Drop_Down",)"
                      R"("attributeId":"17","valueId":null,"value":{"free":[1,2.5]},)"
                      R"("updateTime":1700000000123.5,"scriptPermission":"READ_WRITE",)"
                      R"("advancedSettings":{"minLength":2,"rules":[{"a":null}]},)"
                      R"("attributeDefinitionScope":[],"description":"dropped","DisplayName":"x",)"
                      R"("valueOptions":[{"uid":"b","name":"Beta","extra":1},)"
                      R"({"uid":"a","name":"Alpha"},{"uid":"b","name":"Bravo"},)"
                      R"({"uid":"B","name":"Upper"},{"name":"No uid"},7,{"uid":"c","name":3}]})")
        << R"({"advancedSettings":{"minLength":2,"rules":[{"a":null}]},"attributeId":"17",)"
           R"("attributeName":"disk space","attributeScope":"","attributeType":"DROP_DOWN",)"
           R"("entityType":"","scriptPermission":"READ_WRITE","updateTime":1700000000124,)"
           R"("value":{"free":[1,2.5]},"valueId":null,"valueOptions":[{"name":"","uid":""},)"
           R"({"name":"Upper","uid":"B"},{"name":"Alpha","uid":"a"},{"name":"Bravo","uid":"b"},)"
           R"({"name":"","uid":"c"}]})";
    // Reading does not stamp the time as the constructor does: a missing updateTime becomes 0.
    QTest::newRow("only name and type")
        << QByteArray(R"({"attributeName":"Disk Space","attributeType":"date_time"})")
        << R"({"advancedSettings":{},"attributeName":"disk space","attributeScope":"",)"
           R"("attributeType":"DATE_TIME","entityType":"","scriptPermission":"","updateTime":0,)"
           R"("valueOptions":[]})";
    QTest::newRow("no keys")
        << QByteArray("{}")
        << R"({"advancedSettings":{},"attributeName":"","attributeScope":"","attributeType":"",)"
           R"("entityType":"","scriptPermission":"","updateTime":0,"valueOptions":[]})";
    // attributeId, value and valueId are held as raw JSON, so 42.5 and [1] come back untouched.
    // Rounding an id happens only when getAttrId() is asked for it.
    QTest::newRow("every string and scopes kept")
        << QByteArray(R"({"entityType":"NODE","attributeScope":"GLOBAL","value":"Ann",)"
                      R"("scriptPermission":"READ_ONLY","attributeDefinitionScope":["NODE","X"],)"
                      R"("attributeId":42.5,"valueId":[1]})")
        << R"({"advancedSettings":{},"attributeDefinitionScope":["NODE","X"],"attributeId":42.5,)"
           R"("attributeName":"","attributeScope":"GLOBAL","attributeType":"","entityType":"NODE",)"
           R"("scriptPermission":"READ_ONLY","updateTime":0,"value":"Ann","valueId":[1],)"
           R"("valueOptions":[]})";
    // A typed field given the wrong kind falls back to its empty form: "", {}, [] or 0. The scope
    // given as a plain string becomes an empty list and so disappears from the output, while false
    // survives because value accepts any kind.
    QTest::newRow("values of other kinds")
        << QByteArray(R"({"attributeName":5,"attributeType":null,"entityType":[],)"
                      R"("advancedSettings":[1],"updateTime":"17","valueOptions":{"uid":"a"},)"
                      R"("attributeDefinitionScope":"NODE","value":false})")
        << R"({"advancedSettings":{},"attributeName":"","attributeScope":"","attributeType":"",)"
           R"("entityType":"","scriptPermission":"","updateTime":0,"value":false,)"
           R"("valueOptions":[]})";
    // The parsed object keeps the last of repeated keys; the record takes that
    // one. (Qt's parser loses an array or object that a repeated key replaces,
    // so only plain values repeat here.)
    QTest::newRow("repeated keys")
        << QByteArray(R"({"attributeName":"First","value":1,"attributeName":"Second",)"
                      R"("updateTime":1,"value":"two","updateTime":2.5,"valueId":"a",)"
                      R"("valueId":null,"attributeDefinitionScope":"A",)"
                      R"("attributeDefinitionScope":["B","C"]})")
        << R"({"advancedSettings":{},"attributeDefinitionScope":["B","C"],)"
           R"("attributeName":"second","attributeScope":"","attributeType":"","entityType":"",)"
           R"("scriptPermission":"","updateTime":3,"value":"two","valueId":null,)"
           R"("valueOptions":[]})";
    // Only the first or the last letter of the alphabet changes case here.
    QTest::newRow("case of A and a")
        << QByteArray(R"({"attributeName":"Area 51","attributeType":"DaTE"})")
        << R"({"advancedSettings":{},"attributeName":"area 51","attributeScope":"",)"
           R"("attributeType":"DATE","entityType":"","scriptPermission":"","updateTime":0,)"
           R"("valueOptions":[]})";
    // Z and z are the upper ends of the letter ranges, so a conversion that stopped one letter
    // short would leave this name or type unchanged. Digits and underscores pass through as they
    // are.
    QTest::newRow("case of Z and z")
        << QByteArray(R"({"attributeName":"Zone_9","attributeType":"SIZE_z"})")
        << R"({"advancedSettings":{},"attributeName":"zone_9","attributeScope":"",)"
           R"("attributeType":"SIZE_Z","entityType":"","scriptPermission":"","updateTime":0,)"
           R"("valueOptions":[]})";
    // Only letters beyond ASCII change case here.
    QTest::newRow("case beyond ASCII")
        << QByteArray(R"({"attributeName":"ÄÖÜ 42","attributeType":"éTÉ_ß"})")
        << R"({"advancedSettings":{},"attributeName":"äöü 42","attributeScope":"",)"
           R"("attributeType":"ÉTÉ_SS","entityType":"","scriptPermission":"","updateTime":0,)"
           R"("valueOptions":[]})";
    // Keys must match exactly, including case, plural and trailing blank. None of these does, so
    // the result equals that of an empty object.
    QTest::newRow("keys that only look alike")
        << QByteArray(R"({"Value":"a","VALUE":"b","valueid":1,"values":2,"attributename":"n",)"
                      R"("attributeTypes":"TEXT","updatetime":5,"attributeid":6,"":"empty",)"
                      R"("attributeDefinitionScopes":["NODE"],"scope":"x","value ":"c",)"
                      R"("entitytype":"x","ScriptPermission":"READ_ONLY"})")
        << R"({"advancedSettings":{},"attributeName":"","attributeScope":"","attributeType":"",)"
           R"("entityType":"","scriptPermission":"","updateTime":0,"valueOptions":[]})";
    // Null means different things by field: updateTime turns it into 0, while value keeps it and
    // writes it back.
    QTest::newRow("texts and lists of other kinds")
        << QByteArray(R"({"scriptPermission":1,"attributeScope":true,"entityType":{"a":1},)"
                      R"("attributeType":["TEXT"],"valueOptions":"a","advancedSettings":"x",)"
                      R"("updateTime":null,"attributeId":"17","valueId":"8","value":null})")
        << R"({"advancedSettings":{},"attributeId":"17","attributeName":"","attributeScope":"",)"
           R"("attributeType":"","entityType":"","scriptPermission":"","updateTime":0,)"
           R"("value":null,"valueId":"8","valueOptions":[]})";
    // An element that is not a string becomes "" instead of being dropped, and duplicates stay.
    // Four elements in give four out, in the same order.
    QTest::newRow("scope elements that are not strings")
        << QByteArray(R"({"attributeDefinitionScope":["NODE",5,null,"NODE"]})")
        << R"({"advancedSettings":{},"attributeDefinitionScope":["NODE","","","NODE"],)"
           R"("attributeName":"","attributeScope":"","attributeType":"","entityType":"",)"
           R"("scriptPermission":"","updateTime":0,"valueOptions":[]})";
}

void tst_RecordsAttribute::writeBack()
{
    QFETCH(QByteArray, agent);
    QFETCH(QString, written);
    const CFAttribute attribute = readAttribute(agent);
    // Comparing the whole text makes an extra or missing key fail as well as a wrong value, so a
    // key added to the record's output has to be added to the expected texts too.
    QCOMPARE(compactJson(attribute.toJson()), written);
    // A second trip changes nothing more.
    QCOMPARE(compactJson(CFAttribute::fromJson(attribute.toJson()).toJson()), written);
}

void tst_RecordsAttribute::updateTime_data()
{
    // The column holds raw JSON, not a number, so that rows can also pass text, null and true.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    QTest::newRow("2.5") << QByteArray("2.5") << qint64(3);
    QTest::newRow("-2.5") << QByteArray("-2.5") << qint64(-3);
    QTest::newRow("0.4") << QByteArray("0.4") << qint64(0);
    QTest::newRow("milliseconds") << QByteArray("1700000000123") << Q_INT64_C(1700000000123);
    QTest::newRow("digits as text") << QByteArray(R"("123")") << qint64(0);
    QTest::newRow("null") << QByteArray("null") << qint64(0);
    QTest::newRow("true") << QByteArray("true") << qint64(0);
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << qint64(0);
    QTest::newRow("1e19") << QByteArray("1e19") << qint64(0);
    QTest::newRow("9e18") << QByteArray("9e18") << Q_INT64_C(9000000000000000000);
    // -2^63 is the smallest qint64 and exactly a double, so it is kept although +2^63 gives 0. The
    // limit comes from numeric_limits because 9223372036854775808 does not fit a qint64 literal
    // before the minus is applied.
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808")
                           << std::numeric_limits<qint64>::min();
}

void tst_RecordsAttribute::updateTime()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    // The json text is pasted in as the member's value, giving {"updateTime":2.5} for the first
    // row. It must be one complete JSON value, or objectFrom() ends the run.
    QCOMPARE(readAttribute(R"({"updateTime":)" + json + "}").updateTime, expected);
}

void tst_RecordsAttribute::wholeNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<qint64>("expected");
    // Doubles are 1 apart just below 2^53, 2 apart just above it, and 1024 apart just below 2^63.
    // The hexadecimal forms state these edges exactly.
    const double p53 = 0x1p53;
    const double p63 = 0x1p63;
    QTest::newRow("0") << 0.0 << qint64(0);
    QTest::newRow("-0") << -0.0 << qint64(0);
    QTest::newRow("1") << 1.0 << qint64(1);
    QTest::newRow("-1") << -1.0 << qint64(-1);
    QTest::newRow("0.5") << 0.5 << qint64(1);
    QTest::newRow("-0.5") << -0.5 << qint64(-1);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(3);
    QTest::newRow("-2.5") << -2.5 << qint64(-3);
    QTest::newRow("-0.4") << -0.4 << qint64(0);
    // This is the largest double below 0.5. Adding 0.5 to it yields exactly 1.0 in double
    // arithmetic, so rounding by floor(number + 0.5) would return 1 instead of 0.
    QTest::newRow("just below a half") << 0.49999999999999994 << qint64(0);
    QTest::newRow("milliseconds") << 1700000000123.0 << Q_INT64_C(1700000000123);
    // Below 2^52 doubles are still 0.5 apart, so this is the largest one with a fraction. It is a
    // half and rounds up to 2^52.
    QTest::newRow("2^52 - 0.5") << 0x1p52 - 0.5 << Q_INT64_C(4503599627370496);
    QTest::newRow("2^53 - 1") << p53 - 1 << Q_INT64_C(9007199254740991);
    QTest::newRow("2^53") << p53 << Q_INT64_C(9007199254740992);
    // 2^53 + 1 is no double; the nearest ones are 2^53 and 2^53 + 2.
    QTest::newRow("2^53 + 1") << p53 + 1 << Q_INT64_C(9007199254740992);
    QTest::newRow("2^53 + 2") << p53 + 2 << Q_INT64_C(9007199254740994);
    QTest::newRow("-(2^53 - 1)") << -(p53 - 1) << Q_INT64_C(-9007199254740991);
    QTest::newRow("-2^53") << -p53 << Q_INT64_C(-9007199254740992);
    QTest::newRow("-(2^53 + 2)") << -(p53 + 2) << Q_INT64_C(-9007199254740994);
    // The neighbour of 2^63 towards 0 is 2^63 - 1024, the largest double that fits a qint64.
    QTest::newRow("largest below 2^63")
        << std::nextafter(p63, 0.0) << Q_INT64_C(9223372036854774784);
    QTest::newRow("2^63") << p63 << qint64(0);
    QTest::newRow("-2^63") << -p63 << std::numeric_limits<qint64>::min();
    // The next double beyond -2^63 is 2048 further out and no longer fits, so it gives 0.
    QTest::newRow("below -2^63") << std::nextafter(-p63, -1e300) << qint64(0);
    QTest::newRow("1e300") << 1e300 << qint64(0);
    QTest::newRow("smallest positive") << std::numeric_limits<double>::denorm_min() << qint64(0);
    // Converting NaN or an infinity to an integer is undefined in C++, so these must be caught
    // before any cast.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
}

void tst_RecordsAttribute::wholeNumber()
{
    QFETCH(double, number);
    QFETCH(qint64, expected);
    // The reference is itself checked against the written-out number first, since
    // wholeNumberMatchesTextEverywhere() relies on it for values that have no expected result
    // listed.
    QCOMPARE(wholeNumberThroughText(number), expected);
    QCOMPARE(doubleToWholeNumber(number), expected);
    QCOMPARE(jsonWholeNumber(QJsonValue(number)), expected);
}

// Whole values, halves and quarters on both sides of 0 and of 2^52, 2^53 and
// 2^63, and doubles of random bits (fractions, huge numbers, NaNs, infinities).
void tst_RecordsAttribute::wholeNumberMatchesTextEverywhere()
{
    // Covers -1000 to 1000 in steps of 0.25. Quarters are exact in binary, so the halves among
    // them are true halves.
    QVector<double> numbers;
    for (int quarter = -4000; quarter <= 4000; ++quarter)
        numbers << quarter / 4.0;
    for (double edge : {0x1p52, 0x1p53, 0x1p63}) {
        for (double sign : {1.0, -1.0}) {
            // Walks 64 doubles from the edge towards 0, then collects 128 going outwards: 64
            // inside the edge, the edge itself and 63 beyond it. The sign in the target of
            // nextafter makes "outwards" mean further from 0 for negative edges as well.
            double number = sign * edge;
            for (int step = 0; step < 64; ++step)
                number = std::nextafter(number, 0.0);
            for (int step = 0; step < 128; ++step, number = std::nextafter(number, sign * 1e300))
                numbers << number;
        }
    }
    // The seed is fixed and the standard defines this generator's sequence, so a failing number
    // turns up again on the next run.
    std::mt19937_64 bits(11);
    for (int i = 0; i < 20000; ++i) {
        // Random bits spread evenly over the exponents, and only 64 of the 2048 exponents lie
        // between 0.5 and 2^63. About 600 of the 20000 numbers therefore have a nonzero result,
        // which is why the ranges above are listed separately. memcpy reinterprets the bits
        // without breaking the aliasing rules.
        const quint64 pattern = bits();
        double number;
        std::memcpy(&number, &pattern, sizeof number);
        numbers << number;
    }
    for (double number : qAsConst(numbers)) {
        // The test stops at the first difference and names the number with 17 significant digits,
        // enough to recover the exact double.
        if (doubleToWholeNumber(number) != wholeNumberThroughText(number))
            QFAIL(qPrintable(QString::number(number, 'g', 17)));
    }
}

void tst_RecordsAttribute::wholeNumberOfOtherKinds()
{
    // Nothing is coerced: "42" and true give 0, as does an array holding 42. Undefined matters
    // because QJsonObject::value() returns it for a missing key.
    for (const QJsonValue &value :
         {QJsonValue(QStringLiteral("42")), QJsonValue(true), QJsonValue(QJsonValue::Null),
          QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonArray{42}),
          QJsonValue(QJsonObject{{QStringLiteral("a"), 42}})}) {
        QCOMPARE(jsonWholeNumber(value), qint64(0));
    }
}

void tst_RecordsAttribute::attributeId_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<qint64>("expected");
    // A result of 0 does not tell a missing id from null, text, an out-of-range number or a real
    // 0. The raw attributeId in toJson() still does.
    QTest::newRow("42") << QByteArray(R"({"attributeId":42})") << qint64(42);
    QTest::newRow("41.5") << QByteArray(R"({"attributeId":41.5})") << qint64(42);
    QTest::newRow("-41.5") << QByteArray(R"({"attributeId":-41.5})") << qint64(-42);
    QTest::newRow("digits as text") << QByteArray(R"({"attributeId":"42"})") << qint64(0);
    QTest::newRow("null") << QByteArray(R"({"attributeId":null})") << qint64(0);
    QTest::newRow("missing") << QByteArray("{}") << qint64(0);
    QTest::newRow("too large") << QByteArray(R"({"attributeId":1e300})") << qint64(0);
}

void tst_RecordsAttribute::attributeId()
{
    QFETCH(QByteArray, object);
    QFETCH(qint64, expected);
    QCOMPARE(readAttribute(object).getAttrId(), expected);
}

void tst_RecordsAttribute::typeFromReader_data()
{
    QTest::addColumn<QString>("agentType");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeString");

    // The counter ties each name to its position, so the list must keep the order of
    // CFAttribute::Type: "CHECKBOX" expects 0, "TEXT_ENCRYPTED" 4 and "WYSIWYG" 22. The value
    // after the last, 23, stands for no match. A type added in the middle also shifts the literal
    // numbers used in this table and in typeWithoutReader_data().
    int number = 0;
    for (const char *name : TestSupport::attributeTypeNames) {
        const QString text = QString::fromLatin1(name);
        QTest::newRow(name) << text << number++ << text.toLower();
    }
    QTest::newRow("lower case from the agent") << "date_time" << 19 << "date_time";
    QTest::newRow("mixed case from the agent") << "DropDown" << 14 << "dropdown";
    QTest::newRow("unmatched") << "Colour" << 23 << "colour";
    // Blanks are not trimmed, so this does not match "TEXT", and typeString() keeps the blank.
    QTest::newRow("trailing blank") << "TEXT " << 23 << "text ";
    QTest::newRow("empty") << "" << 23 << "";
}

void tst_RecordsAttribute::typeFromReader()
{
    QFETCH(QString, agentType);
    QFETCH(int, type);
    QFETCH(QString, typeString);
    // Building the object directly, not from JSON text, means the type string needs no escaping.
    QJsonObject object;
    object.insert(QLatin1String("attributeType"), agentType);
    const CFAttribute attribute = CFAttribute::fromJson(object);
    QCOMPARE(int(attribute.type()), type);
    QCOMPARE(attribute.typeString(), typeString);
    QCOMPARE(attribute.isSecureType(), type == CFAttribute::TEXT_ENCRYPTED);
}

void tst_RecordsAttribute::typeWithoutReader_data()
{
    QTest::addColumn<QString>("attributeType");
    QTest::addColumn<int>("type");
    // type() compares the stored string exactly, and it is fromJson that turns it to upper case.
    // "dropdown" read from the agent is therefore 14, but set directly on the field it is 23. Code
    // that fills attributeType itself has to use upper case, also for isSecureType() to recognise
    // "TEXT_ENCRYPTED".
    QTest::newRow("upper case set directly") << "DROPDOWN" << 14;
    QTest::newRow("lower case set directly") << "dropdown" << 23;
    QTest::newRow("secure type in lower case") << "text_encrypted" << 23;
    QTest::newRow("new record") << QString() << 23;
}

void tst_RecordsAttribute::typeWithoutReader()
{
    QFETCH(QString, attributeType);
    QFETCH(int, type);
    CFAttribute attribute;
    attribute.attributeType = attributeType;
    QCOMPARE(int(attribute.type()), type);
    QCOMPARE(attribute.isSecureType(), type == CFAttribute::TEXT_ENCRYPTED);
}

void tst_RecordsAttribute::definitionScope_data()
{
    QTest::addColumn<QStringList>("scopes");
    QTest::addColumn<bool>("node");
    QTest::newRow("NODE among others") << QStringList{"CLIENT", "NODE", "LOCATION"} << true;
    QTest::newRow("empty") << QStringList() << false;
    // A scope counts only as a whole, exact string: neither case nor surrounding blanks are evened
    // out.
    QTest::newRow("lower case") << QStringList{"node"} << false;
    QTest::newRow("with blanks") << QStringList{" NODE"} << false;
    QTest::newRow("other scopes only") << QStringList{"CLIENT", "LOCATION"} << false;
}

void tst_RecordsAttribute::definitionScope()
{
    QFETCH(QStringList, scopes);
    QFETCH(bool, node);
    CFAttribute attribute;
    attribute.attributeDefinitionScope = scopes;
    QCOMPARE(attribute.hasNodeDefinitionScope(), node);
    QCOMPARE(attribute.hasLocationDefinitionScope(), node);
    QCOMPARE(attribute.hasOrganizationDefinitionScope(), node);
}

void tst_RecordsAttribute::clearAndRawValue()
{
    // Without a "value" key the record remembers that there was none, and does not write null in
    // its place.
    CFAttribute attribute = readAttribute(R"({"attributeName":"a"})");
    QVERIFY(!attribute.toJson().contains(QLatin1String("value")));

    // Clearing is not the same as having no value: it stores a JSON null, which is written.
    attribute.clearValue();
    const QJsonObject cleared = attribute.toJson();
    QVERIFY(cleared.contains(QLatin1String("value")));
    QVERIFY(cleared.value(QLatin1String("value")).isNull());

    // An array of mixed kinds shows that the value is passed through whole, with no conversion to
    // text or to one element type.
    const QJsonArray raw = {1, QStringLiteral("two"), QJsonValue::Null};
    attribute.setValueRaw(raw);
    QCOMPARE(attribute.toJson().value(QLatin1String("value")), QJsonValue(raw));

    // No test of any kind: even an undefined value is taken, and then not written.
    attribute.setValueRaw(QJsonValue(QJsonValue::Undefined));
    // A QJsonObject cannot hold an undefined value, as inserting one removes the key. The output
    // therefore looks as it did before clearValue().
    QVERIFY(!attribute.toJson().contains(QLatin1String("value")));
}

void tst_RecordsAttribute::shortFormat_data()
{
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<QString>("shortForm");
    // The short form carries just the three raw values and entityType. The other keys given here
    // must not show up in it.
    QTest::newRow("every key")
        << QByteArray(R"({"value":"v","valueId":5,"attributeId":"9","entityType":"NODE",)"
                      R"("attributeName":"n","attributeType":"TEXT","updateTime":3,)"
                      R"("attributeDefinitionScope":["NODE"],"valueOptions":[{"uid":"a"}]})")
        << R"({"attributeId":"9","entityType":"NODE","value":"v","valueId":5})";
    QTest::newRow("nulls kept")
        << QByteArray(R"({"value":null,"valueId":null,"attributeId":null})")
        << R"({"attributeId":null,"entityType":"","value":null,"valueId":null})";
    // Raw values that were missing are left out, but entityType is written even when empty, so the
    // short form is never {}.
    QTest::newRow("missing raw values") << QByteArray("{}") << R"({"entityType":""})";
}

void tst_RecordsAttribute::shortFormat()
{
    QFETCH(QByteArray, agent);
    QFETCH(QString, shortForm);
    QCOMPARE(compactJson(readAttribute(agent).toJsonShortFormat()), shortForm);
}

// Runs the slots without creating an application object. A test that needs an event loop would
// need a different main macro.
QTEST_APPLESS_MAIN(tst_RecordsAttribute)
#include "tst_records_attribute.moc"
