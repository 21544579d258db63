// Every command function against the scripted agent: the exact requests,
// the checks on the replies with their messages, the compute-field
// substitution, the tag search and the rendering of the last reply.

#include "agentcase.h"

#include <QTextCodec>
#include <QtTest>

using namespace AgentCase;
using CFAdaptor::CommandResult;
using CFAdaptor::OutFormat;
using TestSupport::answer;
using TestSupport::cdFieldsReply;
using TestSupport::fieldsReply;
using TestSupport::MessageCatcher;
using TestSupport::parseFailure;
using TestSupport::reply;
using TestSupport::tagsReply;

namespace {

// Both constants sit at namespace scope, so the lambdas below that capture nothing can still name
// them.
const OutFormat plain = OutFormat::Text;
const OutFormat json = OutFormat::Json;

// A device field as the agent sends it, with some of its keys replaced.
QJsonObject agentField(const QJsonObject &changes = {})
{
    // The base field is spelled as an agent reply has it, with "Disk" in capitals. The tool
    // lower-cases the name when it reads the field, so expected texts say "disk".
    QJsonObject field{{"attributeName", "Disk"},
                      {"attributeType", "TEXT"},
                      {"attributeDefinitionScope", QJsonArray{"NODE"}},
                      {"scriptPermission", "READ_WRITE"},
                      {"attributeId", 5},
                      {"valueId", 9},
                      {"updateTime", 1700000000},
                      {"value", "old"}};
    // insert() replaces the value of a key that is already there, so a row can change any default
    // above or add a key. It can't take one away, so a test that needs a key missing has to build
    // its own object.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        field.insert(it.key(), it.value());
    return field;
}

QJsonObject agentDocField(const QJsonObject &changes = {})
{
    // The changes go to the attribute alone. The instance stays the same in each row, and
    // writtenBackDoc() relies on that when it spells the instance out.
    return QJsonObject{
        {"attribute", agentField(changes)},
        {"instance", QJsonObject{{"id", "31"},
                                 {"name", "Invoices"},
                                 {"created", true},
                                 {"template", QJsonObject{{"id", "12"}, {"name", "Finance"}}}}}};
}

QJsonObject tag(int id, const QString &name)
{
    // Two keys here, creatTime and createdByUserId, are absent from what tagWrite() rows expect.
    // That is how the tests show that a tag goes back with its id and name and nothing else.
    return QJsonObject{{"id", id}, {"name", name}, {"creatTime", 111}, {"createdByUserId", 2}};
}

QJsonObject failed(const QString &cmd, int res, const QString &errorText = {})
{
    // The command is often unrelated to the request being answered, because the functions under
    // test go by res and errorText.
    QJsonObject object{{"cmd", cmd}, {"res", res}};
    // An empty text leaves the key out altogether, so a row can test a failure reply that has no
    // errorText at all and not merely an empty one.
    if (!errorText.isEmpty())
        object.insert("errorText", errorText);
    return object;
}

// agentField() as the tool writes it back, with its value as JSON text.
QString writtenBack(const QString &value)
{
    // Keys stand in alphabetical order because QJsonObject keeps them sorted, and the tests
    // compare bytes. Keys that agentField() lacks, such as advancedSettings and valueOptions,
    // appear with empty values. The value has to arrive as finished JSON: "\"new\"" with its
    // quotes for a string, or null for a cleared field.
    return QStringLiteral("{\"advancedSettings\":{},\"attributeDefinitionScope\":[\"NODE\"],"
                          "\"attributeId\":5,\"attributeName\":\"disk\",\"attributeScope\":\"\","
                          "\"attributeType\":\"TEXT\",\"entityType\":\"\","
                          "\"scriptPermission\":\"READ_WRITE\",\"updateTime\":1700000000,"
                          "\"value\":%1,\"valueId\":9,\"valueOptions\":[]}")
        .arg(value);
}

QString writtenBackDoc(const QString &value)
{
    // The device text is nested whole under "attribute", so a change to the written form of a
    // field has to be made in writtenBack() alone and reaches the documentation rows through here.
    return QStringLiteral(
               "{\"attribute\":%1,\"instance\":{\"created\":true,\"id\":\"31\","
               "\"name\":\"Invoices\",\"template\":{\"id\":\"12\",\"name\":\"Finance\"}}}")
        .arg(writtenBack(value));
}

// A write request made of an internal reply that held nothing but its list.
QByteArray fieldWrite(const QString &cmd, const QString &field, const QString &token = {})
{
    // The three texts go in through one arg() call, which fills the places in a single pass.
    // Chained calls would search the inserted field text again and could fill a percent sign found
    // there. An empty token is the default because the replies in most rows carry none.
    return QStringLiteral("{\"cmd\":\"%1\",\"cmdParams\":[],\"fields\":[%2],\"res\":0,"
                          "\"secureChainToken\":\"%3\"}")
        .arg(cmd, field, token)
        .toUtf8();
}

QByteArray docWrite(const QString &cmd, const QString &docField)
{
    // The list comes first since cdFields sorts before cmd, which is why %2 stands ahead of %1.
    // The arguments are still matched by number: cmd fills %1 and docField fills %2.
    return QStringLiteral("{\"cdFields\":[%2],\"cmd\":\"%1\",\"cmdParams\":[],\"res\":0,"
                          "\"secureChainToken\":\"\"}")
        .arg(cmd, docField)
        .toUtf8();
}

QByteArray tagWrite(const QString &cmd, const QString &tagText)
{
    // As in docWrite(), the list sorts ahead of cmd. The tag text is one object such as
    // {"id":3,"name":"Vip"}, and the brackets around it are added here.
    return QStringLiteral("{\"cfTags\":[%2],\"cmd\":\"%1\",\"cmdParams\":[],\"res\":0,"
                          "\"secureChainToken\":\"\"}")
        .arg(cmd, tagText)
        .toUtf8();
}

using Requests = QList<QByteArray>;

// Every command function once, for the tests that treat them alike.
QList<QPair<QByteArray, Command>> allCommands(OutFormat format)
{
    using namespace CFAdaptor;
    // The closures outlive this call, so they copy the format with [=]; a reference would dangle
    // once the list is returned. The first member of each pair becomes a row name and is not
    // compared with a request.
    return {
        {"get", [=] { return ipcGetCF("disk", format); }},
        {"set", [=] { return ipcSetCF("disk", "new", format); }},
        {"clear", [=] { return ipcClearCF("disk", format); }},
        {"options", [=] { return ipcOptionsCF("disk", format); }},
        {"getall", [=] { return ipcGetAll(format, {}); }},
        {"info", [=] { return ipcInfo("disk", format); }},
        {"templates", [=] { return ipcTemplatesCF(format, {}); }},
        {"documents", [=] { return ipcDocumentsCF("12", format, {}); }},
        {"docs-getbyname",
         [=] { return ipcIGetByDocumentNameCF("12", "Invoices", "Total", format); }},
        {"docs-getbytemplatename", [=] { return ipcIGetByTemplateNameCF("12", "Total", format); }},
        {"docs-getbyid", [=] { return ipcIGetByDocumentIdCF("31", "Total", format); }},
        {"docs-getallbyid", [=] { return ipcIGetAllByIdCF("31", format); }},
        {"docs-getallbyname", [=] { return ipcIGetAllByNameCF("12", "Invoices", format); }},
        {"options by template", [=] { return ipcIOptionsByTemplateNameCF("12", "Total", format); }},
        {"options by document",
         [=] { return ipcIOptionsByDocumentNameCF("12", "Invoices", "Total", format); }},
        {"org-set by template",
         [=] { return ipcISetByTemplateNameCF("12", "Total", "x", format); }},
        {"org-set by document",
         [=] { return ipcISetByDocumentNameCF("12", "Invoices", "Total", "x", format); }},
        {"org-clear by template", [=] { return ipcIClearByTemplateNameCF("12", "Total", format); }},
        {"org-clear by document",
         [=] { return ipcIClearByDocumentNameCF("12", "Invoices", "Total", format); }},
        {"tag-get", [=] { return ipcTagGet(format); }},
        {"tag-options", [=] { return ipcTagGetAll(format); }},
        {"tag-set", [=] { return ipcTagSet("vip", format); }},
        {"tag-clear", [=] { return ipcTagClear("vip", format); }},
    };
}

// The message setValue gives for a value, so that the command's wrapping of
// it is what is tested here.
QString setValueError(const QJsonObject &field, const QString &value)
{
    // The field is parsed from the same JSON the scripted agent sends, so the message depends on
    // the same type and the same limits as in the command under test.
    CFAdaptor::CFAttribute attribute = CFAdaptor::CFAttribute::fromJson(field);
    QString error;
    // An accepted value yields a text that no command prints, so a row that expects a refusal
    // fails visibly instead of matching an empty reason.
    if (attribute.setValue(value, error))
        return QStringLiteral("<accepted>");
    return error;
}

void addCommandColumns()
{
    // The rows stream their cells in this order, and Qt Test checks each cell against the type of
    // its column. A column added here needs a cell in every row of the tables that call this
    // function and a QFETCH in runRow().
    QTest::addColumn<Command>("command");
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<Requests>("requests");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
}

} // namespace

