// Operation codes, the operation object in both directions, documents and tags.
#include "customfieldsadaptor.h"
#include "messagecatcher.h"
#include "records/jsonfixture.h"
#include "replies.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace CFAdaptor;
using TestSupport::parseFailure;

using FillOperation = std::function<void(CFOperation &)>;
// Lets a FillOperation travel through QVariant, which addColumn and QFETCH rely on for the writer
// table. The macro specialises a template of Qt's own, so it has to stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(FillOperation)

namespace {

// A default-constructed CFOperation takes its token from this environment variable. The name is
// kept in one place because init(), cleanup() and the token tests must all touch the same
// variable.
const char tokenVariable[] = "KORVEX_SECURE_CHAIN_TOKEN";

// Turns any integer into an operation code, including ones with no entry in the code table such as
// 101 or -100. The tests need those to reach the branches for undefined operations.
CFOperation::OperationType code(int number)
{
    return static_cast<CFOperation::OperationType>(number);
}

} // namespace

// Qt Test finds the tests through the private slots: for a slot X it first runs X_data() to build
// the rows, then calls X() once per row. Columns are fetched by name and exact type, so a column
// renamed or retyped in X_data() has to change in X() as well. No state is held in members; the
// one thing tests share is the process environment.
class tst_Records : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void codeTableBothWays_data();
    void codeTableBothWays();
    void codeOutsideTableIsUndefined_data();
    void codeOutsideTableIsUndefined();
    void textOutsideTableIsZero_data();
    void textOutsideTableIsZero();

    void tokenFromEnvironment_data();
    void tokenFromEnvironment();
    void tokenReadAnewForEachOperation();
    void workedExamples();
    void writer_data();
    void writer();

    void readerHeader_data();
    void readerHeader();
    void readerTags_data();
    void readerTags();
    void readerDocuments_data();
    void readerDocuments();
    void readerListShapes();
    void neighbouringRecordsKeepTheirOwnTexts();
    void replyTokenReplacesEnvironment();
    void moveAssignmentTakesOverReply();
    void twoStepWriteSendsReplyBack();

    void tagEquality_data();
    void tagEquality();
    void tagSearch();
    void documentationShortForm_data();
    void documentationShortForm();
};

// Runs before each test function and each data row. The many expected texts with
// "secureChainToken":"" hold only while the variable is unset, so a value inherited from the shell
// that started the test would break them.
void tst_Records::init()
{
    qunsetenv(tokenVariable);
}

// Also runs when a check has failed. QCOMPARE and QVERIFY return from the test at once, so a test
// that sets the variable can't be relied on to remove it itself.
void tst_Records::cleanup()
{
    qunsetenv(tokenVariable);
}

void tst_Records::codeTableBothWays_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("wire");
    // Number and wire string of each operation. The numbers have gaps and follow no formula, so
    // both columns are written out. Nothing here walks the enum: a new operation is tested only
    // once it has a row.
    const QList<QPair<int, const char *>> table = {
        {100, "get"},
        {150, "getinternal"},
        {200, "set"},
        {250, "clear"},
        {300, "options"},
        {400, "getall"},
        {450, "info"},
        {500, "templates"},
        {600, "instances"},
        {700, "docs-getbyname"},
        {750, "docs-getbyname-internal"},
        {800, "docs-getbyid"},
        {810, "docs-getallbyid"},
        {820, "docs-getallbyname"},
        {900, "docs-getbytemplatename"},
        {950, "docs-getbytemplatename-internal"},
        {1000, "docs-setbyname"},
        {1050, "docs-clearbyname"},
        {1075, "docs-optionsbyname"},
        {1100, "docs-setbytemplatename"},
        {1150, "docs-clearbytemplatename"},
        {1175, "docs-optionsbytemplatename"},
        {2000, "tag-getlist-assigned"},
        {2025, "tag-getlist-assigned-internal"},
        {2050, "tag-getlist-available"},
        {2075, "tag-getlist-available-internal"},
        {2100, "tag-set"},
        {2200, "tag-clear"},
    };
    // The wire string doubles as the row name, so a failure report names the operation directly.
    for (const auto &entry : table)
        QTest::newRow(entry.second) << entry.first << QString::fromLatin1(entry.second);
}

// Checks one row in both directions. Together the rows show that no two listed codes share a wire
// string, since each string has to lead back to its own number.
void tst_Records::codeTableBothWays()
{
    QFETCH(int, number);
    QFETCH(QString, wire);
    QCOMPARE(CFOperation::cmdToStr(code(number)), wire);
    QCOMPARE(int(CFOperation::strToCmd(wire)), number);
}

// Picks numbers just beside, between and beyond listed codes, plus the negative of one. A lookup
// that rounded to the nearest code, took ranges or dropped the sign would pass the main table but
// fail here.
void tst_Records::codeOutsideTableIsUndefined_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("zero") << 0;
    QTest::newRow("101, next to get") << 101;
    QTest::newRow("negative get") << -100;
    QTest::newRow("between 2100 and 2200") << 2150;
    QTest::newRow("past the last code") << 2300;
}

void tst_Records::codeOutsideTableIsUndefined()
{
    QFETCH(int, number);
    QCOMPARE(CFOperation::cmdToStr(code(number)), QStringLiteral("undefined"));
}

// The text lookup is exact: case counts, blanks are not trimmed, and a prefix is not enough.
// "undefined" also gives 0, so the text written for an unknown code does not come back as an
// operation of its own.
void tst_Records::textOutsideTableIsZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("capitalised") << "Get";
    QTest::newRow("upper case") << "GET";
    QTest::newRow("leading blank") << " get";
    QTest::newRow("trailing blank") << "get ";
    QTest::newRow("hyphenated internal read") << "get-internal";
    QTest::newRow("undefined itself") << "undefined";
    // This literal arrives as an empty but non-null QString, while the next row passes a null one.
    // Both must give 0.
    QTest::newRow("empty") << "";
    QTest::newRow("null") << QString();
    QTest::newRow("prefix of a wire string") << "docs-getbyname-";
    QTest::newRow("number as text") << "100";
}

