// The command line end to end: which request each command line makes the tool
// send to the agent, and what the tool prints and returns.
#include "replies.h"
#include "testagent.h"
#include "toolcase.h"
#include "toolrun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using CliTest::requestsMismatch;
using CliTest::runBoundMs;
using CliTest::toolEnvironment;
using TestSupport::answer;
using TestSupport::cdFieldsReply;
using TestSupport::fieldsReply;
using TestSupport::reply;
using TestSupport::runTool;
using TestSupport::tagsReply;
using TestSupport::ToolRun;

namespace {

// Runs the built tool against a scripted test agent and checks the requests it sends, its output
// and its exit status. Data rows give the command line, the standard input and the agent's
// replies; verifyRun() plays one row for dispatch, modifiers and encodings, while verifyRefused()
// serves the command lines that must fail before a request is sent. The helpers below build
// replies and expected requests as JSON, and expected requests are subsets, so members they leave
// out go unchecked. A write takes two exchanges, an internal read followed by the write, and
// scripts and expected requests list them in that order.
const QByteArray undefinedCommandText = "Undefined command. Call 'korvexal-cli help' to get help\n";

// A writable device field that holds multi-line text without limits, so the
// value of a write reaches the agent as typed (trimmed).
QJsonObject textField(const QString &name, const QJsonValue &value = QJsonValue::Null)
{
    // The value defaults to null, which the scripts use for the reply to a write, where the tool
    // prints just an empty line.
    return {{"attributeName", name},
            {"attributeType", "TEXT_MULTILINE"},
            {"attributeDefinitionScope", QJsonArray{"NODE"}},
            {"scriptPermission", "READ_WRITE"},
            {"value", value}};
}

QJsonObject docField(const QString &name, const QJsonValue &value = QJsonValue::Null)
{
    // The names are capitalised and full, unlike the words the tool sends on the first read
    // ("finance", "Q1"). That difference lets docWriteRequests() show that the write uses the
    // agent's element and not the typed words.
    const QJsonObject document{{"id", "d1"},
                               {"name", "Q1 Report"},
                               {"created", true},
                               {"template", QJsonObject{{"id", "4"}, {"name", "Finance"}}}};
    return {{"attribute", textField(name, value)}, {"instance", document}};
}

// Wraps each reply as an agent step, keeping the order: the first reply answers the tool's first
// request, the second reply its second.
QJsonArray steps(std::initializer_list<QJsonObject> replies)
{
    QJsonArray result;
    for (const QJsonObject &agentReply : replies)
        result << answer(agentReply);
    return result;
}

// What a request names, as a subset of its JSON object.
QJsonObject fieldRequest(const QString &cmd, const QJsonObject &field)
{
    // Arrays are compared at equal length, so the request must hold exactly one field, even though
    // that field may have further members.
    return {{"cmd", cmd}, {"fields", QJsonArray{field}}};
}

QJsonObject named(const QString &name)
{
    return {{"attributeName", name}};
}

// A write of the device field "motd": the internal read names it, the write
// carries the value.
QJsonArray setScript()
{
    // The old value is there to be replaced; no expected request mentions it, so a tool that sent
    // it back would fail the comparison with setRequests().
    return steps({fieldsReply("getinternal", {textField("motd", "old")}),
                  fieldsReply("set", {textField("motd")})});
}

QJsonArray setRequests(const QString &value)
{
    // Both requests expect "motd" in lower case, including in the rows that type "MOTD". The value
    // belongs to the second request alone.
    return {fieldRequest("getinternal", named("motd")),
            fieldRequest("set", {{"attributeName", "motd"}, {"value", value}})};
}

// Builds the expected request for one documentation field. An empty document stands for addressing
// by template alone, and the request must then still carry an empty instance name.
QJsonObject docRequest(const QString &cmd, const QString &attribute, const QString &document,
                       const QJsonObject &templ, const QJsonObject &extra = {})
{
    QJsonObject attributePart = named(attribute);
    // Reads pass no extra members. A write passes the value: for "owner" and "Ann Lee" the
    // attribute becomes {"attributeName":"owner","value":"Ann Lee"}. An extra member with a name
    // already present would replace it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        attributePart.insert(it.key(), it.value());
    const QJsonObject instance{{"name", document}, {"template", templ}};
    return {{"cmd", cmd},
            {"cdFields",
             QJsonArray{QJsonObject{{"attribute", attributePart}, {"instance", instance}}}}};
}

QJsonObject byName(const QString &name)
{
    // Used where the field is addressed by template. As the comparison is by subset, an id in the
    // request would go unnoticed here.
    return {{"name", name}};
}

QJsonObject byIdAndName(const QString &text)
{
    // Used where a document is named: the one typed template word has to appear both as the id and
    // as the name.
    return {{"id", text}, {"name", text}};
}

// A documentation-field write of the field "owner": the agent's internal reply
// holds it in document "Q1 Report" of template 4 "Finance".
QJsonArray docWriteScript(const QString &readCmd, const QString &writeCmd)
{
    // The first reply supplies the element to be written back, so its command must be the read
    // that fits the address, by template or by document.
    return steps({cdFieldsReply(readCmd, {docField("owner", "old")}),
                  cdFieldsReply(writeCmd, {docField("owner")})});
}

// The internal read names the field as typed; the write sends the agent's
// element back with the new value.
QJsonArray docWriteRequests(const QString &readCmd, const QString &document,
                            const QJsonObject &templ, const QString &writeCmd,
                            const QJsonValue &value)
{
    // With "Q1" typed as the document, the read asks for "Owner" in "Q1", while the write names
    // "owner" in "Q1 Report" with template id "4", all taken from the reply in docWriteScript(). A
    // value of null expects a clear.
    return {docRequest(readCmd, "Owner", document, templ),
            docRequest(writeCmd, "owner", "Q1 Report", {{"id", "4"}, {"name", "Finance"}},
                       {{"value", value}})};
}

QJsonObject cmdOnly(const QString &cmd)
{
    // Checks the command and nothing else, for requests whose other members do not matter to the
    // row.
    return {{"cmd", cmd}};
}

const QJsonArray twoTemplates{QJsonObject{{"id", "7"}, {"name", "Finance"}},
                              QJsonObject{{"id", "9"}, {"name", "Staff"}}};
// Uses the first entry of twoTemplates, so it has to stay below it: objects in one source file are
// initialised in the order of their definition.
const QJsonArray oneDocument{QJsonObject{
    {"id", "3"}, {"name", "Q1 Report"}, {"created", true}, {"template", twoTemplates.at(0)}}};
// The id is a number here, whereas the template and document ids are strings. The tag rows expect
// this object back in "cfTags" as the agent gave it.
const QJsonObject alphaTag{{"id", 5}, {"name", "Alpha"}};

} // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void init();

    void dispatch_data();
    // A failed QVERIFY or QCOMPARE returns from verifyRun() but not from its caller, so the call
    // has to stay the last statement here.
    void dispatch() { verifyRun(); }
    void modifiers_data();
    void modifiers() { verifyRun(); }
    void encodings_data();
    void encodings() { verifyRun(); }

    void wrongCount_data();
    void wrongCount();
    void undefinedCommand_data();
    void undefinedCommand();
    void standardInputIsReadFirst_data();
    void standardInputIsReadFirst();