// Qt Test runs the private slots. For a slot with a partner ending in _data it first fills the
// table from that partner, then runs the slot once for each row. A new table therefore needs both
// slots, with names that agree.
class tst_Commands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows this name and calls it before each row, not once for the class.
    void init();
    void requests_data();
    void requests();
    void templateIdRule_data();
    void templateIdRule();
    void failures_data();
    void failures();
    void computeField_data();
    void computeField();
    void writeCarriesInternalReply_data();
    void writeCarriesInternalReply();
    void jsonOutput_data();
    void jsonOutput();
    void noAgent_data();
    void noAgent();
    void utf8UnderLatin1Locale();

private:
    // Kept out of the slots section on purpose of the runner: as a slot it would be started as a
    // test of its own, without a table to fetch from.
    void runRow();
};

void tst_Commands::init()
{
    // Skipping inside init() also keeps the row itself from running, so no command gets as far as
    // a socket when the directory is shared with the rest of the system.
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs a private /tmp (run through ctest)");
    // Set afresh for each row, so the requests don't depend on the environment the tests were
    // started from.
    qputenv("KORVEX_SECURE_CHAIN_TOKEN", "tok");
}

void tst_Commands::runRow()
{
    // QFETCH looks columns up by variable name and type, so these five names have to match those
    // in addCommandColumns().
    QFETCH(Command, command);
    QFETCH(QJsonArray, steps);
    QFETCH(Requests, requests);
    QFETCH(int, code);
    QFETCH(QString, text);
    const Run run = runAgainstAgent(command, steps);
    // Requests are compared ahead of the text, since a wrong request is usually the cause of a
    // wrong result. The whole list is compared, so an extra write after a failed check is caught
    // as surely as a missing one.
    QCOMPARE(run.requests, requests);
    QCOMPARE(run.result.text, text);
    QCOMPARE(run.result.code, code);
    // Nothing may be logged through Qt's message handler on the way, even when the command fails.
    QCOMPARE(run.messages, QStringList());
}