void tst_Records::textOutsideTableIsZero()
{
    QFETCH(QString, text);
    QCOMPARE(int(CFOperation::strToCmd(text)), 0);
}

void tst_Records::tokenFromEnvironment_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("token");
    // Needed as a column of its own because QString's == treats null and empty as equal. Comparing
    // the token alone could not tell an unset variable from one set to nothing.
    QTest::addColumn<bool>("tokenIsNull");
    QTest::newRow("unset") << false << QByteArray() << QString() << true;
    QTest::newRow("set but empty") << true << QByteArray("") << QString("") << false;
    QTest::newRow("set") << true << QByteArray("abc-123") << QString("abc-123") << false;
    // The value is taken over unchanged: surrounding blanks belong to the token and must not be
    // trimmed.
    QTest::newRow("blanks kept") << true << QByteArray(" x ") << QString(" x ") << false;
}

void tst_Records::tokenFromEnvironment()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, variable);
    QFETCH(QString, token);
    QFETCH(bool, tokenIsNull);
    // The variable has to be set before the operation is constructed, since that is when it is
    // read. In the unset row there is nothing to do, because init() has already removed it.
    if (set)
        QVERIFY(qputenv(tokenVariable, variable));

    CFOperation operation;
    QCOMPARE(operation.secureChainToken, token);
    QCOMPARE(operation.secureChainToken.isNull(), tokenIsNull);
    QCOMPARE(int(operation.cmd), 0);
    QCOMPARE(operation.res, 0);

    // A fresh operation has code 0, which the writer turns into an error. A real code is needed
    // here to see the token in an otherwise plain object.
    operation.cmd = CFOperation::Get;
    // Null and empty tokens look the same once written: both rows expect "secureChainToken":"".
    // The key is never dropped here. Keys stand in alphabetical order, because QJsonObject keeps
    // them sorted.
    const QString expected = QStringLiteral(R"({"cmd":"get","cmdParams":[],"res":0,)"
                                            R"("secureChainToken":"%1"})")
                                 .arg(token);
    QCOMPARE(compactJson(operation.toJson()), expected);
}

// Guards against caching the variable, for instance in a static. Each operation keeps the value
// current at its own construction: "first", then "second", then null after removal, and later
// changes to the environment leave the earlier objects alone.
void tst_Records::tokenReadAnewForEachOperation()
{
    QVERIFY(qputenv(tokenVariable, "first"));
    CFOperation first;
    QVERIFY(qputenv(tokenVariable, "second"));
    CFOperation second;
    qunsetenv(tokenVariable);
    CFOperation third;
    QCOMPARE(first.secureChainToken, QStringLiteral("first"));
    QCOMPARE(second.secureChainToken, QStringLiteral("second"));
    QVERIFY(third.secureChainToken.isNull());
}

// Two complete requests as they go out. They show which parts are optional: an empty cfTags,
// fields or templates list leaves no key behind, while cmdParams is written even when empty.
void tst_Records::workedExamples()
{
    CFOperation templates;
    templates.cmd = CFOperation::Templates;
    QCOMPARE(compactJson(templates.toJson()),
             QStringLiteral(R"({"cmd":"templates","cmdParams":[],"res":0,"secureChainToken":""})"));

    CFOperation tagSet;
    tagSet.cmd = CFOperation::TagSet;
    CFDeviceTag tag;
    tag.id = 7;
    tag.name = QStringLiteral("vip");
    tagSet.cfTags.append(tag);
    QCOMPARE(compactJson(tagSet.toJson()),
             QStringLiteral(R"({"cfTags":[{"id":7,"name":"vip"}],"cmd":"tag-set","cmdParams":[],)"
                            R"("res":0,"secureChainToken":""})"));
}