private:
    // Kept out of the slots section, because Qt Test runs private slots without arguments as tests
    // of their own.
    void addRunColumns();
    void verifyRun();
    void verifyRefused(const QByteArray &expectedErr);
};

void tst_CommandLine::init()
{
    // The agent's socket has a fixed path in /tmp, so in a shared /tmp two runs could get in each
    // other's way.
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs a private /tmp for the test agent's socket");
}

// One row: the command line, standard input (null: left open, never read),
// the agent's replies, the requests expected at the agent (subsets of their
// JSON objects), and the exit status and exact output of the run.
void tst_CommandLine::addRunColumns()
{
    // Each row must stream its values in this order and with exactly these types. That is why the
    // rows spell out QByteArray("...") for output: Qt Test would store a bare literal as a
    // QString, which does not match the column.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QJsonArray>("script");
    QTest::addColumn<QJsonArray>("requests");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
}

void tst_CommandLine::verifyRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QJsonArray, script);
    QFETCH(QJsonArray, requests);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Started before the tool, so the socket already exists when the tool tries to connect.
    TestSupport::TestAgent agent(script);
    QVERIFY(agent.start());
    // The fixed environment makes locale and token independent of the caller; the encoding rows
    // and the token row rely on it.
    const ToolRun run = runTool(arguments, input, runBoundMs, toolEnvironment());
    QVERIFY2(run.finished, "the tool did not finish");
    // Requests are compared before the output, so a failure names the first wrong request and not
    // the output that follows from it. The error text comes next, as it tells more than a missing
    // output would.
    const QString difference = requestsMismatch(agent.requests(), requests);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
}