void tst_Commands::requests_data()
{
    using namespace CFAdaptor;
    // Each row holds the command, the replies in the order they are served, the requests expected,
    // the exit code and the text.
    addCommandColumns();
    const QJsonObject internal = fieldsReply("getinternal", {agentField()});
    // This reply also serves the rows that write by template name, although its cmd says
    // docs-getbyname-internal. The write they expect still has its own command, which shows that
    // the cmd of the internal reply is overwritten.
    const QJsonObject docInternal = cdFieldsReply("docs-getbyname-internal", {agentDocField()});
    // The options arrive as b, then a, and are expected as a, then b, so the rows that use them
    // show that the output is sorted. The ids and the names sort alike here, so these rows can't
    // tell which of the two decides.
    const QJsonObject colors{
        {"attributeName", "color"},
        {"valueOptions", QJsonArray{QJsonObject{{"uid", "b"}, {"name", "Blue"}},
                                    QJsonObject{{"uid", "a"}, {"name", "Amber"}}}}};

    // Blanks around the name are cut before the request is built: " disk " is sent as "disk". A
    // single field prints its bare value.
    QTest::newRow("get") << Command([] { return ipcGetCF(" disk ", plain); })
                         << QJsonArray{answer(fieldsReply("get", {agentField()}))}
                         << Requests{fieldRequest("get", "disk")} << 0 << "old";
    // A write takes two steps: an internal read fetches the field, then the same field goes back
    // with the new value. "  new \n" is trimmed to "new". The reply contains that value, yet the
    // plain output stays empty.
    QTest::newRow("set") << Command([] {
        return ipcSetCF("disk ", "  new \n", plain);
    }) << QJsonArray{answer(internal), answer(fieldsReply("set", {agentField({{"value", "new"}})}))}
                         << Requests{fieldRequest("getinternal", "disk"),
                                     fieldWrite("set", writtenBack("\"new\""))}
                         << 0 << "";
    // Clearing follows the same two steps and writes null instead of a string. The agent's reply
    // still says "old" here, to show that the value doesn't reach the output.
    QTest::newRow("clear") << Command([] {
        return ipcClearCF("disk", plain);
    }) << QJsonArray{answer(internal), answer(fieldsReply("clear", {agentField()}))}
                           << Requests{fieldRequest("getinternal", "disk"),
                                       fieldWrite("clear", writtenBack("null"))}
                           << 0 << "";
    // An empty name is sent on as it is and not refused.
    QTest::newRow("options without a name")
        << Command([] { return ipcOptionsCF("", plain); })
        << QJsonArray{answer(fieldsReply("options", {colors}))}
        << Requests{fieldRequest("options", "")} << 0 << "a=Amber\nb=Blue";
    // With "keys" the names alone are printed, one to a line and in lower case: "RAM" comes out as
    // "ram".
    QTest::newRow("getall with keys")
        << Command([] { return ipcGetAll(plain, "keys"); })
        << QJsonArray{answer(
               fieldsReply("getall", {agentField(), agentField({{"attributeName", "RAM"}})}))}
        << Requests{bareRequest("getall")} << 0 << "disk\nram";
    // The type is printed in lower case while the permission keeps the agent's spelling. Lines
    // with an empty value keep the blank after the colon, so that blank is part of the expected
    // text.
    QTest::newRow("info") << Command([] { return ipcInfo(" disk", plain); })
                          << QJsonArray{answer(fieldsReply("info", {agentField()}))}
                          << Requests{fieldRequest("info", "disk")} << 0
                          << "Attribute Id: 5\nAttribute Name: disk\nAttribute Scope: \n"
                             "Attribute Type: text\nEntity Type: \nScript Permission: READ_WRITE\n"
                             "ValueByType: old\nValueRaw: old\nValue Id: 9\nAdvanced Settings: {}\n"
                             "Value Options: \nValue Update Time: 1700000000";
    const QJsonArray templates{QJsonObject{{"id", "12"}, {"name", "Finance"}},
                               QJsonObject{{"id", "13"}, {"name", "HR"}}};
    // "values" prints the names of the templates and leaves the ids out; "keys", used for the
    // documents below, prints the ids.
    QTest::newRow("templates with values")
        << Command([] { return ipcTemplatesCF(plain, "values"); })
        << QJsonArray{answer(reply("templates", {{"templates", templates}}))}
        << Requests{bareRequest("templates")} << 0 << "Finance\nHR";
    const QJsonArray documents{QJsonObject{{"id", "31"}, {"name", "Invoices"}}};
    // The template goes out in cmdParams exactly as given, blanks included. This differs from the
    // functions below, which trim their arguments.
    QTest::newRow("documents keep blanks")
        << Command([] { return ipcDocumentsCF(" finance ", plain, "keys"); })
        << QJsonArray{answer(reply("instances", {{"instances", documents}}))}
        << Requests{bareRequest("instances", "[\" finance \"]")} << 0 << "31";
    // An empty template leaves cmdParams empty altogether; it doesn't send a list that holds an
    // empty string.
    QTest::newRow("documents without a template")
        << Command([] { return ipcDocumentsCF("", plain, "values"); })
        << QJsonArray{answer(reply("instances", {{"instances", documents}}))}
        << Requests{bareRequest("instances")} << 0 << "Invoices";
    // The three arguments are trimmed, and the template is sent twice, as id and as name, without
    // any test of what it looks like.
    QTest::newRow("docs-getbyname")
        << Command([] { return ipcIGetByDocumentNameCF("12 ", " Invoices ", " Total ", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getbyname", newDocField("Total", "", "Invoices", "12", "12"))}
        << 0 << "old";
    // A template that is plainly a name still fills both places when a document name is given too.
    // Compare the next row, where a template alone leaves the id empty.
    QTest::newRow("docs-getbyname, template by name")
        << Command([] { return ipcIGetByDocumentNameCF("finance", "Invoices", "Total", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getbyname",
                               newDocField("Total", "", "Invoices", "finance", "finance"))}
        << 0 << "old";
    // "finance" is no number, so the id is empty and only the name is filled. The table of
    // templateIdRule() covers that decision value by value.
    QTest::newRow("docs-getbytemplatename")
        << Command([] { return ipcIGetByTemplateNameCF(" finance", "Total ", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getbytemplatename", {agentDocField()}))}
        << Requests{docRequest("docs-getbytemplatename",
                               newDocField("Total", "", "", "", "finance"))}
        << 0 << "old";
    // The document id replaces both names, so the template and document names are sent empty.
    QTest::newRow("docs-getbyid") << Command([] {
        return ipcIGetByDocumentIdCF(" 31 ", "Total", plain);
    }) << QJsonArray{answer(cdFieldsReply("docs-getbyid", {agentDocField()}))}
                                  << Requests{docRequest("docs-getbyid",
                                                         newDocField("Total", "31", "", "", ""))}
                                  << 0 << "old";
    // An empty field name asks for the whole document. The output then has the form name=value,
    // "disk=old", even when the list holds a single field.
    QTest::newRow("docs-getallbyid")
        << Command([] { return ipcIGetAllByIdCF("31", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getallbyid", {agentDocField()}))}
        << Requests{docRequest("docs-getallbyid", newDocField("", "31", "", "", ""))} << 0
        << "disk=old";
    // Here the template fills the id place alone and the name place stays empty, even for
    // "finance".
    QTest::newRow("docs-getallbyname")
        << Command([] { return ipcIGetAllByNameCF(" finance ", " Invoices", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getallbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getallbyname", newDocField("", "", "Invoices", "finance", ""))}
        << 0 << "disk=old";
    // This entry has no instance at all; rendering the options has to cope with that.
    const QJsonObject colorField{{"attribute", colors}};
    QTest::newRow("options by template")
        << Command([] { return ipcIOptionsByTemplateNameCF("12", " Color", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-optionsbytemplatename", {colorField}))}
        << Requests{docRequest("docs-optionsbytemplatename",
                               newDocField("Color", "", "", "12", "12"))}
        << 0 << "a=Amber\nb=Blue";
    // The same request command as for the options by template; what differs is the document name,
    // and that the template fills both places although it is not a number.
    QTest::newRow("options by document")
        << Command(
               [] { return ipcIOptionsByDocumentNameCF("finance", "Invoices", "Color", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-optionsbytemplatename", {colorField}))}
        << Requests{docRequest("docs-optionsbytemplatename",
                               newDocField("Color", "", "Invoices", "finance", "finance"))}
        << 0 << "a=Amber\nb=Blue";

    // The request takes its names from the arguments, but the write sends back the field and the
    // instance as the internal reply gave them. That is why "Invoices" appears in the write though
    // no document was named. The value is trimmed, as for device fields.
    QTest::newRow("org-set by template")
        << Command([] { return ipcISetByTemplateNameCF("12", " Total", "  new  ", plain); })
        << QJsonArray{answer(docInternal),
                      answer(cdFieldsReply("docs-setbytemplatename", {agentDocField()}))}
        << Requests{docRequest("docs-getbytemplatename-internal",
                               newDocField("Total", "", "", "12", "12")),
                    docWrite("docs-setbytemplatename", writtenBackDoc("\"new\""))}
        << 0 << "";
    // The document name chooses another pair of commands: docs-getbyname-internal for the read and
    // docs-setbyname for the write. The template is put in both places again.
    QTest::newRow("org-set by document")
        << Command(
               [] { return ipcISetByDocumentNameCF("finance", "Invoices", "Total", "new", plain); })
        << QJsonArray{answer(docInternal),
                      answer(cdFieldsReply("docs-setbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getbyname-internal",
                               newDocField("Total", "", "Invoices", "finance", "finance")),
                    docWrite("docs-setbyname", writtenBackDoc("\"new\""))}
        << 0 << "";
    // The id stays empty for "finance", as in the plain read by template name, so the internal
    // read follows the same rule.
    QTest::newRow("org-clear by template")
        << Command([] { return ipcIClearByTemplateNameCF("finance", "Total", plain); })
        << QJsonArray{answer(docInternal),
                      answer(cdFieldsReply("docs-clearbytemplatename", {agentDocField()}))}
        << Requests{docRequest("docs-getbytemplatename-internal",
                               newDocField("Total", "", "", "", "finance")),
                    docWrite("docs-clearbytemplatename", writtenBackDoc("null"))}
        << 0 << "";
    // Null is written here too, and the reply, which still holds "old", prints nothing.
    QTest::newRow("org-clear by document")
        << Command([] { return ipcIClearByDocumentNameCF("12", "Invoices", "Total", plain); })
        << QJsonArray{answer(docInternal),
                      answer(cdFieldsReply("docs-clearbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getbyname-internal",
                               newDocField("Total", "", "Invoices", "12", "12")),
                    docWrite("docs-clearbyname", writtenBackDoc("null"))}
        << 0 << "";
    // Ids and names are both out of order, so the two listing rows show that tags are printed as
    // the agent sent them, unsorted, with equal names kept.
    const QJsonArray tags{tag(4, "prod"), tag(3, "Vip"), tag(5, "VIP")};
    QTest::newRow("tag-get") << Command([] { return ipcTagGet(plain); })
                             << QJsonArray{answer(tagsReply("tag-getlist-assigned", tags))}
                             << Requests{bareRequest("tag-getlist-assigned")} << 0
                             << "prod\nVip\nVIP";
    QTest::newRow("tag-options") << Command([] { return ipcTagGetAll(plain); })
                                 << QJsonArray{answer(tagsReply("tag-getlist-available", tags))}
                                 << Requests{bareRequest("tag-getlist-available")} << 0
                                 << "prod\nVip\nVIP";
    // The first of two names equal but for case is sent, with the agent's
    // id and spelling; the write reply shows its tags and no field values.
    QJsonObject tagSetReply = tagsReply("tag-set", {tag(3, "Vip")});
    tagSetReply.insert("fields", QJsonArray{agentField()});
    // " vIP " is trimmed to "vIP" and compared without regard to case. The search passes "prod",
    // stops at id 3 and never gets to id 5. What is sent is "Vip", not what was typed.
    QTest::newRow("tag-set") << Command([] {
        return ipcTagSet(" vIP ", plain);
    }) << QJsonArray{answer(tagsReply("tag-getlist-available-internal", tags)), answer(tagSetReply)}
                             << Requests{bareRequest("tag-getlist-available-internal"),
                                         tagWrite("tag-set", "{\"id\":3,\"name\":\"Vip\"}")}
                             << 0 << "Vip";
    // A tag to clear is looked for among the assigned tags, while a tag to set is looked for among
    // the available ones. The reply has an empty list, so the output is empty.
    QTest::newRow("tag-clear") << Command([] { return ipcTagClear("prod", plain); })
                               << QJsonArray{answer(
                                                 tagsReply("tag-getlist-assigned-internal", tags)),
                                             answer(tagsReply("tag-clear", {}))}
                               << Requests{bareRequest("tag-getlist-assigned-internal"),
                                           tagWrite("tag-clear", "{\"id\":4,\"name\":\"prod\"}")}
                               << 0 << "";
}

void tst_Commands::requests()
{
    runRow();
}

void tst_Commands::templateIdRule_data()
{
    // One template argument, then the id and the name the request should carry for it. The id is
    // filled when the trimmed text reads as a decimal integer other than zero within 32 signed
    // bits; the name is filled in either case.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("12") << "12"
                        << "12"
                        << "12";
    QTest::newRow("blanks around 7") << " 7 "
                                     << "7"
                                     << "7";
    // The text is tested as a number but sent as text, so the plus sign stays, and so do the zeros
    // of "007" below.
    QTest::newRow("+7") << "+7"
                        << "+7"
                        << "+7";
    QTest::newRow("007") << "007"
                         << "007"
                         << "007";
    // Negative numbers count as ids; the only integer that is turned down for its value is zero.
    QTest::newRow("-5") << "-5"
                        << "-5"
                        << "-5";
    // The largest signed 32-bit value is still an id. The list below has the next number,
    // 2147483648, which no longer fits and is treated as a name.
    QTest::newRow("2147483647") << "2147483647"
                                << "2147483647"
                                << "2147483647";
    // None of these has blanks around it, so the name expected is the argument itself. The list
    // covers zero in three spellings, numbers with a tail, a fraction or a group separator,
    // hexadecimal, plain words and the empty text.
    for (const char *notAnId :
         {"0", "00", "-0", "12abc", "1.5", "1,234", "2147483648", "0x1f", "finance", ""})
        QTest::newRow(notAnId) << notAnId << "" << notAnId;
    QTest::newRow("blanks around finance") << " finance "
                                           << ""
                                           << "finance";
}

// All four functions that name a template alone fill its id by the rule.
void tst_Commands::templateIdRule()
{
    using namespace CFAdaptor;
    QFETCH(QString, argument);
    QFETCH(QString, id);
    QFETCH(QString, name);
    // Capturing by reference is fine here because the list is used up while the fetched values are
    // still in scope. Set and clear share one command, since the request examined is the internal
    // read with which both begin.
    const QList<QPair<QString, Command>> byTemplate{
        {"docs-getbytemplatename",
         [&] { return ipcIGetByTemplateNameCF(argument, "Total", plain); }},
        {"docs-optionsbytemplatename",
         [&] { return ipcIOptionsByTemplateNameCF(argument, "Total", plain); }},
        {"docs-getbytemplatename-internal",
         [&] { return ipcISetByTemplateNameCF(argument, "Total", "x", plain); }},
        {"docs-getbytemplatename-internal",
         [&] { return ipcIClearByTemplateNameCF(argument, "Total", plain); }},
    };
    for (const auto &function : byTemplate) {
        // A refusal as the first reply ends all four functions after one request, so a single
        // scripted step is enough and set and clear never get to their write.
        const Run run = runAgainstAgent(function.second, {answer(failed("get", 1, "stop"))});
        // A mismatch returns from the test, so the functions after it in the list are not tried
        // for that row.
        QCOMPARE(run.requests,
                 Requests{docRequest(function.first, newDocField("Total", "", "", id, name))});
        QCOMPARE(run.result.text, QStringLiteral("stop"));
    }
}

void tst_Commands::failures_data()
{
    using namespace CFAdaptor;
    addCommandColumns();
    // The commands that several rows share. Some ask for JSON on purpose: a failed check has to
    // give its plain message in that format too.
    const Command get = [] { return ipcGetCF("disk", plain); };
    const Command getJson = [] { return ipcGetCF("disk", json); };
    const Command set = [] { return ipcSetCF("disk", "new", plain); };
    const Command clear = [] { return ipcClearCF("disk", json); };
    const Command docGet = [] { return ipcIGetByDocumentNameCF("12", "Invoices", "Total", json); };
    const Command docSet = [] {
        return ipcISetByDocumentNameCF("12", "Invoices", "Total", "new", plain);
    };
    const Command tagSet = [] { return ipcTagSet("vip", plain); };
    // These lists hold one request each. Used as the whole expectation of a failing write, such a
    // list proves that nothing was sent after the read.
    const Requests oneGet{fieldRequest("get", "disk")};
    const Requests oneInternal{fieldRequest("getinternal", "disk")};
    const Requests oneDocGet{
        docRequest("docs-getbyname", newDocField("Total", "", "Invoices", "12", "12"))};
    const Requests oneDocInternal{
        docRequest("docs-getbyname-internal", newDocField("Total", "", "Invoices", "12", "12"))};
    const Requests oneTagRead{bareRequest("tag-getlist-available-internal")};

    // Read checks.
    QTest::newRow("get: res 1") << get << QJsonArray{answer(failed("get", 1, "boom"))} << oneGet
                                << 1 << "boom";
    // Without an errorText the output is empty, so the exit code is the only sign of the failure.
    QTest::newRow("get: res 2 without text")
        << get << QJsonArray{answer(failed("get", 2))} << oneGet << 1 << "";
    // The agent closes the connection without answering. That counts as a reply that can't be
    // parsed and gives its message with code 1.
    QTest::newRow("get: no reply")
        << get << QJsonArray{QJsonObject{{"close", true}}} << oneGet << 1 << parseFailure;
    // Success with an empty list is an error for a read of one field; the res of 0 doesn't save
    // it.
    QTest::newRow("get: no field") << getJson << QJsonArray{answer(fieldsReply("get", {}))}
                                   << oneGet << 1 << "Undefined field";
    QTest::newRow("get: write-only")
        << getJson
        << QJsonArray{answer(
               fieldsReply("get", {agentField({{"scriptPermission", "WRITE_ONLY"}})}))}
        << oneGet << 1 << "Unable to read write-only attribute";
    // The permission is compared with regard to case, so "write_only" is not recognised and the
    // value is printed.
    QTest::newRow("get: write-only in lower case")
        << get
        << QJsonArray{answer(
               fieldsReply("get", {agentField({{"scriptPermission", "write_only"}})}))}
        << oneGet << 0 << "old";
    // The permission check looks at the first field alone. The second one is write-only, and its
    // value "b" is printed all the same.
    QTest::newRow("get: only the second write-only")
        << get
        << QJsonArray{answer(fieldsReply(
               "get",
               {agentField(), agentField({{"scriptPermission", "WRITE_ONLY"}, {"value", "b"}})}))}
        << oneGet << 0 << "old\nb";
    // Documentation reads go through the same three checks as device reads, shown by this row and
    // the two that follow.
    QTest::newRow("docs-getbyname: res 2")
        << docGet << QJsonArray{answer(failed("docs-getbyname", 2, "two"))} << oneDocGet << 1
        << "two";
    QTest::newRow("docs-getbyname: no field")
        << docGet << QJsonArray{answer(cdFieldsReply("docs-getbyname", {}))} << oneDocGet << 1
        << "Undefined field";
    QTest::newRow("docs-getbyname: write-only")
        << docGet
        << QJsonArray{answer(cdFieldsReply("docs-getbyname",
                                           {agentDocField({{"scriptPermission", "WRITE_ONLY"}})}))}
        << oneDocGet << 1 << "Unable to read write-only attribute";
    // Functions without checks render whatever comes.
    QTest::newRow("options by document: no field")
        << Command([] { return ipcIOptionsByDocumentNameCF("12", "Invoices", "Total", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-optionsbytemplatename", {}))}
        << Requests{docRequest("docs-optionsbytemplatename",
                               newDocField("Total", "", "Invoices", "12", "12"))}
        << 0 << "";
    // A failure that still has its list. This function makes no check, so it prints "disk=old",
    // the errorText is not shown, and the res appears only as exit code 1.
    QJsonObject allFailed = cdFieldsReply("docs-getallbyid", {agentDocField()});
    allFailed.insert("res", 2);
    allFailed.insert("errorText", "hidden");
    QTest::newRow("docs-getallbyid: res 2 renders the list")
        << Command([] { return ipcIGetAllByIdCF("31", plain); }) << QJsonArray{answer(allFailed)}
        << Requests{docRequest("docs-getallbyid", newDocField("", "31", "", "", ""))} << 1
        << "disk=old";
    // In JSON an unchecked failure is printed as the whole reply, with the errorText as one of its
    // keys. The list is left out because the reply had none, and no token is shown.
    QTest::newRow("options: res 1")
        << Command([] { return ipcOptionsCF("disk", json); })
        << QJsonArray{answer(failed("options", 1, "nope"))}
        << Requests{fieldRequest("options", "disk")} << 1
        << "{\"cmd\":\"options\",\"cmdParams\":[],\"errorText\":\"nope\","
           "\"res\":1}";
    // Tag reads do check the res: the bare text is printed although JSON was asked for, unlike the
    // options row above.
    QTest::newRow("tag-get: res 2 as JSON")
        << Command([] { return ipcTagGet(json); })
        << QJsonArray{answer(failed("tag-getlist-assigned", 2, "no tags"))}
        << Requests{bareRequest("tag-getlist-assigned")} << 1 << "no tags";

    // Write checks of device fields.
    QTest::newRow("set: res 1") << set << QJsonArray{answer(failed("getinternal", 1, "denied"))}
                                << oneInternal << 1 << "denied";
    QTest::newRow("set: no field") << set << QJsonArray{answer(fieldsReply("getinternal", {}))}
                                   << oneInternal << 1 << "Undefined field";
    // The refusal comes after the read and before the write, because the permission is known only
    // from the internal reply.
    QTest::newRow("set: read-only")
        << set
        << QJsonArray{answer(
               fieldsReply("getinternal", {agentField({{"scriptPermission", "READ_ONLY"}})}))}
        << oneInternal << 1 << "Unable to update read-only attribute";
    // The message says 'Device' where the data says NODE. A field whose scopes don't include NODE
    // is refused, here with ORGANIZATION alone.
    QTest::newRow("clear: no device scope")
        << clear
        << QJsonArray{answer(fieldsReply(
               "getinternal",
               {agentField({{"attributeDefinitionScope", QJsonArray{"ORGANIZATION"}}})}))}
        << oneInternal << 1 << "Unable to update attribute without 'Device' definition scope";
    // The write-only test belongs to reads; a write goes through. The expected bytes are the usual
    // ones with the permission swapped, since the field is sent back as it was read.
    QTest::newRow("set: write-only is written")
        << set
        << QJsonArray{answer(fieldsReply("getinternal",
                                         {agentField({{"scriptPermission", "WRITE_ONLY"}})})),
                      answer(fieldsReply("set", {}))}
        << Requests{oneInternal.first(),
                    fieldWrite("set", writtenBack("\"new\"").replace("READ_WRITE", "WRITE_ONLY"))}
        << 0 << "";
    // The name holds "%1" and "%2" so that a message put together by repeated substitution would
    // fill them with the wrong text.
    const QJsonObject numeric =
        agentField({{"attributeType", "NUMERIC"}, {"attributeName", "Disk %1 %2"}});
    // The value is trimmed before it is tried, so the reason is worked out for "abc". The
    // placeholders in the name have to come out untouched.
    QTest::newRow("set: value refused, name with placeholders")
        << Command([] { return ipcSetCF("disk", " abc ", plain); })
        << QJsonArray{answer(fieldsReply("getinternal", {numeric}))} << oneInternal << 1
        << "Wrong value format for field 'disk %1 %2': " + setValueError(numeric, "abc");
    // A failed write reply that has fields but no errorText: the code is 1, and the text is empty,
    // not the field's value.
    QJsonObject setFailed = fieldsReply("set", {agentField()});
    setFailed.insert("res", 2);
    QTest::newRow("set: write reply res 2")
        << set << QJsonArray{answer(fieldsReply("getinternal", {agentField()})), answer(setFailed)}
        << Requests{oneInternal.first(), fieldWrite("set", writtenBack("\"new\""))} << 1 << "";

    // Documentation writes: no scope test, no substitution.
    QTest::newRow("org-set: res 1") << docSet << QJsonArray{answer(failed("get", 1, "denied"))}
                                    << oneDocInternal << 1 << "denied";
    QTest::newRow("org-set: no field")
        << docSet << QJsonArray{answer(cdFieldsReply("docs-getbyname-internal", {}))}
        << oneDocInternal << 1 << "Undefined field";
    QTest::newRow("org-set: read-only")
        << docSet
        << QJsonArray{answer(cdFieldsReply("docs-getbyname-internal",
                                           {agentDocField({{"scriptPermission", "READ_ONLY"}})}))}
        << oneDocInternal << 1 << "Unable to update read-only attribute";
    // The message names 'disk', the attribute found in the reply, and not "Total", which was asked
    // for.
    QTest::newRow("org-set: refused")
        << Command([] { return ipcISetByDocumentNameCF("12", "Invoices", "Total", "abc", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getbyname-internal",
                                           {agentDocField({{"attributeType", "NUMERIC"}})}))}
        << oneDocInternal << 1
        << "Wrong value format for field 'disk': " +
               setValueError(agentField({{"attributeType", "NUMERIC"}}), "abc");
    // An empty scope list would stop a device write, but here it is written. The key then
    // disappears from the written field, hence the replace() in the row below.
    const QJsonObject noScope = agentDocField({{"attributeDefinitionScope", QJsonArray()}});
    QJsonObject docSetFailed = cdFieldsReply("docs-setbyname", {agentDocField()});
    docSetFailed.insert("res", 2);
    // The internal reply has two fields; the first is cleared and written, and the one with
    // "second" is dropped. The failed write gives code 1 without printing any value.
    QTest::newRow("org-clear: no scope is written, write reply res 2 blanked")
        << Command([] { return ipcIClearByDocumentNameCF("12", "Invoices", "Total", plain); })
        << QJsonArray{answer(cdFieldsReply("docs-getbyname-internal",
                                           {noScope, agentDocField({{"value", "second"}})})),
                      answer(docSetFailed)}
        << Requests{oneDocInternal.first(),
                    docWrite("docs-clearbyname",
                             writtenBackDoc("null").replace(
                                 "\"attributeDefinitionScope\":[\"NODE\"],", ""))}
        << 1 << "";

    // Tag writes.
    QTest::newRow("tag-set: res 1")
        << tagSet << QJsonArray{answer(failed("get", 1, "denied"))} << oneTagRead << 1 << "denied";
    // An empty tag list has its own message, different from a list in which the name isn't found.
    QTest::newRow("tag-set: no tags")
        << tagSet << QJsonArray{answer(tagsReply("tag-getlist-available-internal", {}))}
        << oneTagRead << 1 << "Undefined field";
    // The whole name has to match: "vip" is not taken as the beginning of "vip2".
    QTest::newRow("tag-set: not found")
        << tagSet
        << QJsonArray{answer(tagsReply("tag-getlist-available-internal", {tag(3, "vip2")}))}
        << oneTagRead << 1 << "No tag with this name found";
    // "  " is trimmed to an empty name, and that matches nothing, even though both tags offered
    // have empty names. Otherwise the first of them would be set.
    QTest::newRow("tag-set: no name")
        << Command([] { return CFAdaptor::ipcTagSet("  ", plain); })
        << QJsonArray{answer(tagsReply("tag-getlist-available-internal", {tag(3, ""), tag(0, "")}))}
        << oneTagRead << 1 << "No tag with this name found";
    // The argument is compared with names and not with ids, so "3" doesn't find the tag whose id
    // is 3.
    QTest::newRow("tag-set: digits are a name")
        << Command([] { return CFAdaptor::ipcTagSet("3", plain); })
        << QJsonArray{answer(tagsReply("tag-getlist-available-internal", {tag(3, "vip")}))}
        << oneTagRead << 1 << "No tag with this name found";
    QJsonObject tagFailed = failed("tag-set", 1, "refused");
    // Once the write has been sent, its errorText is what the user sees.
    QTest::newRow("tag-set: write reply res 1")
        << tagSet
        << QJsonArray{answer(tagsReply("tag-getlist-available-internal", {tag(3, "vip")})),
                      answer(tagFailed)}
        << Requests{oneTagRead.first(), tagWrite("tag-set", "{\"id\":3,\"name\":\"vip\"}")} << 1
        << "refused";
}

void tst_Commands::failures()
{
    runRow();
}

void tst_Commands::computeField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QJsonObject>("lookupReply");
    QTest::addColumn<QString>("lookupName"); // empty: no lookup expected
    QTest::addColumn<QString>("written");    // empty: no write expected
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Read-only and without the device scope: the value is used all the same.
    const QJsonObject other{{"attributeName", "Other Field"},
                            {"attributeType", "TEXT"},
                            {"scriptPermission", "READ_ONLY"},
                            {"value", "  looked up  "}};
    const QJsonObject found = fieldsReply("get", {other});
    // Two underscores at each end mark the value as the name of another field. What lies between
    // is sent in lower case, and the value found there is written to "disk".
    QTest::newRow("name with blanks") << "__Other Field__" << found << "other field"
                                      << "looked up" << 0 << "";
    // Each pair of underscores is taken out, not just the outer two: "__a__b__" gives "ab".
    QTest::newRow("every marker removed") << "__a__b__" << found << "ab"
                                          << "looked up" << 0 << "";
    // Pairs are removed from the left: the first two of "___x___" go and one stays, then two of
    // the last three go and one stays, which leaves "_x_".
    QTest::newRow("three underscores") << "___x___" << found << "_x_"
                                       << "looked up" << 0 << "";
    // Two characters are enough to count as both the opening and the closing mark. The name is
    // then empty, and the lookup is still made with it.
    QTest::newRow("two underscores alone") << "__" << found << ""
                                           << "looked up" << 0 << "";
    // The marks are looked for before the value is trimmed. With a blank in front it isn't a field
    // name, and after trimming the text "__x__" itself is written.
    QTest::newRow("leading blank: literal") << " __x__" << QJsonObject() << ""
                                            << "__x__" << 0 << "";
    // The end is tested just as strictly: a line feed after the last mark makes the value literal,
    // and the trim then removes it.
    QTest::newRow("final line feed: literal") << "__x__\n"
                                              << QJsonObject() << ""
                                              << "__x__" << 0 << "";
    // A failed lookup ends the command with the lookup's own text. The expected list then holds
    // the internal read and the lookup, but no write.
    QTest::newRow("lookup res 1") << "__x__" << failed("get", 1, "no such") << "x"
                                  << "" << 1 << "no such";
    QTest::newRow("lookup without field") << "__x__" << fieldsReply("get", {}) << "x"
                                          << "" << 1 << "Undefined compute field";
    // The same field with one key changed, so the permission alone accounts for the refusal; the
    // READ_ONLY original is accepted as a source.
    QJsonObject writeOnly = other;
    writeOnly.insert("scriptPermission", "WRITE_ONLY");
    QTest::newRow("lookup write-only") << "__x__" << fieldsReply("get", {writeOnly}) << "x"
                                       << "" << 1 << "Unable to get write-only compute field";
}

// The lookup is a fresh request with the environment's token; the write
// carries the internal reply's token.
void tst_Commands::computeField()
{
    QFETCH(QString, value);
    QFETCH(QJsonObject, lookupReply);
    QFETCH(QString, lookupName);
    QFETCH(QString, written);
    QFETCH(int, code);
    QFETCH(QString, text);
    // The reply decides whether a lookup is expected, not the name, because the row with two
    // underscores alone looks up an empty name. Literal rows pass an empty object.
    const bool lookup = !lookupReply.isEmpty();
    QJsonObject internal = fieldsReply("getinternal", {agentField()});
    // A token different from the environment's, so that the write shows which of the two it took.
    internal.insert("secureChainToken", "agent");
    QJsonArray steps{answer(internal)};
    Requests expected{fieldRequest("getinternal", "disk")};
    // The steps have to be added in this order, since replies are served in sequence: the internal
    // read, then the lookup, then the write.
    if (lookup) {
        steps << answer(lookupReply);
        expected << fieldRequest("get", lookupName);
    }
    if (!written.isEmpty()) {
        steps << answer(fieldsReply("set", {agentField()}));
        // The quotes make the text a JSON string. Nothing is escaped, so a row must not expect a
        // value with quotes or backslashes in it.
        expected << fieldWrite("set", writtenBack('"' + written + '"'), "agent");
    }
    const Run run =
        runAgainstAgent([&] { return CFAdaptor::ipcSetCF("disk", value, plain); }, steps);
    QCOMPARE(run.requests, expected);
    // With three expected requests this compares against 1, 1, 1; with two, against 1, 1.
    QCOMPARE(run.connections, QVector<int>(expected.size(), 1).toList());
    QCOMPARE(run.result.text, text);
    QCOMPARE(run.result.code, code);
    QCOMPARE(run.messages, QStringList());
}

void tst_Commands::writeCarriesInternalReply_data()
{
    using namespace CFAdaptor;
    QTest::addColumn<Command>("command");
    QTest::addColumn<QJsonObject>("internalReply");
    QTest::addColumn<QByteArray>("write");

    // What an internal reply may hold besides its list. The errorText comes with a res of 0, so it
    // also shows that a text alone doesn't make a reply a failure.
    const QJsonObject extras{
        {"secureChainToken", "agent-token"},
        {"cmdParams", QJsonArray{"p1", "p2"}},
        {"errorText", "note"},
        {"templates", QJsonArray{QJsonObject{{"id", "12"}, {"name", "Finance"}}}},
        {"instances", QJsonArray{QJsonObject{{"id", "31"}, {"name", "Invoices"}}}},
    };
    // The reply is taken by value, so the extras go into a copy. A key present in both takes the
    // value from the extras.
    auto with = [&extras](QJsonObject internal) {
        for (auto it = extras.begin(); it != extras.end(); ++it)
            internal.insert(it.key(), it.value());
        return internal;
    };
    // Everything but the written list, in the order the keys sort.
    const QString kept = "\"cmdParams\":[\"p1\",\"p2\"],\"errorText\":\"note\"";
    // The instance isn't echoed as received: it is read and written again, which adds created as
    // false and an empty template to the id and name that were sent.
    const QString instances =
        "\"instances\":[{\"created\":false,\"id\":\"31\",\"name\":\"Invoices\","
        "\"template\":{\"id\":\"\",\"name\":\"\"}}]";
    const QString tail = "\"res\":0,\"secureChainToken\":\"agent-token\","
                         "\"templates\":[{\"id\":\"12\",\"name\":\"Finance\"}]}";

    // The second field, with the value "two", must not be in the write: the list is cut down to
    // the one field that was changed. The tag beside it stays, but loses its two extra keys.
    QJsonObject device = fieldsReply("getinternal", {agentField(), agentField({{"value", "two"}})});
    device.insert("cfTags", QJsonArray{tag(3, "vip")});
    QTest::newRow("device set")
        << Command([] { return ipcSetCF("disk", "new", plain); }) << with(device)
        << QString("{\"cfTags\":[{\"id\":3,\"name\":\"vip\"}],\"cmd\":\"set\"," + kept +
                   ",\"fields\":[" + writtenBack("\"new\"") + "]," + instances + "," + tail)
               .toUtf8();
    // The device field added here has to come back with "old", since the new value belongs to the
    // documentation field alone.
    QJsonObject doc = cdFieldsReply("docs-getbytemplatename-internal", {agentDocField()});
    doc.insert("fields", QJsonArray{agentField()});
    QTest::newRow("org-set keeps fields")
        << Command([] { return ipcISetByTemplateNameCF("finance", "Total", "new", plain); })
        << with(doc)
        << QString("{\"cdFields\":[" + writtenBackDoc("\"new\"") +
                   "],\"cmd\":\"docs-setbytemplatename\"," + kept + ",\"fields\":[" +
                   writtenBack("\"old\"") + "]," + instances + "," + tail)
               .toUtf8();
    // "VIP" matches the second tag, so the written list holds id 3 and "prod" is gone.
    QJsonObject tags = tagsReply("tag-getlist-assigned-internal", {tag(4, "prod"), tag(3, "vip")});
    tags.insert("fields", QJsonArray{agentField()});
    QTest::newRow("tag-clear keeps fields")
        << Command([] { return ipcTagClear("VIP", plain); }) << with(tags)
        << QString("{\"cfTags\":[{\"id\":3,\"name\":\"vip\"}],\"cmd\":\"tag-clear\"," + kept +
                   ",\"fields\":[" + writtenBack("\"old\"") + "]," + instances + "," + tail)
               .toUtf8();
    // A reply without a token leads to a write with an empty one. The token from the environment
    // isn't put in its place, though init() has set it.
    QTest::newRow("no token in the internal reply")
        << Command([] { return ipcClearCF("disk", plain); })
        << fieldsReply("getinternal", {agentField()}) << fieldWrite("clear", writtenBack("null"));
}

void tst_Commands::writeCarriesInternalReply()
{
    QFETCH(Command, command);
    QFETCH(QJsonObject, internalReply);
    QFETCH(QByteArray, write);
    // The reply to the write says "get" and has no list; res 0 is enough for success.
    const Run run = runAgainstAgent(command, {answer(internalReply), answer(reply("get"))});
    // This has to come before the access below: if the write was never sent, the comparison
    // returns here instead of reading past the end of the list. The first request is left to the
    // other tables.
    QCOMPARE(run.requests.size(), 2);
    QCOMPARE(run.requests.at(1), write);
    QCOMPARE(run.result.code, 0);
}

void tst_Commands::jsonOutput_data()
{
    using namespace CFAdaptor;
    addCommandColumns();
    QJsonObject getReply = fieldsReply("get", {agentField()});
    // The token must not show up in the output, while the cmdParams added below must.
    getReply.insert("secureChainToken", "agent");
    getReply.insert("cmdParams", QJsonArray{"p"});
    QTest::newRow("get") << Command([] { return ipcGetCF("disk", json); })
                         << QJsonArray{answer(getReply)} << Requests{fieldRequest("get", "disk")}
                         << 0
                         << "{\"cmd\":\"get\",\"cmdParams\":[\"p\"],\"fields\":[" +
                                writtenBack("\"old\"") + "],\"res\":0}";
    const QJsonObject internal = fieldsReply("getinternal", {agentField()});
    QJsonObject setReply = fieldsReply("set", {agentField({{"value", "new"}})});
    setReply.insert("secureChainToken", "agent");
    // JSON output of a set keeps the value from the write reply, where the plain output prints
    // nothing.
    QTest::newRow("set keeps values")
        << Command([] { return ipcSetCF("disk", "new", json); })
        << QJsonArray{answer(internal), answer(setReply)}
        << Requests{fieldRequest("getinternal", "disk"), fieldWrite("set", writtenBack("\"new\""))}
        << 0
        << "{\"cmd\":\"set\",\"cmdParams\":[],\"fields\":[" + writtenBack("\"new\"") +
               "],\"res\":0}";
    // The reply still holds "old", but the output shows null, so a clear blanks the values before
    // it prints them.
    QTest::newRow("clear blanks values")
        << Command([] { return ipcClearCF("disk", json); })
        << QJsonArray{answer(internal), answer(fieldsReply("clear", {agentField()}))}
        << Requests{fieldRequest("getinternal", "disk"), fieldWrite("clear", writtenBack("null"))}
        << 0
        << "{\"cmd\":\"clear\",\"cmdParams\":[],\"fields\":[" + writtenBack("null") +
               "],\"res\":0}";
    const QJsonObject docInternal = cdFieldsReply("docs-getbyname-internal", {agentDocField()});
    // The reply holds "old" although "new" was written. The output shows "old", so it is the
    // agent's answer that is printed and not the value sent.
    QTest::newRow("org-set keeps values")
        << Command([] { return ipcISetByDocumentNameCF("12", "Invoices", "Total", "new", json); })
        << QJsonArray{answer(docInternal),
                      answer(cdFieldsReply("docs-setbyname", {agentDocField()}))}
        << Requests{docRequest("docs-getbyname-internal",
                               newDocField("Total", "", "Invoices", "12", "12")),
                    docWrite("docs-setbyname", writtenBackDoc("\"new\""))}
        << 0
        << "{\"cdFields\":[" + writtenBackDoc("\"old\"") +
               "],\"cmd\":\"docs-setbyname\",\"cmdParams\":[],\"res\":0}";
    // The two extra keys that tag() puts in are gone here as well, just as they are from a write.
    QTest::newRow("tag-get")
        << Command([] { return ipcTagGet(json); })
        << QJsonArray{answer(tagsReply("tag-getlist-assigned", {tag(3, "vip")}))}
        << Requests{bareRequest("tag-getlist-assigned")} << 0
        << "{\"cfTags\":[{\"id\":3,\"name\":\"vip\"}],\"cmd\":\"tag-getlist-assigned\","
           "\"cmdParams\":[],\"res\":0}";
}

void tst_Commands::jsonOutput()
{
    runRow();
}

void tst_Commands::noAgent_data()
{
    QTest::addColumn<Command>("command");
    // The row keeps its own copies of the name and the command, so the list may go once the loop
    // ends. No agent is started for these rows.
    for (const auto &entry : allCommands(json))
        QTest::newRow(entry.first.constData()) << entry.second;
}

// No agent: the plain message, also when JSON is asked for.
void tst_Commands::noAgent()
{
    QFETCH(Command, command);
    // The catcher has to exist before the command runs, or a message logged during the connection
    // attempt would be missed.
    const MessageCatcher catcher;
    const CommandResult result = command();
    QCOMPARE(result.code, 1);
    // The fixed part is 38 characters long, so a longer text means that a reason follows it. The
    // reason itself comes from the system and is not compared. A JSON object would fail at the
    // first character.
    QVERIFY2(result.text.startsWith("Unable to establish IPC to the agent: ") &&
                 result.text.size() > 38,
             qPrintable(result.text));
    QCOMPARE(catcher.messages(), QStringList());
}

// The read by template name uses UTF-8 on the socket like its sisters,
// whatever the locale: the agent speaks UTF-8.
void tst_Commands::utf8UnderLatin1Locale()
{
    // The locale codec is global to the process, so it is kept here and put back for the tests
    // that follow.
    QTextCodec *const previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // The check mark in the value doesn't exist in ISO-8859-1, so a reply decoded or encoded with
    // the locale's codec couldn't come through whole. The umlauts in the two names test the
    // request in the same way.
    const Run run = runAgainstAgent(
        [] { return CFAdaptor::ipcIGetByTemplateNameCF("größe", "Maß", plain); },
        {answer(cdFieldsReply("docs-getbytemplatename", {agentDocField({{"value", "Grüße ✓"}})}))});
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // Latin-1 set for the rest of the run.
    QTextCodec::setCodecForLocale(previous);
    QCOMPARE(run.requests, Requests{docRequest("docs-getbytemplatename",
                                               newDocField("Maß", "", "", "", "größe"))});
    QCOMPARE(run.result.text, QStringLiteral("Grüße ✓"));
    QCOMPARE(run.result.code, 0);
}

// Sets up a QCoreApplication without any GUI, so the tests run without a display. The moc output
// has to be included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_Commands)
#include "tst_commands.moc"