// Each row carries a function that fills an operation rather than a finished operation. The
// operation is then constructed inside writer(), after init() has cleared the variable for that
// row, so the token is empty unless the function sets it.
void tst_Records::writer_data()
{
    QTest::addColumn<FillOperation>("fill");
    QTest::addColumn<QString>("expected");

    // The function leaves the code at 0. The writer then puts its own error in place of "other"
    // and raises res from 0 to 1, so a request without a valid operation can't look like a
    // success.
    QTest::newRow("code 0 forces the error")
        << FillOperation([](CFOperation &op) { op.errorText = QStringLiteral("other"); })
        << R"({"cmd":"undefined","cmdParams":[],"errorText":"Unable to fill operation type",)"
           R"("res":1,"secureChainToken":""})";
    QTest::newRow("code 101 forces the error")
        << FillOperation([](CFOperation &op) { op.cmd = code(101); })
        << R"({"cmd":"undefined","cmdParams":[],"errorText":"Unable to fill operation type",)"
           R"("res":1,"secureChainToken":""})";
    // The forced error overrides only the header: res 5 becomes 1, but the parameter "p" and the
    // template are still written.
    QTest::newRow("code -100 forces the error, keeps the lists")
        << FillOperation([](CFOperation &op) {
               op.cmd = code(-100);
               op.res = 5;
               op.cmdParams << QStringLiteral("p");
               op.templates.append(CDTemplate{QStringLiteral("1"), QStringLiteral("t")});
           })
        << R"({"cmd":"undefined","cmdParams":["p"],"errorText":"Unable to fill operation type",)"
           R"("res":1,"secureChainToken":"","templates":[{"id":"1","name":"t"}]})";
    // With a known code the result and error text pass through untouched, even a negative result.
    // The error key is left out only for an empty text; a single blank is enough to keep it.
    QTest::newRow("blank error text and own result carried") << FillOperation([](CFOperation &op) {
        op.cmd = CFOperation::Get;
        op.res = -3;
        op.errorText = QStringLiteral(" ");
    }) << R"({"cmd":"get","cmdParams":[],"errorText":" ","res":-3,"secureChainToken":""})";
    // Parameters are positional, so the null string in the middle must be written as "" and
    // neither dropped nor turned into a JSON null. Otherwise "a" would move from third place to
    // second.
    QTest::newRow("parameters in list order, token as given") << FillOperation([](CFOperation &op) {
        op.cmd = CFOperation::Instances;
        op.cmdParams << QStringLiteral("b") << QString() << QStringLiteral("a");
        op.secureChainToken = QStringLiteral("tok");
    }) << R"({"cmd":"instances","cmdParams":["b","","a"],"res":0,"secureChainToken":"tok"})";
    // Default-constructed entries still count as entries. Whether a list key appears depends on
    // the number of elements, not on what they contain.
    QTest::newRow("empty template and document not created")
        << FillOperation([](CFOperation &op) {
               op.cmd = CFOperation::Instances;
               op.templates.append(CDTemplate());
               op.instances.append(CDInstance());
           })
        << R"({"cmd":"instances","cmdParams":[],"instances":[{"created":false,"id":"","name":"",)"
           R"("template":{"id":"","name":""}}],"res":0,"secureChainToken":"",)"
           R"("templates":[{"id":"","name":""}]})";
    // Of a tag only id and name are sent; the four time and user members set here must not show
    // up. The same tag is appended twice with a default one between, so merging equal tags or
    // skipping empty ones would change the output.
    QTest::newRow("tags lose times and user ids, keep order and duplicates")
        << FillOperation([](CFOperation &op) {
               op.cmd = CFOperation::TagClear;
               CFDeviceTag tag;
               tag.id = 3;
               tag.name = QStringLiteral("Prod");
               tag.creatTime = 11;
               tag.updateTime = 12;
               tag.createdByUserId = 13;
               tag.updatedByUserId = 14;
               op.cfTags << tag << CFDeviceTag() << tag;
           })
        << R"({"cfTags":[{"id":3,"name":"Prod"},{"id":0,"name":""},{"id":3,"name":"Prod"}],)"
           R"("cmd":"tag-clear","cmdParams":[],"res":0,"secureChainToken":""})";
    // Puts the same attribute in both lists, so its object must come out identical at top level
    // and nested under "attribute". Unset ids are written as null, the empty settings and options
    // as {} and [], while the empty attributeDefinitionScope leaves no key. The document's
    // documentTemplate appears under the key "template".
    QTest::newRow("device field and documentation field")
        << FillOperation([](CFOperation &op) {
               op.cmd = CFOperation::DocsSetByName;
               CFAttribute attribute;
               attribute.attributeName = QStringLiteral("owner");
               attribute.attributeType = QStringLiteral("TEXT");
               attribute.updateTime = 1700000000;
               attribute.value = QStringLiteral("Ann");
               op.fields.append(attribute);
               CDCFAttribute field;
               field.attribute = attribute;
               field.instance.id = QStringLiteral("12");
               field.instance.name = QStringLiteral("Invoices");
               field.instance.created = true;
               field.instance.documentTemplate = {QStringLiteral("34"), QStringLiteral("Billing")};
               op.cdFields.append(field);
           })
        << R"({"cdFields":[{"attribute":{"advancedSettings":{},"attributeId":null,)"
           R"("attributeName":"owner","attributeScope":"","attributeType":"TEXT","entityType":"",)"
           R"("scriptPermission":"","updateTime":1700000000,"value":"Ann","valueId":null,)"
           R"("valueOptions":[]},"instance":{"created":true,"id":"12","name":"Invoices",)"
           R"("template":{"id":"34","name":"Billing"}}}],"cmd":"docs-setbyname","cmdParams":[],)"
           R"("fields":[{"advancedSettings":{},"attributeId":null,"attributeName":"owner",)"
           R"("attributeScope":"","attributeType":"TEXT","entityType":"","scriptPermission":"",)"
           R"("updateTime":1700000000,"value":"Ann","valueId":null,"valueOptions":[]}],"res":0,)"
           R"("secureChainToken":""})";
}

void tst_Records::writer()
{
    // QFETCH needs the exact column type, which is why the FillOperation alias is used here and in
    // writer_data() alike.
    QFETCH(FillOperation, fill);
    QFETCH(QString, expected);
    CFOperation operation;
    fill(operation);
    // Compares the whole compact text, so an extra, missing or renamed key fails the row just as a
    // wrong value does.
    QCOMPARE(compactJson(operation.toJson()), expected);
}

