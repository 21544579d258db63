// The entry point end to end: the version flags, the help text and the
// printing of a result by its code.
#include "replies.h"
#include "testagent.h"
#include "toolcase.h"
#include "toolrun.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using CliTest::runBoundMs;
using CliTest::toolEnvironment;
using TestSupport::answer;
using TestSupport::cdFieldsReply;
using TestSupport::compact;
using TestSupport::fieldsReply;
using TestSupport::reply;
using TestSupport::runTool;
using TestSupport::Streams;
using TestSupport::tagsReply;
using TestSupport::ToolRun;

namespace {

// The usage text as a user sees it.
const QByteArray helpText =
    R"help(korvexal-cli - CLI tool to access and manage Korvexal Agent Custom Fields.
  --direct-out - optional modifier for Windows to force use 'stdout/stderr' instead of 'WriteConsoleW/WriteFile'. For e.g.: %KORVEXALCLI% --direct-out get <attribute name>

Usage:
  help - show this text
  Device global / Role fields:
    get <attribute name> - get value of the attribute with specified name
        hint: 'secure' fields accessible only from automation scripts
    set <attribute name> "<attribute value / comma-separated values list>" - set value to the specified attribute (quotes required if you have spaces in value)
        --stdin - optional modifier to use piped data. For e.g.: dir | %KORVEXALCLI% set --stdin <attribute name>
    clear <attribute name> - clear value (represents as NULL)
    options <attribute name> - get list of the valid values for attribute name (actual for drop-down and multi-select attributes)
  Documentation fields read:
    templates - get list of the templates, which has documents and attributes
        --ids, --names - optional modifiers
    documents "<template id/name>" - get list of the documents for template by id or name (quotes required)
        --ids, --names - optional modifiers
    get "<template id/name>" "<document name>" <attribute name> - get attribute from document by document name and template id/name (quotes required)
    get "<single template name>" <attribute name> - get attribute from single document by template name (quotes required)
  Documentation fields write:
    org-set "<template id/name>" "<document name>" <attribute name> "<attribute value / comma-separated values list>" - set attribute to the specified document/attribute by document name and template id/name (quotes required)
    org-set "<single template name>" <attribute name> "<attribute value / comma-separated values list>" - set attribute to single document/attribute by template name (quotes required)
    org-clear "<template id/name>" "<document name>" <attribute name> - clear value of document by document name and template id/name (quotes required, represents as NULL)
    org-clear "<single template name>" <attribute name> - clear value of single document by template name (quotes required, represents as NULL)
    org-options "<template id/name>" "<document name>" <attribute name> - get list of the valid values for document attribute name by document name and template id/name (actual for drop-down and multi-select attributes)
    org-options "<single template name>" <attribute name> - get list of the valid values for single document attribute name by template name (actual for drop-down and multi-select attributes)

  Device tags:
    tag-get - get list of the assigned device tags
    tag-options - get list of the available device tags
        hint: device tags accessible only from automation scripts
    tag-set "<tag name>" - assign/add specified tag to device (quotes required if you have spaces in tag name)
        hint: recommended to avoid/strip special symbols in tag names, because terminal emulators can interpret them even in quotes
    tag-clear "<tag name>" - unassign/remove specified tag from device (quotes required if you have spaces in tag name)

Output format:
  exit codes: 0 - Success, 1 - Error
    on success: exit with 0
    on error:   exit with 1 and print error description
  to read exit code: Win: 'echo %errorlevel%', Unix: 'echo $?'

Attribute types:
  CheckBox - Boolean type, acceptable values: 0, 1, true, false
  Numeric - Integer type, values range from -2147483648 to 2147483647, supports Advanced Input filter settings
  Decimal - Float type, values range from -9999999.999999 to 9999999.999999, supports Advanced Input filter settings
  TextMultiLine, Text - regular string
  TextEmail - regular string, should match basic RFC 5322 Email format (Latin letters in lower/upper cases, digits, @, _ and .)
  TextIpAddress - regular string, should match IPv4 or IPv6 format, supports Advanced Input filter settings
  TextPhone - regular string, should match E.164 phone number format
  TextUrl - regular string, should be valid URL with 'scheme://' part
  TextEncrypted - regular encrypted string, supports Advanced Input filter settings (write-only for Documentation)
  DateTime - Integer seconds since start of Unix epoch or ISO format 'yyyy-MM-ddTHH:mm:ss' without TimeZone (UTC)
  Date - Integer seconds since start of Unix epoch or ISO format 'yyyy-MM-dd'
  Time - Integer seconds since start of the day (0-86400) or ISO format 'HH:mm:ss' without TimeZone (UTC)
  MultiSelect - list of unique options (see <options> command)
  MultiSelectNode, MultiSelectClient, MultiSelectClientLocation - (read-only by CLI) organization-related data
  Dropdown - one unique option (see <options> command)
  DropdownNode, DropdownClient, DropdownClientLocation - (read-only by CLI) organization-related data
  Attachment - (read-only by CLI) JSON-object with information about file
  WYSIWYG - JSON-object with HTML and TEXT content (image blob upload not supported by CLI)
)help";