// One row per way the command word and argument count choose a command.
void tst_CommandLine::dispatch_data()
{
    addRunColumns();
    // Has to remain a null array, not an empty one: null leaves standard input open. A command
    // that read it by mistake would hang until the time bound and fail the check for a finished
    // run.
    const QByteArray none;
    // What a successful command prints when it has nothing to show: a single line feed, not empty
    // output.
    const QByteArray emptyLine = "\n";

    // For "get" the number of words picks the request: one names a device field, two a template
    // and an attribute, three a template, a document and an attribute.
    QTest::newRow("get: device field, name lower-cased")
        << QStringList{"get", "CPU"} << none
        << steps({fieldsReply("get", {textField("cpu", "x86")})})
        << QJsonArray{fieldRequest("get", named("cpu"))} << 0 << QByteArray("x86\n")
        << QByteArray();
    QTest::newRow("get: by template, attribute keeps its case")
        << QStringList{"get", "Finance", "Owner"} << none
        << steps({cdFieldsReply("docs-getbytemplatename", {docField("owner", "Ann")})})
        << QJsonArray{docRequest("docs-getbytemplatename", "Owner", "", byName("finance"))} << 0
        << QByteArray("Ann\n") << QByteArray();
    // The template is sent in lower case as "finance", but the document and the attribute keep
    // their typed case.
    QTest::newRow("get: by template and document")
        << QStringList{"get", "Finance", "Q1 Report", "Owner"} << none
        << steps({cdFieldsReply("docs-getbyname", {docField("owner", "Ann")})})
        << QJsonArray{docRequest("docs-getbyname", "Owner", "Q1 Report", byIdAndName("finance"))}
        << 0 << QByteArray("Ann\n") << QByteArray();

    // Trimming removes the two leading blanks and the closing line feeds, while the empty line in
    // the middle stays. The words after the name are dropped because the value comes from standard
    // input.
    QTest::newRow("set: piped, further arguments ignored")
        << QStringList{"set", "--stdin", "MOTD", "ignored", "words"}
        << QByteArray("  Line one\n\nLine two\n\n") << setScript()
        << setRequests("Line one\n\nLine two") << 0 << emptyLine << QByteArray();
    // The joining blank is added between arguments, and the two blanks inside the last argument
    // survive: "Two", "words" and "and  spaces" give "Two words and  spaces".
    QTest::newRow("set: arguments joined with single blanks")
        << QStringList{"set", "MOTD", "Two", "words", "and  spaces"} << none << setScript()
        << setRequests("Two words and  spaces") << 0 << emptyLine << QByteArray();
    QTest::newRow("set: no value is the empty value")
        << QStringList{"set", "motd"} << none << setScript() << setRequests("") << 0 << emptyLine
        << QByteArray();
    // A new request carries the environment's token; the write carries back
    // the token of the agent's own internal reply.
    QJsonObject internalReply = fieldsReply("getinternal", {textField("motd", "old")});
    // Differs from the token in the environment, so the second request shows which of the two the
    // tool used for the write.
    internalReply.insert("secureChainToken", "agent-token");
    QTest::newRow("set: tokens from the environment, then from the agent")
        << QStringList{"set", "motd", "hi"} << none
        << steps({internalReply, fieldsReply("set", {textField("motd")})})
        << QJsonArray{QJsonObject{{"cmd", "getinternal"}, {"secureChainToken", "cli-test-token"}},
                      QJsonObject{{"cmd", "set"}, {"secureChainToken", "agent-token"}}}
        << 0 << emptyLine << QByteArray();

    // The write carries JSON null, which a default QJsonValue is, in contrast to the empty string
    // that "set" without a value sends.
    QTest::newRow("clear: further arguments ignored")
        << QStringList{"clear", "MOTD", "extra"} << none
        << steps({fieldsReply("getinternal", {textField("motd", "old")}),
                  fieldsReply("clear", {textField("motd")})})
        << QJsonArray{fieldRequest("getinternal", named("motd")),
                      fieldRequest("clear", {{"attributeName", "motd"}, {"value", QJsonValue()}})}
        << 0 << emptyLine << QByteArray();

    // The agent lists Blue before Red, yet the expected output begins with u1=Red, so it follows
    // neither the order of the reply nor that of the names.
    const QJsonObject colour{
        {"attributeName", "colour"},
        {"attributeType", "DROPDOWN"},
        {"valueOptions", QJsonArray{QJsonObject{{"uid", "u2"}, {"name", "Blue"}},
                                    QJsonObject{{"uid", "u1"}, {"name", "Red"}}}}};
    QTest::newRow("options: named, further arguments ignored")
        << QStringList{"options", "Colour", "extra"} << none
        << steps({fieldsReply("options", {colour})})
        << QJsonArray{fieldRequest("options", named("colour"))} << 0
        << QByteArray("u1=Red\nu2=Blue\n") << QByteArray();
    // A missing name is sent as an empty one and the run succeeds, whereas "get" without a name is
    // refused as an undefined command.
    QTest::newRow("options: without a name")
        << QStringList{"options"} << none << steps({reply("options")})
        << QJsonArray{fieldRequest("options", named(""))} << 0 << emptyLine << QByteArray();

    const QString byTemplateRead = "docs-getbytemplatename-internal";
    const QString byDocumentRead = "docs-getbyname-internal";
    // Piped input supplies the value, so two words after the modifier mean template and attribute,
    // and three mean template, document and attribute.
    QTest::newRow("org-set: piped, by template")
        << QStringList{"org-set", "--stdin", "Finance", "Owner"} << QByteArray("Ann Lee\n")
        << docWriteScript(byTemplateRead, "docs-setbytemplatename")
        << docWriteRequests(byTemplateRead, "", byName("finance"), "docs-setbytemplatename",
                            "Ann Lee")
        << 0 << emptyLine << QByteArray();
    QTest::newRow("org-set: piped, by document")
        << QStringList{"org-set", "--stdin", "Finance", "Q1", "Owner"} << QByteArray("Ann Lee\n")
        << docWriteScript(byDocumentRead, "docs-setbyname")
        << docWriteRequests(byDocumentRead, "Q1", byIdAndName("finance"), "docs-setbyname",
                            "Ann Lee")
        << 0 << emptyLine << QByteArray();
    // Here the last word is the value, which shifts the count by one: three words address by
    // template and four by document. The same three words after a stdin modifier would address a
    // document.
    QTest::newRow("org-set: by template")
        << QStringList{"org-set", "Finance", "Owner", "Ann Lee"} << none
        << docWriteScript(byTemplateRead, "docs-setbytemplatename")
        << docWriteRequests(byTemplateRead, "", byName("finance"), "docs-setbytemplatename",
                            "Ann Lee")
        << 0 << emptyLine << QByteArray();
    QTest::newRow("org-set: by document")
        << QStringList{"org-set", "Finance", "Q1", "Owner", "Ann Lee"} << none
        << docWriteScript(byDocumentRead, "docs-setbyname")
        << docWriteRequests(byDocumentRead, "Q1", byIdAndName("finance"), "docs-setbyname",
                            "Ann Lee")
        << 0 << emptyLine << QByteArray();
    // No value word is expected, so the words count as for "get": two by template, three by
    // document. The write that follows the read carries null.
    QTest::newRow("org-clear: by template")
        << QStringList{"org-clear", "Finance", "Owner"} << none
        << docWriteScript(byTemplateRead, "docs-clearbytemplatename")
        << docWriteRequests(byTemplateRead, "", byName("finance"), "docs-clearbytemplatename",
                            QJsonValue::Null)
        << 0 << emptyLine << QByteArray();
    QTest::newRow("org-clear: by document")
        << QStringList{"org-clear", "Finance", "Q1", "Owner"} << none
        << docWriteScript(byDocumentRead, "docs-clearbyname")
        << docWriteRequests(byDocumentRead, "Q1", byIdAndName("finance"), "docs-clearbyname",
                            QJsonValue::Null)
        << 0 << emptyLine << QByteArray();

    QJsonObject colourDoc = docField("colour");
    // Replaces the text attribute that docField() put in with the dropdown, so the same options
    // can be listed for a documentation field.
    colourDoc.insert("attribute", colour);
    QTest::newRow("org-options: by template")
        << QStringList{"org-options", "Finance", "Colour"} << none
        << steps({cdFieldsReply("docs-optionsbytemplatename", {colourDoc})})
        << QJsonArray{docRequest("docs-optionsbytemplatename", "Colour", "", byName("finance"))}
        << 0 << QByteArray("u1=Red\nu2=Blue\n") << QByteArray();
    // An empty template word is accepted here and sent as both id and name, where "org-set" with
    // an empty template counts as an undefined command.
    QTest::newRow("org-options: by template, empty template")
        << QStringList{"org-options", "", "Colour"} << none
        << steps({cdFieldsReply("docs-optionsbytemplatename", {colourDoc})})
        << QJsonArray{docRequest("docs-optionsbytemplatename", "Colour", "", byIdAndName(""))} << 0
        << QByteArray("u1=Red\nu2=Blue\n") << QByteArray();
    QTest::newRow("org-options: by document")
        << QStringList{"org-options", "Finance", "Q1", "Colour"} << none
        << steps({cdFieldsReply("docs-optionsbytemplatename", {colourDoc})})
        << QJsonArray{docRequest("docs-optionsbytemplatename", "Colour", "Q1",
                                 byIdAndName("finance"))}
        << 0 << QByteArray("u1=Red\nu2=Blue\n") << QByteArray();

    QTest::newRow("templates: further arguments ignored")
        << QStringList{"templates", "extra"} << none
        << steps({reply("templates", {{"templates", twoTemplates}})})
        << QJsonArray{cmdOnly("templates")} << 0 << QByteArray("7=Finance\n9=Staff\n")
        << QByteArray();
    // The tool's word "documents" becomes the agent command "instances", with the template in
    // "cmdParams" and not in an instance object.
    QTest::newRow("documents: template lower-cased")
        << QStringList{"documents", "Finance"} << none
        << steps({reply("instances", {{"instances", oneDocument}})})
        << QJsonArray{QJsonObject{{"cmd", "instances"}, {"cmdParams", QJsonArray{"finance"}}}} << 0
        << QByteArray("3=Q1 Report\n") << QByteArray();

    // Tags are printed by name alone, without the id= prefix that templates and documents get.
    QTest::newRow("tag-get") << QStringList{"tag-get", "extra"} << none
                             << steps({tagsReply(
                                    "tag-getlist-assigned",
                                    {alphaTag, QJsonObject{{"id", 6}, {"name", "Beta"}}})})
                             << QJsonArray{cmdOnly("tag-getlist-assigned")} << 0
                             << QByteArray("Alpha\nBeta\n") << QByteArray();
    QTest::newRow("tag-options") << QStringList{"tag-options"} << none
                                 << steps({tagsReply("tag-getlist-available", {alphaTag})})
                                 << QJsonArray{cmdOnly("tag-getlist-available")} << 0
                                 << QByteArray("Alpha\n") << QByteArray();
    // The typed "ALPHA" finds "Alpha" whatever the letter case, and the write sends the tag object
    // from the agent's list, id included.
    QTest::newRow("tag-set") << QStringList{"tag-set", "ALPHA", "extra"} << none
                             << steps({tagsReply("tag-getlist-available-internal", {alphaTag}),
                                       tagsReply("tag-set", {alphaTag})})
                             << QJsonArray{cmdOnly("tag-getlist-available-internal"),
                                           QJsonObject{{"cmd", "tag-set"},
                                                       {"cfTags", QJsonArray{alphaTag}}}}
                             << 0 << QByteArray("Alpha\n") << QByteArray();
    // The list is still fetched, but no write follows: the script holds one reply, one request is
    // expected, and the run ends with status 1 and a message on standard error.
    QTest::newRow("tag-set: without a name")
        << QStringList{"tag-set"} << none
        << steps({tagsReply("tag-getlist-available-internal", {alphaTag})})
        << QJsonArray{cmdOnly("tag-getlist-available-internal")} << 1 << QByteArray()
        << QByteArray("No tag with this name found\n");
    // Looks the name up among the assigned tags, while "tag-set" looks among the available ones.
    QTest::newRow("tag-clear") << QStringList{"tag-clear", "Alpha"} << none
                               << steps({tagsReply("tag-getlist-assigned-internal", {alphaTag}),
                                         tagsReply("tag-clear", {alphaTag})})
                               << QJsonArray{cmdOnly("tag-getlist-assigned-internal"),
                                             QJsonObject{{"cmd", "tag-clear"},
                                                         {"cfTags", QJsonArray{alphaTag}}}}
                               << 0 << QByteArray("Alpha\n") << QByteArray();
}