void tst_Records::readerHeader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("res");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("cmdParams");

    QTest::newRow("only cmd and res")
        << QByteArray(R"({"cmd":"get","res":0})") << 100 << 0 << QString() << QStringList();
    // Without a known operation the reply counts as unreadable: cmd is 0, res is forced to 1 and
    // the error text becomes parseFailure.
    QTest::newRow("no keys") << QByteArray("{}") << 0 << 1 << parseFailure << QStringList();
    // The failure overrides the reply's own res 0 and "fine", yet the parameters are still read.
    // Rejecting the operation does not stop the rest of the reader.
    QTest::newRow("cmd in capitals")
        << QByteArray(R"({"cmd":"GET","res":0,"errorText":"fine","cmdParams":["kept"]})") << 0 << 1
        << parseFailure << QStringList{"kept"};
    // Only the wire string names an operation. The number 100, although it is the code of "get",
    // is not accepted in its place.
    QTest::newRow("cmd as a number")
        << QByteArray(R"({"cmd":100,"res":0})") << 0 << 1 << parseFailure << QStringList();
    QTest::newRow("cmd undefined")
        << QByteArray(R"({"cmd":"undefined","res":0})") << 0 << 1 << parseFailure << QStringList();
    QTest::newRow("agent error carried")
        << QByteArray(R"({"cmd":"set","res":1,"errorText":"Denied"})") << 200 << 1
        << QString("Denied") << QStringList();
    // An error text that is not a string reads as empty. It does not turn the reply into a parse
    // failure, because the operation itself is known.
    QTest::newRow("error text of another kind")
        << QByteArray(R"({"cmd":"set","res":1,"errorText":5})") << 200 << 1 << QString()
        << QStringList();
    // JSON has one number type, so 1.0 is the whole number 1 and is accepted. The next row's 1.5
    // is not whole and gives 0; it is neither rounded nor cut to 1.
    QTest::newRow("res 1.0") << QByteArray(R"({"cmd":"set","res":1.0})") << 200 << 1 << QString()
                             << QStringList();
    QTest::newRow("res 1.5") << QByteArray(R"({"cmd":"set","res":1.5})") << 200 << 0 << QString()
                             << QStringList();
    QTest::newRow("res as text") << QByteArray(R"({"cmd":"set","res":"1"})") << 200 << 0
                                 << QString() << QStringList();
    QTest::newRow("res true") << QByteArray(R"({"cmd":"set","res":true})") << 200 << 0 << QString()
                              << QStringList();
    QTest::newRow("res null") << QByteArray(R"({"cmd":"set","res":null})") << 200 << 0 << QString()
                              << QStringList();
    // First value above the int range: it reads as 0 instead of wrapping round to a negative
    // result. The rows after it pin both ends of the range and the first value below it.
    QTest::newRow("res 2^31") << QByteArray(R"({"cmd":"set","res":2147483648})") << 200 << 0
                              << QString() << QStringList();
    QTest::newRow("res 2^31-1") << QByteArray(R"({"cmd":"set","res":2147483647})") << 200
                                << 2147483647 << QString() << QStringList();
    // Written as a subtraction because 2147483648 does not fit an int: -2147483648 would be the
    // negation of a wider type, and the column needs an int.
    QTest::newRow("res -2^31") << QByteArray(R"({"cmd":"set","res":-2147483648})") << 200
                               << int(-2147483647 - 1) << QString() << QStringList();
    QTest::newRow("res below -2^31") << QByteArray(R"({"cmd":"set","res":-2147483649})") << 200 << 0
                                     << QString() << QStringList();
    // Elements that are not strings become empty strings and keep their place, so ["a",3,null,"a"]
    // still gives four parameters and the last stays at index 3.
    QTest::newRow("parameters of mixed kinds")
        << QByteArray(R"({"cmd":"instances","res":0,"cmdParams":["a",3,null,"a"]})") << 600 << 0
        << QString() << QStringList{"a", "", "", "a"};
    QTest::newRow("parameters not an array")
        << QByteArray(R"({"cmd":"instances","res":0,"cmdParams":"a"})") << 600 << 0 << QString()
        << QStringList();
}

void tst_Records::readerHeader()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, cmd);
    QFETCH(int, res);
    QFETCH(QString, errorText);
    QFETCH(QStringList, cmdParams);

    // objectFrom() aborts the run on malformed text, so a row can't pass merely because a typing
    // error left its reply empty.
    const CFOperation operation = CFOperation::fromJson(objectFrom(reply));
    QCOMPARE(int(operation.cmd), cmd);
    QCOMPARE(operation.res, res);
    QCOMPARE(operation.errorText, errorText);
    QCOMPARE(operation.cmdParams, cmdParams);
}

void tst_Records::readerTags_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // The time columns are qint64, and Qt Test requires the streamed value to have precisely the
    // column's type. That is why the rows write qint64(0) and not a plain 0.
    QTest::addColumn<qint64>("creatTime");
    QTest::addColumn<qint64>("updateTime");
    QTest::addColumn<int>("createdBy");
    QTest::addColumn<int>("updatedBy");

    // The update time, 1700000000123, needs more than 32 bits and so catches a reader that goes
    // through int. The unknown key "color" has to be ignored.
    QTest::newRow("every key") << QByteArray(R"({"id":7,"name":"VIP","creatTime":42,)"
                                             R"("updateTime":1700000000123,"createdByUserId":3,)"
                                             R"("updatedByUserId":4,"color":"red"})")
                               << 7 << "VIP" << qint64(42) << Q_INT64_C(1700000000123) << 3 << 4;
    QTest::newRow("id as text") << QByteArray(R"({"id":"7","name":"a"})") << 0 << "a" << qint64(0)
                                << qint64(0) << 0 << 0;
    // The int members follow the same rule as res: 2147483648 is out of range and 3.5 is not
    // whole, so both read as 0, while -1 is kept.
    QTest::newRow("fraction and overflow of 32-bit members")
        << QByteArray(R"({"id":2147483648,"createdByUserId":3.5,"updatedByUserId":-1})") << 0 << ""
        << qint64(0) << qint64(0) << 0 << -1;
    // Times, unlike the int members, accept fractions and round them: 12.6 gives 13 and -2.5 gives
    // -3. Cutting off the fraction would give 12 and -2.
    QTest::newRow("times rounded half away from zero")
        << QByteArray(R"({"creatTime":12.6,"updateTime":-2.5})") << 0 << "" << qint64(13)
        << qint64(-3) << 0 << 0;
    QTest::newRow("time as text") << QByteArray(R"({"creatTime":"42"})") << 0 << "" << qint64(0)
                                  << qint64(0) << 0 << 0;
    // 9223372036854775808 is 2^63, one more than a qint64 can hold. Times outside the range read
    // as 0 and are not clamped to the largest value.
    QTest::newRow("time beyond 64 bits")
        << QByteArray(R"({"creatTime":1e20,"updateTime":9223372036854775808})") << 0 << ""
        << qint64(0) << qint64(0) << 0 << 0;
    // An element of the wrong kind yields a default tag instead of being skipped; readerTags()
    // insists on exactly one entry for this row too.
    QTest::newRow("not an object")
        << QByteArray("5") << 0 << "" << qint64(0) << qint64(0) << 0 << 0;
}

