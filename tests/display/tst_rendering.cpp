/*
 * Checks the text that CFOperation::toString builds from a reply held in memory, with no agent or
 * socket involved. Small builders fill a CFOperation, and the tests pass it a filter string and
 * compare the whole result. The command code picks which lists are rendered and how, the result
 * code decides between them and the error text, and the filter then cuts each item. Most tests are
 * table driven, with a data slot supplying rows to the test of the same name.
 */
#include "customfieldsadaptor.h"

#include <QJsonDocument>
#include <QTest>

using namespace CFAdaptor;

namespace {

CFAttribute attribute(const QString &name, const QString &type, const QJsonValue &value)
{
    // Only these four members are set; the rest keep their defaults. infoTwoAttributes relies on
    // that, expecting an empty scope and a zero update time for its second attribute.
    CFAttribute attr;
    attr.attributeName = name;
    attr.attributeType = type;
    attr.value = value;
    attr.updateTime = 0;
    return attr;
}

CFAttribute textField(const QString &value)
{
    return attribute(QStringLiteral("f"), QStringLiteral("TEXT"), value);
}

CDCFAttribute docField(const CFAttribute &attr)
{
    CDCFAttribute field;
    field.attribute = attr;
    field.instance.id = QStringLiteral("d1");
    field.instance.name = QStringLiteral("Doc One");
    return field;
}

CDTemplate templ(const QString &id, const QString &name)
{
    CDTemplate t;
    t.id = id;
    t.name = name;
    return t;
}

CDInstance instance(const QString &id, const QString &name)
{
    CDInstance d;
    d.id = id;
    d.name = name;
    return d;
}

CFDeviceTag tag(int id, const QString &name)
{
    CFDeviceTag t;
    t.id = id;
    t.name = name;
    t.creatTime = 1700000000;
    t.updateTime = 1700000001;
    t.createdByUserId = 5;
    t.updatedByUserId = 6;
    return t;
}

// Takes a plain int so that tables can feed codes such as 9999 or -5 through the cast. The result
// code must start at 0, because 1 makes toString return the error text instead of the lists.
CFOperation reply(int code)
{
    CFOperation op;
    op.cmd = static_cast<CFOperation::OperationType>(code);
    op.res = 0;
    return op;
}

// One reply carrying every list, so each code shows which of them it renders.
CFOperation fullReply(int code)
{
    CFOperation op = reply(code);
    CFAttribute cpu =
        attribute(QStringLiteral("cpu"), QStringLiteral("TEXT"), QStringLiteral("fast"));
    // Inserted as b, then a, while the expected texts list a first: options come out ordered by
    // key, not by insertion.
    cpu.valueOptions.insert(QStringLiteral("b"), QStringLiteral("Beta"));
    cpu.valueOptions.insert(QStringLiteral("a"), QStringLiteral("Alpha"));
    op.fields << cpu;
    op.templates << templ(QStringLiteral("t1"), QStringLiteral("Tmpl One"));
    op.instances << instance(QStringLiteral("d1"), QStringLiteral("Doc One"));
    CFAttribute owner =
        attribute(QStringLiteral("owner"), QStringLiteral("TEXT"), QStringLiteral("ann"));
    // A different option from those of cpu, so a line "x=Xray" can only come from the document
    // field and "a=Alpha" only from the device field.
    owner.valueOptions.insert(QStringLiteral("x"), QStringLiteral("Xray"));
    op.cdFields << docField(owner);
    op.cfTags << tag(7, QStringLiteral("vip"));
    op.cmdParams << QStringLiteral("param");
    op.secureChainToken = QStringLiteral("token");
    // Must stay hidden while the result code is 0; resultCode and errorTextShownAsIs bring it out
    // by setting 1.
    op.errorText = QStringLiteral("not shown");
    return op;
}

// Adds one row per code, named after the code, so a failure names the code at fault. Both columns
// must be declared before the call. The text is converted to QString because the streamed type has
// to match the column type.
void addCodes(std::initializer_list<int> codes, const char *expected)
{
    for (int code : codes)
        QTest::addRow("%d", code) << code << QString::fromUtf8(expected);
}

} // namespace

class tst_Rendering : public QObject {
    Q_OBJECT

private slots:
    void layoutByCode_data();
    void layoutByCode();
    void filters_data();
    void filters();
    void trimming_data();
    void trimming();
    void resultCode_data();
    void resultCode();
    void errorTextShownAsIs();
    void blankedWriteReplyIsEmpty();
    void infoTwoAttributes();
    void pairLinesKeepPlaceholders_data();
    void pairLinesKeepPlaceholders();
};