// Modifiers in any letter case, the list filters, and "--direct-out" anywhere.
void tst_CommandLine::modifiers_data()
{
    addRunColumns();
    const QByteArray none;
    // Shared by the rows below, so they differ in the modifier alone and the changed output must
    // come from it. The request stays the same, which means the filter is applied to the reply.
    const QJsonArray templatesScript = steps({reply("templates", {{"templates", twoTemplates}})});
    const QJsonArray templatesRequest{cmdOnly("templates")};
    const QJsonArray documentsScript = steps({reply("instances", {{"instances", oneDocument}})});
    const QJsonArray documentsRequest{
        QJsonObject{{"cmd", "instances"}, {"cmdParams", QJsonArray{"finance"}}}};

    QTest::newRow("templates --ids")
        << QStringList{"templates", "--ids"} << none << templatesScript << templatesRequest << 0
        << QByteArray("7\n9\n") << QByteArray();
    QTest::newRow("templates --IDS")
        << QStringList{"templates", "--IDS"} << none << templatesScript << templatesRequest << 0
        << QByteArray("7\n9\n") << QByteArray();
    QTest::newRow("templates --Names")
        << QStringList{"templates", "--Names"} << none << templatesScript << templatesRequest << 0
        << QByteArray("Finance\nStaff\n") << QByteArray();
    // An unknown word with two leading hyphens still counts as a modifier and matches neither part
    // of a line. The empty result is printed as one line feed.
    QTest::newRow("templates --other drops every line")
        << QStringList{"templates", "--other"} << none << templatesScript << templatesRequest << 0
        << QByteArray("\n") << QByteArray();
    // The same word acts twice: standard input is read to its end and ignored, and "--stdin" then
    // filters the list like any unknown modifier.
    QTest::newRow("templates --stdin reads and filters by its word")
        << QStringList{"templates", "--stdin"} << QByteArray("ignored") << templatesScript
        << templatesRequest << 0 << QByteArray("\n") << QByteArray();
    // A modifier counts directly after the command word. After "word" it is an ordinary argument,
    // and "templates" ignores those, so the full lines appear.
    QTest::newRow("templates: later --ids is an argument")
        << QStringList{"templates", "word", "--ids"} << none << templatesScript << templatesRequest
        << 0 << QByteArray("7=Finance\n9=Staff\n") << QByteArray();
    QTest::newRow("documents --ids")
        << QStringList{"documents", "--ids", "FINANCE"} << none << documentsScript
        << documentsRequest << 0 << QByteArray("3\n") << QByteArray();
    QTest::newRow("documents --NAMES")
        << QStringList{"documents", "--NAMES", "Finance"} << none << documentsScript
        << documentsRequest << 0 << QByteArray("Q1 Report\n") << QByteArray();
    const QJsonObject hyphenTag{{"id", 8}, {"name", "-prod"}};
    // Two leading hyphens make a modifier; "-prod" has one and is taken as the tag name. The agent
    // offers a second tag too, so the row also shows that the right one is picked.
    QTest::newRow("tag-set: one leading hyphen is no modifier")
        << QStringList{"tag-set", "-prod"} << none
        << steps({tagsReply("tag-getlist-available-internal", {alphaTag, hyphenTag}),
                  tagsReply("tag-set", {hyphenTag})})
        << QJsonArray{cmdOnly("tag-getlist-available-internal"),
                      QJsonObject{{"cmd", "tag-set"}, {"cfTags", QJsonArray{hyphenTag}}}}
        << 0 << QByteArray("-prod\n") << QByteArray();
    QTest::newRow("get ignores a modifier")
        << QStringList{"get", "--ids", "CPU"} << none
        << steps({fieldsReply("get", {textField("cpu", "x86")})})
        << QJsonArray{fieldRequest("get", named("cpu"))} << 0 << QByteArray("x86\n")
        << QByteArray();

    QTest::newRow("set --STDIN") << QStringList{"set", "--STDIN", "motd"} << QByteArray("piped\n")
                                 << setScript() << setRequests("piped") << 0 << QByteArray("\n")
                                 << QByteArray();
    // Both a piped and a typed value are given, and the piped one wins.
    QTest::newRow("set --PiPe") << QStringList{"set", "--PiPe", "motd", "typed"}
                                << QByteArray("piped\n") << setScript() << setRequests("piped") << 0
                                << QByteArray("\n") << QByteArray();
    // The null input column matters here: a tool that took this later "--stdin" for a modifier
    // would wait on the open input and not finish.
    QTest::newRow("set: later --stdin is a word of the value")
        << QStringList{"set", "motd", "--stdin"} << none << setScript() << setRequests("--stdin")
        << 0 << QByteArray("\n") << QByteArray();
    // "--direct-out" is taken out wherever it stands, even before the command word, and leaves no
    // gap: "a" and "b" are joined by one blank.
    QTest::newRow("set: --direct-out between the words")
        << QStringList{"--direct-out", "set", "motd", "a", "--direct-out", "b", "--direct-out"}
        << none << setScript() << setRequests("a b") << 0 << QByteArray("\n") << QByteArray();
    QTest::newRow("get: --direct-out before the name")
        << QStringList{"get", "--direct-out", "CPU"} << none
        << steps({fieldsReply("get", {textField("cpu", "x86")})})
        << QJsonArray{fieldRequest("get", named("cpu"))} << 0 << QByteArray("x86\n")
        << QByteArray();
}