void tst_Records::readerTags()
{
    QFETCH(QByteArray, tag);
    // The row's text is spliced in as it stands, so it may be any JSON value, such as the bare 5
    // of the last row.
    const QByteArray reply = R"({"cmd":"tag-getlist-assigned","res":0,"cfTags":[)" + tag + "]}";
    const CFOperation operation = CFOperation::fromJson(objectFrom(reply));
    // Must come before first(), which may not be called on an empty list. A failed QCOMPARE
    // returns from the test here.
    QCOMPARE(operation.cfTags.size(), 1);
    const CFDeviceTag &read = operation.cfTags.first();
    // QTEST compares with the named column of the current row, so these members need no QFETCH of
    // their own.
    QTEST(read.id, "id");
    QTEST(read.name, "name");
    QTEST(read.creatTime, "creatTime");
    QTEST(read.updateTime, "updateTime");
    QTEST(read.createdByUserId, "createdBy");
    QTEST(read.updatedByUserId, "updatedBy");
}

// Document and template ids are texts, and a number in their place reads as empty. "created" is
// true only for the JSON value true; "true" and 1 both leave it false.
void tst_Records::readerDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("templateId");
    QTest::addColumn<QString>("templateName");

    QTest::newRow("every key")
        << QByteArray(R"({"id":"12","name":"Invoices","created":true,)"
                      R"("template":{"id":"34","name":"Billing","extra":1},"extra":2})")
        << "12"
        << "Invoices" << true << "34"
        << "Billing";
    QTest::newRow("ids as numbers")
        << QByteArray(R"({"id":12,"name":"n","template":{"id":34,"name":"t"}})") << ""
        << "n" << false << ""
        << "t";
    QTest::newRow("created as text") << QByteArray(R"({"created":"true"})") << ""
                                     << "" << false << ""
                                     << "";
    QTest::newRow("created as 1") << QByteArray(R"({"created":1})") << ""
                                  << "" << false << ""
                                  << "";
    // A template of the wrong kind leaves only the template members empty. The document's own id
    // is still read.
    QTest::newRow("template not an object") << QByteArray(R"({"id":"1","template":"34"})") << "1"
                                            << "" << false << ""
                                            << "";
    QTest::newRow("no keys") << QByteArray("{}") << ""
                             << "" << false << ""
                             << "";
}

void tst_Records::readerDocuments()
{
    QFETCH(QByteArray, document);
    const QByteArray reply = R"({"cmd":"instances","res":0,"instances":[)" + document + "]}";
    const CFOperation operation = CFOperation::fromJson(objectFrom(reply));
    QCOMPARE(operation.instances.size(), 1);
    const CDInstance &read = operation.instances.first();
    QTEST(read.id, "id");
    QTEST(read.name, "name");
    QTEST(read.created, "created");
    QTEST(read.documentTemplate.id, "templateId");
    QTEST(read.documentTemplate.name, "templateName");

    // The documentation field reads its document with the same reader.
    const QByteArray fieldReply =
        R"({"cmd":"docs-getbyname","res":0,"cdFields":[{"instance":)" + document + "}]}";
    const CFOperation fieldOperation = CFOperation::fromJson(objectFrom(fieldReply));
    QCOMPARE(fieldOperation.cdFields.size(), 1);
    const CDInstance &fieldInstance = fieldOperation.cdFields.first().instance;
    // Compares with the first reading rather than with the columns: the point is that both places
    // in a reply agree, and the first reading has already been checked against the row.
    QCOMPARE(fieldInstance.id, read.id);
    QCOMPARE(fieldInstance.name, read.name);
    QCOMPARE(fieldInstance.created, read.created);
    QCOMPARE(fieldInstance.documentTemplate.id, read.documentTemplate.id);
    QCOMPARE(fieldInstance.documentTemplate.name, read.documentTemplate.name);
}