void tst_Rendering::layoutByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    // These codes, negative and large ones included, show just the device field's value; the other
    // lists are ignored.
    addCodes({0, 100, 150, 200, 250, 750, 950, 2025, 2075, 9999, -5}, "fast");
    addCodes({400}, "cpu=fast");
    // Here the options replace the value, so "fast" is absent, whereas the document codes 1075 and
    // 1175 print "fast" first and then the document field's options.
    addCodes({300}, "a=Alpha\nb=Beta");
    addCodes({500}, "fast\nt1=Tmpl One");
    addCodes({600}, "fast\nd1=Doc One");
    addCodes({1075, 1175}, "fast\nx=Xray");
    // Document fields show the bare value here but name and value for 810 and 820. The device
    // field comes first in both cases.
    addCodes({700, 800, 900, 1000, 1050, 1100, 1150}, "fast\nann");
    addCodes({810, 820}, "fast\nowner=ann");
    addCodes({2000, 2050, 2100, 2200}, "fast\nvip");
}

void tst_Rendering::layoutByCode()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    const CFOperation op = fullReply(code);
    QCOMPARE(op.toString(QString()), expected);
}

void tst_Rendering::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The filter works on whole items, not lines. "keys" keeps what precedes the first "=", so
    // "id7=a=b" gives "id7" and "l1\nl2=v" gives "l1\nl2". "values" keeps what follows the last
    // one, giving "b" and "v", which is why "l1" vanishes there.
    QTest::newRow("none") << QString() << "plain\nl1\nl2=v\nid7=a=b\nt2=x";
    QTest::newRow("keys") << "keys"
                          << "plain\nl1\nl2\nid7\nt2";
    QTest::newRow("values") << "values"
                            << "plain\nv\nb\nx";
    // Filter names are case sensitive, and an unknown one, even a single blank, yields empty text
    // rather than unfiltered output.
    QTest::newRow("Keys") << "Keys"
                          << "";
    QTest::newRow("VALUES") << "VALUES"
                            << "";
    QTest::newRow("stdin") << "stdin"
                           << "";
    QTest::newRow("key") << "key"
                         << "";
    QTest::newRow("blank") << " "
                           << "";
}

void tst_Rendering::filters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    CFOperation op = reply(CFOperation::Templates);
    // A line without "=" passes whole; an item with a line break keeps it.
    op.fields << textField(QStringLiteral("plain")) << textField(QStringLiteral("l1\nl2=v"));
    op.templates << templ(QStringLiteral("id7"), QStringLiteral("a=b"))
                 << templ(QStringLiteral("t2"), QStringLiteral("x"));
    QCOMPARE(op.toString(filter), expected);
}

void tst_Rendering::trimming_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    // Items are joined with line breaks first and the whole text is trimmed afterwards. Here the
    // joined text is "\na\n\nb\n", so the outer breaks go and the empty line between a and b
    // stays.
    QTest::newRow("outer empty items vanish, inner stay")
        << QStringList{"", "a", "", "b", ""} << "a\n\nb";
    QTest::newRow("blanks only at the ends of the whole text")
        << QStringList{"  a ", " b\t "} << "a \n b";
    QTest::newRow("line breaks inside a value") << QStringList{"\n x\ny \n"} << "x\ny";
    QTest::newRow("all empty") << QStringList{"", " ", ""} << "";
    QTest::newRow("no items") << QStringList{} << "";
}

void tst_Rendering::trimming()
{
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    CFOperation op = reply(CFOperation::Get);
    for (const QString &value : values)
        op.fields << textField(value);
    QCOMPARE(op.toString(QString()), expected);
}

void tst_Rendering::resultCode_data()
{
    QTest::addColumn<int>("res");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << "t1=Tmpl One";
    // Only exactly 1 selects the error text; other non-zero codes, negative ones too, still render
    // the lists.
    QTest::newRow("2 renders like 0") << 2 << "t1=Tmpl One";
    QTest::newRow("-1 renders like 0") << -1 << "t1=Tmpl One";
    QTest::newRow("1 shows the error text") << 1 << "not shown";
}

void tst_Rendering::resultCode()
{
    QFETCH(int, res);
    QFETCH(QString, expected);
    CFOperation op = fullReply(CFOperation::Templates);
    // Device fields are printed ahead of templates, so leaving them in would add "fast" to each
    // expected text.
    op.fields.clear();
    op.res = res;
    QCOMPARE(op.toString(QString()), expected);
}

void tst_Rendering::errorTextShownAsIs()
{
    CFOperation op = fullReply(CFOperation::Templates);
    op.res = 1;
    op.errorText = QStringLiteral("  Field a=b missing\n");
    // Neither the filter nor the trimming touches error text; "keys" would otherwise have left
    // "Field a".
    QCOMPARE(op.toString(QStringLiteral("keys")), QStringLiteral("  Field a=b missing\n"));
    // An empty error text gives an empty result; there is no fallback to the template lines.
    op.errorText.clear();
    QCOMPARE(op.toString(QString()), QString());
}