// Arguments and standard input are decoded with the locale's codec (UTF-8
// here) and reach the agent as UTF-8.
void tst_CommandLine::encodings_data()
{
    addRunColumns();
    // Covers two-, three- and four-byte UTF-8. The literal is split because a hex escape takes in
    // all hex digits that follow, and the "e" would become part of \x9f.
    const QString greeting = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                               "e \xe2\x82\xac \xf0\x9f\x99\x82");
    QTest::newRow("typed value") << QStringList{"set", "motd", greeting} << QByteArray()
                                 << setScript() << setRequests(greeting) << 0 << QByteArray("\n")
                                 << QByteArray();
    QTest::newRow("piped value") << QStringList{"set", "--stdin", "motd"}
                                 << (greeting.toUtf8() + "\n") << setScript()
                                 << setRequests(greeting) << 0 << QByteArray("\n") << QByteArray();
    // The three mark bytes must not reach the agent as part of the value.
    QTest::newRow("piped value with a byte-order mark")
        << QStringList{"set", "--stdin", "motd"} << ("\xef\xbb\xbf" + greeting.toUtf8())
        << setScript() << setRequests(greeting) << 0 << QByteArray("\n") << QByteArray();
    QByteArray utf16("\xff\xfe");
    // Writes every UTF-16 unit low byte first, matching the mark FF FE: U+20AC becomes AC 20, and
    // the last character is a surrogate pair giving 3D D8 42 DE. Wrapping the high byte in a
    // QByteArray makes + join bytes; two plain chars would be added as numbers.
    for (const QChar c : greeting)
        utf16 += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
    QTest::newRow("piped value in UTF-16 with its byte-order mark")
        << QStringList{"set", "--stdin", "motd"} << utf16 << setScript() << setRequests(greeting)
        << 0 << QByteArray("\n") << QByteArray();
    // Two bytes are fewer than the three of the UTF-8 mark, so looking for a mark must cope with
    // input this short.
    QTest::newRow("piped value shorter than a byte-order mark")
        << QStringList{"set", "--stdin", "motd"} << QByteArray("ab") << setScript()
        << setRequests("ab") << 0 << QByteArray("\n") << QByteArray();
    // The stray FF becomes one replacement character, while the unfinished sequence E2 82 at the
    // end leaves nothing: the bytes 61 FF 62 E2 82 arrive as "a", U+FFFD, "b".
    QTest::newRow("piped value with invalid and cut UTF-8")
        << QStringList{"set", "--stdin", "motd"}
        << QByteArray("a\xff"
                      "b\xe2\x82")
        << setScript()
        << setRequests(QString::fromUtf8("a\xef\xbf\xbd"
                                         "b"))
        << 0 << QByteArray("\n") << QByteArray();
    // Lower-casing has to work on characters, not bytes: C3 9C turns into C3 BC. The literals are
    // split because "B" and "b" are hex digits.
    QTest::newRow("name lower-cased beyond ASCII")
        << QStringList{"get", QString::fromUtf8("\xc3\x9c"
                                                "BER")}
        << QByteArray()
        << steps({fieldsReply("get", {textField(QString::fromUtf8("\xc3\xbc"
                                                                  "ber"),
                                                greeting)})})
        << QJsonArray{fieldRequest("get", named(QString::fromUtf8("\xc3\xbc"
                                                                  "ber")))}
        << 0 << (greeting.toUtf8() + "\n") << QByteArray();
}