void tst_Records::readerListShapes()
{
    // Gives each list a different wrong kind: object, text, null, number and an empty object. All
    // must read as empty lists, and the object under "fields" must not be taken for a list of one.
    const CFOperation wrongKinds = CFOperation::fromJson(
        objectFrom(R"({"cmd":"getall","res":0,"fields":{"attributeName":"a"},"templates":"t",)"
                   R"("instances":null,"cdFields":7,"cfTags":{}})"));
    QVERIFY(wrongKinds.fields.isEmpty());
    QVERIFY(wrongKinds.templates.isEmpty());
    QVERIFY(wrongKinds.instances.isEmpty());
    QVERIFY(wrongKinds.cdFields.isEmpty());
    QVERIFY(wrongKinds.cfTags.isEmpty());

    // Every element gives one entry: nothing skipped, merged or de-duplicated,
    // and an unknown operation still has its lists read.
    const CFOperation elements = CFOperation::fromJson(objectFrom(
        R"({"cmd":"nope","res":0,"templates":[5,{"id":"1","name":"a"},{"id":"1","name":"a"}],)"
        R"("cdFields":[{"attribute":{"attributeName":"Owner"}}],)"
        R"("fields":[{"attributeName":"X"},{"attributeName":"x"}]})"));
    // The unknown operation "nope" turns the reply's res 0 into 1, although the lists checked
    // below were read.
    QCOMPARE(elements.res, 1);
    QCOMPARE(elements.templates.size(), 3);
    // The bare 5 becomes an empty template at index 0, so the two real ones sit at 1 and 2.
    QVERIFY(elements.templates.at(0).id.isEmpty() && elements.templates.at(0).name.isEmpty());
    QCOMPARE(elements.templates.at(1).id, QStringLiteral("1"));
    QCOMPARE(elements.templates.at(2).name, QStringLiteral("a"));
    QCOMPARE(elements.fields.size(), 2);
    // Attribute names are lower-cased on reading. "X" and "x" therefore end up with the same name,
    // and both entries must still be there.
    QCOMPARE(elements.fields.at(0).attributeName, QStringLiteral("x"));
    QCOMPARE(elements.fields.at(1).attributeName, QStringLiteral("x"));
    QCOMPARE(elements.cdFields.size(), 1);
    const CDCFAttribute &field = elements.cdFields.first();
    QCOMPARE(field.attribute.attributeName, QStringLiteral("owner"));
    // This field has an attribute but no "instance" key, and the missing document reads as a
    // default one.
    QVERIFY(field.instance.id.isEmpty() && field.instance.name.isEmpty());
    QVERIFY(!field.instance.created);
    QVERIFY(field.instance.documentTemplate.id.isEmpty());
}

// Neighbours with equal texts may share one copy; each still reads as its own.
void tst_Records::neighbouringRecordsKeepTheirOwnTexts()
{
    // Each record repeats some texts of the one before it, changes others and leaves some out. If
    // texts are shared between neighbours, a missing key must not pick up the earlier value: the
    // third field has no entityType and must read as empty, not as "NODE". The first two documents
    // differ only in their template id, 7 against 8, and the third has no template at all.
    const CFOperation operation = CFOperation::fromJson(objectFrom(
        R"({"cmd":"getall","fields":[)"
        R"({"attributeType":"TEXT","scriptPermission":"READ_WRITE","entityType":"NODE",)"
        R"("attributeScope":"GLOBAL","attributeDefinitionScope":["NODE"]},)"
        R"({"attributeType":"text","scriptPermission":"READ_ONLY","entityType":"NODE",)"
        R"("attributeScope":"","attributeDefinitionScope":["NODE"]},)"
        R"({"attributeType":"DATE","scriptPermission":"READ_ONLY",)"
        R"("attributeDefinitionScope":["NODE","X"]},)"
        R"({"attributeType":"DATE","scriptPermission":"","entityType":"NODE",)"
        R"("attributeScope":"GLOBAL","attributeDefinitionScope":[]}],)"
        R"("cdFields":[)"
        R"({"attribute":{"attributeType":"TEXT"},"instance":{"id":"1","name":"Doc",)"
        R"("template":{"id":"7","name":"Tmpl"}}},)"
        R"({"attribute":{"attributeType":"TEXT"},"instance":{"id":"1","name":"Doc",)"
        R"("template":{"id":"8","name":"Tmpl"}}},)"
        R"({"attribute":{"attributeType":"URL"},"instance":{"id":"2","name":"Doc"}}]})"));

    QStringList fields;
    // Joins each record into one line so that a mismatch shows the whole record. An empty member
    // remains visible as two bars side by side, as in "TEXT|READ_ONLY|NODE||NODE".
    for (const CFAttribute &field : operation.fields)
        fields << QStringList{field.attributeType, field.scriptPermission, field.entityType,
                              field.attributeScope,
                              field.attributeDefinitionScope.join(QLatin1Char(','))}
                      .join(QLatin1Char('|'));
    // The parentheses around the QStringList are required: braces don't protect commas from the
    // preprocessor, which would otherwise see more than two macro arguments. The second entry also
    // shows the type "text" being read as "TEXT".
    QCOMPARE(fields, (QStringList{"TEXT|READ_WRITE|NODE|GLOBAL|NODE", "TEXT|READ_ONLY|NODE||NODE",
                                  "DATE|READ_ONLY|||NODE,X", "DATE||NODE|GLOBAL|"}));

    QStringList documentFields;
    for (const CDCFAttribute &field : operation.cdFields) {
        const CDInstance &document = field.instance;
        documentFields << QStringList{field.attribute.attributeType, document.id, document.name,
                                      document.documentTemplate.id, document.documentTemplate.name}
                              .join(QLatin1Char('|'));
    }
    // The last line ends in two bars because the third document has no template; "8" or "Tmpl"
    // there would have leaked from its neighbour.
    QCOMPARE(documentFields,
             (QStringList{"TEXT|1|Doc|7|Tmpl", "TEXT|1|Doc|8|Tmpl", "URL|2|Doc||"}));
}

// An operation built from a reply must not fall back to the environment. The variable is set
// throughout, yet a reply without a token gives an empty one, so a local token can't be mistaken
// for one the agent sent.
void tst_Records::replyTokenReplacesEnvironment()
{
    QVERIFY(qputenv(tokenVariable, "from-env"));
    const CFOperation withToken =
        CFOperation::fromJson(objectFrom(R"({"cmd":"get","secureChainToken":"from-agent"})"));
    QCOMPARE(withToken.secureChainToken, QStringLiteral("from-agent"));
    const CFOperation withoutToken = CFOperation::fromJson(objectFrom(R"({"cmd":"get"})"));
    QVERIFY(withoutToken.secureChainToken.isEmpty());
    const CFOperation emptyReply = CFOperation::fromJson(QJsonObject());
    QVERIFY(emptyReply.secureChainToken.isEmpty());
    QCOMPARE(emptyReply.res, 1);
    QCOMPARE(emptyReply.errorText, parseFailure);
}