// An agent that would answer one request, were one made.
QJsonArray anyReply()
{
    // The content of the answer does not matter. Tests that use it go on to check that requests()
    // is empty, and the ready answer lets a stray request be served and counted.
    return QJsonArray{answer(reply("get"))};
}

// A run that exits with anything but 0 gives an empty array, so callers see a failed flag as an
// empty value and need no exit code. Otherwise the result is the printed text without its newline.
QByteArray versionValue(const QString &flag)
{
    // QByteArray("") is empty but not null. It differs from the null QByteArray() in
    // versionFlag(), which stands for a standard input left open.
    const ToolRun run = runTool({flag}, QByteArray(""), runBoundMs, toolEnvironment());
    return run.exitCode == 0 ? run.out.trimmed() : QByteArray();
}

} // namespace

// QtTest finds the private slots through the meta-object and runs each one as a test, except
// init() and the functions ending in _data. A _data function fills the table for the test of the
// same name, which then runs once for each row. Most tests start an agent with scripted answers,
// run the tool against it and compare output, exit code and the requests the agent saw.
class tst_EntryPoint : public QObject {
    Q_OBJECT

private slots:
    void init();

    void versionFlag_data();
    void versionFlag();
    void versionValuesAgree();
    void help_data();
    void help();
    void resultPrinting_data();
    void resultPrinting();
    void unpairedSurrogates_data();
    void unpairedSurrogates();
    void shortResultIsOneWrite_data();
    void shortResultIsOneWrite();
};

// QtTest calls this before every test and again before every row, so a skip here covers the whole
// class. That includes versionValuesAgree(), which starts no agent itself.
void tst_EntryPoint::init()
{
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs a private /tmp for the test agent's socket");
}

// Each flag answers with one line of its form, whatever follows it, without
// reading standard input (left open here, so a read would never end) and
// without a word to the agent.
void tst_EntryPoint::versionFlag_data()
{
    // Columns have to be declared before the first row, and each value streamed into a row must
    // have its column's type. The plain string literals below fit because QtTest stores a const
    // char * as a QString.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("pattern");

    // Only digits and dots are allowed: "2.10.3" passes and "2.10.3-4" does not. This agrees with
    // versionValuesAgree(), which cuts the build's version at its first hyphen.
    QTest::newRow("-app-version") << "-app-version"
                                  << R"(^\d+(\.\d+)*\n$)";
    // The form of a long git describe: a name, the number of commits since it, and "g" with the
    // hash. In "v1.2-0-g1a2b3c4" the name is "v1.2". The count must be there even when it is 0.
    QTest::newRow("-git-version") << "-git-version"
                                  << R"(^[^\n]+-\d+-g[0-9a-f]{7,}\n$)";
    QTest::newRow("-git-branch") << "-git-branch"
                                 << R"(^[^\n]+\n$)";
    QTest::newRow("-git-hash") << "-git-hash"
                               << R"(^[0-9a-f]{7,}\n$)";
    // The closing Z is required because it marks the time as UTC. versionValuesAgree() relies on
    // it when it checks the time specification.
    QTest::newRow("-app-buildts") << "-app-buildts"
                                  << R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n$)";
    // Escaping makes the dots of the version match only dots. QT_VERSION_STR is the version of the
    // Qt headers this test is compiled with, so the tool has to report that same version.
    QTest::newRow("-qt-version") << "-qt-version"
                                 << "^" + QRegularExpression::escape(QT_VERSION_STR) + "\n$";
    QTest::newRow("-bits") << "-bits"
                           << "^8\n$";
}