void tst_CommandLine::verifyRefused(const QByteArray &expectedErr)
{
    // Fetched from the row of the calling test, so each data function that leads here needs both
    // of these columns.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);

    // The agent holds a reply although no request is due: a request sent by mistake would be
    // answered and then show up in the log.
    TestSupport::TestAgent agent(steps({reply("get")}));
    QVERIFY(agent.start());
    const ToolRun run = runTool(arguments, input, runBoundMs, toolEnvironment());
    QVERIFY2(run.finished, "the tool did not finish");
    // Proves that the refusal comes before the tool sends anything; the message then belongs on
    // standard error alone, with status 1.
    QCOMPARE(agent.requests(), QList<QByteArray>());
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, 1);
}

void tst_CommandLine::wrongCount_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("err");
    const QByteArray none;

    // The count leaves out the command and the first word after it: of "cpu", "a", "B" and "c" the
    // last three are counted and listed, in their typed case.
    QTest::newRow("get with three more") << QStringList{"get", "cpu", "a", "B", "c"} << none
                                         << QByteArray("Wrong params count: 3 / a B c\n");
    // Filling the message with one argument after another would replace the %1 and %2 that come
    // from the command line; they must be printed as typed.
    QTest::newRow("get: placeholders in arguments stay")
        << QStringList{"get", "cpu", "%1", "x", "%2"} << none
        << QByteArray("Wrong params count: 3 / %1 x %2\n");
    // Nothing is left after the template, so the count is 0 and the list is empty, but the blank
    // after the slash remains.
    QTest::newRow("org-set piped, none more")
        << QStringList{"org-set", "--stdin", "tpl"} << QByteArray("v")
        << QByteArray("Wrong params count: 0 / \n");
    QTest::newRow("org-set piped, three more")
        << QStringList{"org-set", "--pipe", "tpl", "a", "b", "c"} << QByteArray("v")
        << QByteArray("Wrong params count: 3 / a b c\n");
    // Without piped input a value is needed as well, so a template and an attribute alone are too
    // few.
    QTest::newRow("org-set, one more") << QStringList{"org-set", "tpl", "Attr"} << none
                                       << QByteArray("Wrong params count: 1 / Attr\n");
    QTest::newRow("org-set, four more") << QStringList{"org-set", "tpl", "a", "b", "c", "d"} << none
                                        << QByteArray("Wrong params count: 4 / a b c d\n");
    QTest::newRow("org-clear, none more")
        << QStringList{"org-clear", "tpl"} << none << QByteArray("Wrong params count: 0 / \n");
    QTest::newRow("org-clear, three more") << QStringList{"org-clear", "tpl", "a", "b", "c"} << none
                                           << QByteArray("Wrong params count: 3 / a b c\n");
    // Reaches the count check even without a template, while "org-clear" alone is refused as
    // undefined.
    QTest::newRow("org-options alone")
        << QStringList{"org-options"} << none << QByteArray("Wrong params count: 0 / \n");
    QTest::newRow("org-options: modifier and first not counted")
        << QStringList{"org-options", "--names", "tpl", "A", "b  c", "D"} << none
        << QByteArray("Wrong params count: 3 / A b  c D\n");
}