// A request object is reused for its own reply. It is filled first with lists the reply does not
// have, to show that assignment replaces the whole state and merges nothing: the old field and tag
// have to be gone afterwards.
void tst_Records::moveAssignmentTakesOverReply()
{
    QVERIFY(qputenv(tokenVariable, "from-env"));
    CFOperation request;
    request.cmd = CFOperation::GetInternal;
    request.cmdParams << QStringLiteral("request-param");
    request.fields.append(CFAttribute());
    request.cfTags.append(CFDeviceTag());

    request = CFOperation::fromJson(
        objectFrom(R"({"cmd":"getinternal","res":1,"errorText":"Busy","cmdParams":["p"],)"
                   R"("templates":[{"id":"1","name":"t"}]})"));
    QCOMPARE(int(request.cmd), int(CFOperation::GetInternal));
    QCOMPARE(request.res, 1);
    QCOMPARE(request.errorText, QStringLiteral("Busy"));
    // The request held "from-env" before the assignment. The reply has no token, and that absence
    // must be carried over as well.
    QVERIFY(request.secureChainToken.isEmpty());
    QCOMPARE(request.cmdParams, QStringList{"p"});
    QVERIFY(request.fields.isEmpty());
    QVERIFY(request.cfTags.isEmpty());
    QCOMPARE(request.templates.size(), 1);

    CFOperation source;
    source.cmd = CFOperation::TagSet;
    source.cfTags.append(CFDeviceTag());
    CFOperation target;
    // Here the source is a named object and not a temporary. Only the target is examined, since a
    // moved-from operation promises no particular content.
    target = std::move(source);
    QCOMPARE(int(target.cmd), int(CFOperation::TagSet));
    QCOMPARE(target.cfTags.size(), 1);
}

// Follows a write in two steps: read with getinternal, change one field in the reply, and send
// that same object back as set. What the caller does not touch, such as the tags, parameters and
// the agent's token, has to survive the round trip.
void tst_Records::twoStepWriteSendsReplyBack()
{
    QVERIFY(qputenv(tokenVariable, "from-env"));
    const QByteArray reply =
        R"({"cmd":"getinternal","res":0,"errorText":"","secureChainToken":"agent-token",)"
        R"("cmdParams":["p1"],"unknown":true,)"
        R"("fields":[{"attributeName":"Owner","attributeType":"text","value":"old",)"
        R"("valueId":77,"attributeId":12,"updateTime":1700000000.4,)"
        R"("scriptPermission":"READ_WRITE","attributeDefinitionScope":["NODE"],"junk":1},)"
        R"({"attributeName":"second"}],)"
        R"("cfTags":[{"id":3,"name":"VIP","creatTime":5,"updateTime":6,"createdByUserId":1,)"
        R"("updatedByUserId":2}]})";

    CFOperation request;
    request.cmd = CFOperation::GetInternal;
    // Overwrites the request completely, including the code set just above; the code is now the
    // one parsed from the reply.
    request = CFOperation::fromJson(objectFrom(reply));
    // Taken as a copy, because the list it comes from is replaced a few lines further down.
    CFAttribute field = request.fields.first();
    field.clearValue();
    request.cmd = CFOperation::Set;
    // Leaves only the edited field, so "second" is not sent back.
    request.fields = {field};

    // The reply returns in normalised form: "Owner" becomes "owner", "text" becomes "TEXT" and
    // 1700000000.4 becomes 1700000000. Unknown keys, the empty error text and the tag's times are
    // gone. clearValue() sets the value to null but keeps valueId 77 and attributeId 12, so the
    // request still refers to the same stored value.
    QCOMPARE(
        compactJson(request.toJson()),
        QStringLiteral(R"({"cfTags":[{"id":3,"name":"VIP"}],"cmd":"set","cmdParams":["p1"],)"
                       R"("fields":[{"advancedSettings":{},"attributeDefinitionScope":["NODE"],)"
                       R"("attributeId":12,"attributeName":"owner","attributeScope":"",)"
                       R"("attributeType":"TEXT","entityType":"","scriptPermission":"READ_WRITE",)"
                       R"("updateTime":1700000000,"value":null,"valueId":77,"valueOptions":[]}],)"
                       R"("res":0,"secureChainToken":"agent-token"})"));
}

// Tags are equal if they share a non-zero id, whatever their names, or if their names match
// without regard to case and are not empty. This is not transitive: (5,"a") equals (5,"b") and
// (5,"b") equals (6,"b"), but (5,"a") does not equal (6,"b"). Don't rely on it for sorting or
// hashing.
void tst_Records::tagEquality_data()
{
    QTest::addColumn<int>("idA");
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<int>("idB");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same id, different names") << 5 << "a" << 5 << "b" << true;
    QTest::newRow("same id, empty names") << 5 << "" << 5 << "" << true;
    QTest::newRow("different ids, names equal but for case") << 5 << "Prod" << 6 << "prod" << true;
    QTest::newRow("different ids, different names") << 5 << "Prod" << 6 << "Test" << false;
    QTest::newRow("no ids, names equal but for case") << 0 << "Prod" << 0 << "PROD" << true;
    QTest::newRow("one id, same name") << 9 << "prod" << 0 << "Prod" << true;
    // Id 0 means that no id is set, so two zeros are no match, and neither are two empty names.
    // Otherwise all blank tags would be equal to each other.
    QTest::newRow("no ids, empty names") << 0 << "" << 0 << "" << false;
    QTest::newRow("id and empty name against a name") << 7 << "" << 0 << "x" << false;
    QTest::newRow("trailing space") << 0 << "prod" << 0 << "prod " << false;
    // Case folding has to cover letters outside ASCII too. fromUtf8 states the encoding of the
    // literal explicitly.
    QTest::newRow("non-ASCII case")
        << 0 << QString::fromUtf8("Ärger") << 0 << QString::fromUtf8("äRGER") << true;
    // Any id other than 0 counts as set, so a test for id > 0 would be wrong here.
    QTest::newRow("negative ids equal") << -1 << "a" << -1 << "b" << true;
}