void tst_EntryPoint::versionFlag()
{
    QFETCH(QString, flag);
    QFETCH(QString, pattern);

    // The agent listens before the tool starts, so a request made by mistake would be recorded and
    // not just fail to connect.
    TestSupport::TestAgent agent(anyReply());
    QVERIFY(agent.start());
    // The words after the flag are a command, both modifiers and a field name. If the flag did not
    // end the run, they could lead to a request, a wait for input or other output, and the checks
    // below look for each of these. The null input is the one that stays open, so a read would
    // last until the time limit.
    const ToolRun run = runTool({flag, "get", "--stdin", "--direct-out", "cpu"}, QByteArray(),
                                10000, toolEnvironment());
    // Checked first, so that a hang is reported as a hang and not as a wrong exit code.
    QVERIFY2(run.finished, "the tool waited for its input");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The second argument is the message shown on failure. It gives the text the tool printed,
    // which the expression alone would not show.
    QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(run.out)).hasMatch(),
             run.out.constData());
    QCOMPARE(agent.requests(), QList<QByteArray>());
}

void tst_EntryPoint::versionValuesAgree()
{
    // Only the part of the build's version before the first hyphen counts: "1.4.0-rc1" is compared
    // as "1.4.0", and a version without a hyphen is compared whole.
    QCOMPARE(versionValue("-app-version"), QByteArray(CF_PROJECT_VERSION).split('-').first());
    const QByteArray hash = versionValue("-git-hash");
    // An empty hash means that the flag's run failed or printed nothing. Without this check the
    // next line would look for a bare "-g" and put the failure on -git-version.
    QVERIFY(!hash.isEmpty());
    QVERIFY(versionValue("-git-version").endsWith("-g" + hash));
    // Qt::ISODate reads a closing Z as UTC, while a text without any zone would become local time.
    // An empty value from a failed run gives an invalid QDateTime, which the next check catches.
    const QDateTime built =
        QDateTime::fromString(QString::fromUtf8(versionValue("-app-buildts")), Qt::ISODate);
    QVERIFY(built.isValid());
    QCOMPARE(built.timeSpec(), Qt::UTC);
}

void tst_EntryPoint::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("help") << QStringList{"help"} << QByteArray();
    QTest::newRow("further arguments") << QStringList{"help", "get", "cpu"} << QByteArray();
    QTest::newRow("--stdin") << QStringList{"help", "--stdin", "x"} << QByteArray("ignored\n");
    // The modifier may stand before the command as well as after it, and neither place may change
    // the text.
    QTest::newRow("--direct-out") << QStringList{"--direct-out", "help", "--direct-out"}
                                  << QByteArray();
    // The counterpart of versionFlag(), where the flag comes first and decides the run. Here
    // "help" comes first, so the flag after it must have no effect.
    QTest::newRow("a later version flag") << QStringList{"help", "-bits"} << QByteArray();
}

// The text and then the entry point's empty line.
void tst_EntryPoint::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    // These two checks concern the literal above and not the tool, so an accidental edit of it
    // shows up before any output is compared. A wanted change of the help text means adjusting
    // 5049 and 60 here and 5050 below.
    QCOMPARE(helpText.size(), 5049);
    QCOMPARE(helpText.count('\n'), 60);

    TestSupport::TestAgent agent(anyReply());
    QVERIFY(agent.start());
    const ToolRun run = runTool(arguments, input, runBoundMs, toolEnvironment());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The 5,049 bytes of the text plus one newline. Comparing the size before the content makes a
    // missing or doubled final newline easy to recognise.
    QCOMPARE(run.out.size(), 5050);
    QCOMPARE(run.out, helpText + '\n');
    QCOMPARE(agent.requests(), QList<QByteArray>());
}