// Null values render as empty strings whatever the type. Three of them join to two line breaks,
// which trimming removes. A layout that printed names would leave "a=" and fail.
void tst_Rendering::blankedWriteReplyIsEmpty()
{
    CFOperation device = reply(CFOperation::Set);
    device.fields << attribute(QStringLiteral("a"), QStringLiteral("CHECKBOX"), QJsonValue())
                  << attribute(QStringLiteral("b"), QStringLiteral("WYSIWYG"), QJsonValue())
                  << attribute(QStringLiteral("c"), QStringLiteral("NUMERIC"), QJsonValue());
    QCOMPARE(device.toString(QString()), QString());

    CFOperation doc = reply(CFOperation::DocsSetByName);
    doc.cdFields << docField(attribute(QStringLiteral("d"), QStringLiteral("DATE"), QJsonValue()))
                 << docField(attribute(QStringLiteral("e"), QStringLiteral("TEXT"), QJsonValue()));
    QCOMPARE(doc.toString(QString()), QString());
}

// Each attribute takes twelve lines, with no blank line between the two. Empty entries keep the
// blank after their colon, since trimming only reaches the ends of the whole text.
void tst_Rendering::infoTwoAttributes()
{
    CFOperation op = reply(CFOperation::Info);
    CFAttribute disk = attribute(QStringLiteral("disk space"), QStringLiteral("DECIMAL"), 12.5);
    disk.attributeId = 42;
    disk.attributeScope = QStringLiteral("NODE");
    disk.entityType = QStringLiteral("NODE");
    disk.scriptPermission = QStringLiteral("READ_WRITE");
    // Printed with six significant digits, so 1234567 becomes 1.23457e+06 while 123456 below still
    // fits unchanged.
    disk.valueId = 1234567;
    // QJsonObject keeps its keys sorted, so max is printed before min although the source text has
    // them the other way round.
    disk.advancedSettings = QJsonDocument::fromJson("{\"min\":1,\"max\":9}").object();
    disk.valueOptions.insert(QStringLiteral("b"), QStringLiteral("Beta"));
    disk.valueOptions.insert(QStringLiteral("a"), QStringLiteral("Alpha"));
    disk.updateTime = 1700000000;
    CFAttribute note =
        attribute(QStringLiteral("note"), QStringLiteral("TEXT"), QStringLiteral("hi"));
    note.attributeId = QStringLiteral("42"); // a string id is not a number
    note.valueId = 123456;
    op.fields << disk << note;

    const QStringList expected{
        "Attribute Id: 42",
        "Attribute Name: disk space",
        "Attribute Scope: NODE",
        "Attribute Type: decimal",
        "Entity Type: NODE",
        "Script Permission: READ_WRITE",
        "ValueByType: 12.5",
        "ValueRaw: as double: 12.5 / as long: 12",
        "Value Id: 1.23457e+06",
        "Advanced Settings: {\"max\":9,\"min\":1}",
        "Value Options: a=Alpha; b=Beta",
        "Value Update Time: 1700000000",
        "Attribute Id: 0",
        "Attribute Name: note",
        "Attribute Scope: ",
        "Attribute Type: text",
        "Entity Type: ",
        "Script Permission: ",
        "ValueByType: hi",
        "ValueRaw: hi",
        "Value Id: 123456",
        "Advanced Settings: {}",
        "Value Options: ",
        "Value Update Time: 0",
    };
    const QString text = op.toString(QString());
    // Two attributes of twelve lines each. Checked ahead of the full text so that a missing or
    // extra line shows up as a plain count.
    QCOMPARE(text.split(QLatin1Char('\n')).size(), 24);
    QCOMPARE(text, expected.join(QLatin1Char('\n')));
}

// Guards against building a pair line with chained QString::arg calls. With key "%1" and value
// "x", "%1=%2" would still read "%1=%2" after the first call, and the second would then turn it
// into "x=%2" instead of "%1=x".
void tst_Rendering::pairLinesKeepPlaceholders_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option uid %1") << int(CFOperation::Options) << "%1"
                                   << "x"
                                   << "%1=x";
    QTest::newRow("option uid %2, name %1") << int(CFOperation::Options) << "%2"
                                            << "%1"
                                            << "%2=%1";
    QTest::newRow("template id %1") << int(CFOperation::Templates) << "t%1"
                                    << "n"
                                    << "t%1=n";
    QTest::newRow("field name %1") << int(CFOperation::GetAll) << "%1"
                                   << "5"
                                   << "%1=5";
    QTest::newRow("doc field name %1") << int(CFOperation::DocsGetAllById) << "a%1"
                                       << "5"
                                       << "a%1=5";
}

void tst_Rendering::pairLinesKeepPlaceholders()
{
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    CFOperation op = reply(code);
    CFAttribute field = attribute(key, QStringLiteral("TEXT"), value);
    // No else follows, because the field carrying the option must still be appended to the device
    // fields below.
    if (code == CFOperation::Options)
        field.valueOptions.insert(key, value);
    // The pair goes only into the list under test; a device field added here as well would print
    // an extra line before the template.
    if (code == CFOperation::Templates)
        op.templates << templ(key, value);
    else if (code == CFOperation::DocsGetAllById)
        op.cdFields << docField(field);
    else
        op.fields << field;
    QCOMPARE(op.toString(QString()), expected);
}

// Runs the tests without creating an application object, which is enough as nothing here needs an
// event loop. The moc include after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_APPLESS_MAIN(tst_Rendering)
#include "tst_rendering.moc"