void tst_Records::tagEquality()
{
    QFETCH(int, idA);
    QFETCH(QString, nameA);
    QFETCH(int, idB);
    QFETCH(QString, nameB);
    QFETCH(bool, equal);
    CFDeviceTag a;
    a.id = idA;
    a.name = nameA;
    CFDeviceTag b;
    b.id = idB;
    b.name = nameB;
    QCOMPARE(a == b, equal);
    // Checked in both orders, because an operator that looks at the id or the empty name of one
    // side only could answer differently when swapped.
    QCOMPARE(b == a, equal);
}

// QList::indexOf uses the tag's == and returns the first match, so a tag can be looked up by name
// alone or by id alone.
void tst_Records::tagSearch()
{
    const auto tag = [](int id, const char *name) {
        CFDeviceTag made;
        made.id = id;
        made.name = QString::fromUtf8(name);
        return made;
    };
    CFDeviceTag probe;
    probe.name = QStringLiteral("prod");

    QCOMPARE(QList<CFDeviceTag>().indexOf(probe), -1);
    const QList<CFDeviceTag> list = {tag(1, "test"), tag(2, "PROD"), tag(3, "Prod")};
    // The probe has no id, so the name decides. Both "PROD" and "Prod" match, and the earlier one,
    // at index 1, is returned.
    QCOMPARE(list.indexOf(probe), 1);
    probe.name = QStringLiteral("prod ");
    QCOMPARE(list.indexOf(probe), -1);
    // The empty name can't match anything, so index 2 is found through id 3.
    QCOMPARE(list.indexOf(tag(3, "")), 2);
}

void tst_Records::documentationShortForm_data()
{
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<QString>("templateId");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    // The keys common to all rows. They are also the complete output when the document can't be
    // identified: the short form then omits the document and template keys and logs a warning, but
    // still returns an object.
    const QString base =
        QStringLiteral(R"("attributeId":9,"entityType":"DOC","value":"v","valueId":5)");
    QTest::newRow("created")
        << true << "12"
        << "34"
        << R"({"attributeId":9,"documentId":12,"entityType":"DOC","templateId":34,"value":"v",)"
           R"("valueId":5})"
        << QString();
    // Ids are kept as text but written as numbers in the short form, unlike in the full one. Text
    // that is not a decimal number gives 0; "0x22" is not read as hexadecimal 34. No warning is
    // expected.
    QTest::newRow("created, ids not decimal")
        << true << "a1"
        << "0x22"
        << R"({"attributeId":9,"documentId":0,"entityType":"DOC","templateId":0,"value":"v",)"
           R"("valueId":5})"
        << QString();
    QTest::newRow("created, ids empty")
        << true << ""
        << ""
        << R"({"attributeId":9,"documentId":0,"entityType":"DOC","templateId":0,"value":"v",)"
           R"("valueId":5})"
        << QString();
    // A document that does not exist yet has no id, so it is described by its template id and its
    // name.
    QTest::newRow("not created, by template and name")
        << false << ""
        << "34"
        << R"({"attributeId":9,"documentName":"Invoices","entityType":"DOC","templateId":34,)"
           R"("value":"v","valueId":5})"
        << QString();
    // A document id contradicts "not created". The template id 34 would be enough on its own, as
    // in the row above, but the contradiction comes first and both are left out.
    QTest::newRow("not created but with a document id")
        << false << "12"
        << "34"
        << "{" + base + "}"
        << "CDCFAttribute: detected not null docId for not instantiated doc";
    QTest::newRow("not created, document id, no template id")
        << false << "12"
        << ""
        << "{" + base + "}"
        << "CDCFAttribute: detected not null docId for not instantiated doc";
    // The test always sets the document name, so this row shows that a name without a template id
    // is not enough.
    QTest::newRow("not created, no ids")
        << false << ""
        << ""
        << "{" + base + "}"
        << "CDCFAttribute: Unable to retrieve correct template/document ID";
}

void tst_Records::documentationShortForm()
{
    QFETCH(bool, created);
    QFETCH(QString, documentId);
    QFETCH(QString, templateId);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    CDCFAttribute field;
    // Reads the attribute from JSON so that its ids are set the way a reply sets them.
    // attributeName and updateTime are supplied only to show that the short form leaves them out.
    field.attribute = CFAttribute::fromJson(
        objectFrom(R"({"value":"v","valueId":5,"attributeId":9,"entityType":"DOC",)"
                   R"("attributeName":"left out","updateTime":3})"));
    field.instance.created = created;
    field.instance.id = documentId;
    field.instance.name = QStringLiteral("Invoices");
    field.instance.documentTemplate.id = templateId;

    QJsonObject actual;
    // An empty warning column means that the call has to stay silent, which is checked rather than
    // assumed. The catcher must be alive during the call to record its messages.
    if (warning.isEmpty()) {
        const TestSupport::MessageCatcher catcher;
        actual = field.toJsonShortFormat();
        QCOMPARE(catcher.messages(), QStringList());
    } else {
        // Has to be registered before the call. Qt Test matches the text exactly and fails the
        // test if the message never arrives, so this line is a check and not just a way to keep
        // the log quiet.
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        actual = field.toJsonShortFormat();
    }
    QCOMPARE(compactJson(actual), expected);
}

// Supplies a main() without an application object, which is enough because nothing here needs an
// event loop. The .moc include that follows is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_APPLESS_MAIN(tst_Records)
#include "tst_records.moc"