// Code 0 goes to standard output, code 1 to standard error, each with
// exactly one newline after the text.
void tst_EntryPoint::resultPrinting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QJsonObject>("agentReply");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The value holds a newline of its own, which must be printed as it is, with the closing
    // newline added after it.
    const QJsonObject field{{"attributeName", "motd"},
                            {"attributeType", "TEXT_MULTILINE"},
                            {"value", "first line\nsecond line"}};
    QTest::newRow("value") << QStringList{"get", "motd"} << fieldsReply("get", {field}) << 0
                           << QByteArray("first line\nsecond line\n") << QByteArray();
    QTest::newRow("agent error") << QStringList{"get", "motd"}
                                 << QJsonObject{{"cmd", "get"},
                                                {"res", 1},
                                                {"errorText", "Field is locked"}}
                                 << 1 << QByteArray() << QByteArray("Field is locked\n");
    // Without an errorText the tool still exits with 1, and standard error gets just the newline.
    QTest::newRow("agent error without text")
        << QStringList{"get", "motd"} << QJsonObject{{"cmd", "get"}, {"res", 1}} << 1
        << QByteArray() << QByteArray("\n");
    QTest::newRow("tag list") << QStringList{"tag-get"}
                              << tagsReply("tag-getlist-assigned",
                                           {QJsonObject{{"id", 1}, {"name", "a"}},
                                            QJsonObject{{"id", 2}, {"name", "b"}}})
                              << 0 << QByteArray("a\nb\n") << QByteArray();
    // Long results are written in slices of 65,536 characters: a pair cut by
    // a slice's end, and slices that each hold one letter, print exactly.
    const QString straddling =
        QString(65535, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(10, 'b');
    QString lettered;
    // The division moves to the next letter every 65,536 characters: three full slices of "a", "b"
    // and "c", then 3,392 times "d". A slice that is lost, repeated or out of order therefore
    // changes the text.
    for (int i = 0; i < 200000; ++i)
        lettered += QChar('a' + i / 65536);
    // In the first value the 65,535 letters fill indexes 0 to 65,534. The emoji's high surrogate
    // is then the last character of the first slice and its low surrogate the first of the second.
    for (const QString &value : {straddling, lettered}) {
        QJsonObject longField = field;
        longField.insert("value", value);
        // size() counts UTF-16 units, so the rows are named "65547 characters" and "200000
        // characters". The expected bytes come from toUtf8(), where the emoji takes four bytes and
        // not two units.
        QTest::addRow("%d characters", value.size())
            << QStringList{"get", "motd"} << fieldsReply("get", {longField}) << 0
            << value.toUtf8() + '\n'
            << QByteArray();
    }
}

void tst_EntryPoint::resultPrinting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonObject, agentReply);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    TestSupport::TestAgent agent(QJsonArray{answer(agentReply)});
    QVERIFY(agent.start());
    const ToolRun run = runTool(arguments, QByteArray(""), runBoundMs, toolEnvironment());
    QVERIFY(run.finished);
    // Each row is a single command that needs one answer, so a second request, such as a retry,
    // fails the test.
    QCOMPARE(agent.requests().size(), 1);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
}

// A surrogate without its partner, as an agent may send it for a text it cut
// inside a pair, prints as "?" wherever it stands, in every layout: also as
// the last character, and before white space that the rendering trims.
void tst_EntryPoint::unpairedSurrogates_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The reply is kept as bytes, not as a QJsonObject, because its escapes must reach the tool
    // exactly as they are written below.
    QTest::addColumn<QByteArray>("agentReply");
    QTest::addColumn<QByteArray>("out");

    // A placeholder that is swapped for the escapes once the reply has been turned into JSON.
    // Escapes put into the value directly would have their backslashes escaped again. The marker
    // must not occur elsewhere in a reply, nor hold a character that JSON escapes.
    const QString text = QStringLiteral("@text@");
    const QJsonObject field{{"attributeName", "motd"}, {"attributeType", "TEXT"}, {"value", text}};
    const QJsonObject document{{"id", "d1"}, {"name", "Q1"}, {"created", true}};
    const QJsonObject option{
        {"attributeName", "colour"},
        {"attributeType", "DROPDOWN"},
        {"valueOptions", QJsonArray{QJsonObject{{"uid", "u1"}, {"name", text}}}}};
    // One entry for each way the tool lays out a text, with the prefix it prints before it. The
    // prefix comes from the reply, such as "7=" from the template's id. The first two entries use
    // the same arguments and differ only in the reply, where "getall" brings the field's name into
    // the output.
    const struct {
        const char *name;
        QStringList arguments;
        QJsonObject reply;
        QByteArray prefix;
    } layouts[] = {
        {"value", {"get", "motd"}, fieldsReply("get", {field}), ""},
        {"name=value", {"get", "motd"}, fieldsReply("getall", {field}), "motd="},
        {"template",
         {"templates"},
         reply("templates", {{"templates", QJsonArray{QJsonObject{{"id", "7"}, {"name", text}}}}}),
         "7="},
        {"document",
         {"documents", "Finance"},
         reply("instances", {{"instances", QJsonArray{QJsonObject{{"id", "3"}, {"name", text}}}}}),
         "3="},
        {"documentation field",
         {"get", "Finance", "motd"},
         cdFieldsReply("docs-getbytemplatename",
                       {QJsonObject{{"attribute", field}, {"instance", document}}}),
         ""},
        {"tag",
         {"tag-get"},
         tagsReply("tag-getlist-assigned", {QJsonObject{{"id", 1}, {"name", text}}}),
         ""},
        {"option", {"options", "colour"}, fieldsReply("options", {option}), "u1="},
    };
    // The JSON escapes of the text, and what prints for it.
    const struct {
        const char *name;
        QByteArray escaped;
        // There is one "?" for each surrogate without a partner. A low one followed by a high one
        // is no pair, so "reversed pair" prints two.
        QByteArray printed;
    } texts[] = {
        {"high surrogate last", R"(x\ud800)", "x?"},
        {"low surrogate alone", R"(\udc00)", "?"},
        {"reversed pair", R"(\udc00\ud800)", "??"},
        {"high surrogate before trimmed blanks", R"(x\ud800  )", "x?"},
        {"high surrogate inside", R"(a\ud800b)", "a?b"},
    };
    for (const auto &layout : layouts) {
        for (const auto &t : texts) {
            QTest::addRow("%s, %s", layout.name, t.name)
                << layout.arguments << compact(layout.reply).replace(text.toLatin1(), t.escaped)
                << layout.prefix + t.printed + '\n';
        }
    }
}