void tst_CommandLine::wrongCount()
{
    QFETCH(QByteArray, err);
    // The error text is fetched by the caller because undefinedCommand() shares the same checks
    // with a fixed text and has no such column.
    verifyRefused(err);
}

void tst_CommandLine::undefinedCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    const QByteArray none;

    QTest::newRow("no arguments") << QStringList{} << none;
    QTest::newRow("empty word") << QStringList{""} << none;
    QTest::newRow("unknown word") << QStringList{"frobnicate", "cpu"} << none;
    // Command words must match in their exact case, unlike modifiers, which are accepted in any.
    QTest::newRow("word in capitals") << QStringList{"GET", "cpu"} << none;
    QTest::newRow("Help") << QStringList{"Help"} << none;
    QTest::newRow("get alone") << QStringList{"get"} << none;
    QTest::newRow("get with an empty name") << QStringList{"get", ""} << none;
    // The piped "cpu" is not used as the missing name.
    QTest::newRow("get --stdin alone") << QStringList{"get", "--stdin"} << QByteArray("cpu\n");
    QTest::newRow("set alone") << QStringList{"set"} << none;
    QTest::newRow("set with an empty name") << QStringList{"set", "", "value"} << none;
    QTest::newRow("clear alone") << QStringList{"clear"} << none;
    // An empty first word is refused before the words are counted; with a template in its place
    // these would make a valid write.
    QTest::newRow("org-set with an empty template") << QStringList{"org-set", "", "a", "b"} << none;
    QTest::newRow("org-clear alone") << QStringList{"org-clear"} << none;
    QTest::newRow("--direct-out alone") << QStringList{"--direct-out"} << none;
    // A version flag after "--direct-out" is treated like an unknown word, although the same
    // option in front of "set" does no harm.
    QTest::newRow("--direct-out hides a version flag")
        << QStringList{"--direct-out", "-bits"} << none;
    QTest::newRow("version flag in capitals") << QStringList{"-APP-VERSION"} << none;
    QTest::newRow("version flag with two hyphens") << QStringList{"--bits"} << none;
}