void tst_EntryPoint::unpairedSurrogates()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, agentReply);
    QFETCH(QByteArray, out);

    // The reply is handed over under "raw" and not through answer(), which the other tests use for
    // replies held as JSON objects. It is plain ASCII, since the surrogates are still written as
    // escapes, so the conversion from Latin-1 loses nothing.
    TestSupport::TestAgent agent(QJsonArray{QJsonObject{{"raw", QString::fromLatin1(agentReply)}}});
    QVERIFY(agent.start());
    const ToolRun run = runTool(arguments, QByteArray(""), runBoundMs, toolEnvironment());
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, 0);
}

// A short result and its newline go out in one write, which a pipe keeps
// whole among the lines of other runs writing into it at once. Each write
// arrives as one packet of a sequenced-packet socket.
void tst_EntryPoint::shortResultIsOneWrite_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A whole script and not a single reply, because the rows need none, one or two answers.
    QTest::addColumn<QJsonArray>("script");
    QTest::addColumn<QByteArray>("out");

    const QJsonObject field{{"attributeName", "motd"},
                            {"attributeType", "TEXT"},
                            {"attributeDefinitionScope", QJsonArray{"NODE"}},
                            {"scriptPermission", "READ_WRITE"},
                            {"value", "Alice"}};
    QTest::newRow("value") << QStringList{"get", "motd"}
                           << QJsonArray{answer(fieldsReply("get", {field}))}
                           << QByteArray("Alice\n");
    QTest::newRow("lines") << QStringList{"tag-get"}
                           << QJsonArray{answer(tagsReply("tag-getlist-assigned",
                                                          {QJsonObject{{"id", 1}, {"name", "a"}},
                                                           QJsonObject{{"id", 2}, {"name", "b"}}}))}
                           << QByteArray("a\nb\n");
    // A set takes two requests, and the answers stand in the order in which those are made:
    // "getinternal" first, then "set". The value in the replies is not printed, so the output is
    // the newline alone.
    QTest::newRow("empty result of a write")
        << QStringList{"set", "motd", "Bob"}
        << QJsonArray{answer(fieldsReply("getinternal", {field})),
                      answer(fieldsReply("set", {field}))}
        << QByteArray("\n");
    QTest::newRow("version flag") << QStringList{"-bits"} << QJsonArray() << QByteArray("8\n");
    // With its newline this makes 4,001 bytes, just under the 4,096 that Linux writes to a pipe
    // without mixing them with other writers' data.
    const QByteArray nearPipeLimit(4000, 'v');
    QTest::newRow("4,000 bytes")
        << QStringList{"get", "motd"}
        << QJsonArray{answer(
               fieldsReply("get", {QJsonObject{{"attributeName", "motd"},
                                               {"attributeType", "TEXT_MULTILINE"},
                                               {"value", QString::fromLatin1(nearPipeLimit)}}}))}
        << nearPipeLimit + '\n';
}

void tst_EntryPoint::shortResultIsOneWrite()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonArray, script);
    QFETCH(QByteArray, out);

    TestSupport::TestAgent agent(script);
    QVERIFY(agent.start());
    Streams streams;
    // A packet socket keeps the boundary of each write, so the writes can be counted. On a plain
    // pipe, two writes could arrive as one piece.
    streams.stdoutMode = "packets";
    const ToolRun run = runTool(arguments, QByteArray(""), runBoundMs, toolEnvironment(), streams);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, 0);
    // Text and newline sent separately would still give the right output above. Only this count
    // tells the two cases apart.
    QCOMPARE(run.writes, 1);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_EntryPoint)
#include "tst_entrypoint.moc"