void tst_CommandLine::undefinedCommand()
{
    verifyRefused(undefinedCommandText);
}

// The stdin modifier makes the tool wait for the end of its input before it
// looks at the command word, whatever the word.
void tst_CommandLine::standardInputIsReadFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // The one row that succeeds, which shows that even "help" waits for the input.
    QTest::newRow("help --PIPE") << QStringList{"help", "--PIPE"} << 0;
    QTest::newRow("undefined word") << QStringList{"frobnicate", "--stdin"} << 1;
    QTest::newRow("get without a name") << QStringList{"get", "--stdin"} << 1;
    QTest::newRow("wrong count") << QStringList{"org-options", "--Stdin"} << 1;
}

void tst_CommandLine::standardInputIsReadFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    TestSupport::TestAgent agent(QJsonArray{});
    QVERIFY(agent.start());
    QProcess process;
    // Runs the process directly, since the test has to look at the tool while its input is still
    // open, and a helper that returns after the run cannot do that.
    process.start(TestSupport::toolPath(), arguments);
    QVERIFY(process.waitForStarted());
    process.write("some input\n");
    QVERIFY(process.waitForBytesWritten());
    // Bytes have already arrived by now, so a tool still running after 700 ms is waiting for the
    // end of the input and not for its first data. The two reads below show that it has printed
    // nothing so far.
    QVERIFY2(!process.waitForFinished(700), "the tool ended before its input did");
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // Sends end of file, the event the tool waits for; from here it must finish within ten seconds
    // with the status of the row.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(agent.requests(), QList<QByteArray>());
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
