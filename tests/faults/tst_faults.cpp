// The built tool against an agent that misbehaves: it closes mid-reply or
// between the internal read and the write, floods, sends noise, or never
// answers; and against standard streams that are too large, unreadable,
// paused or unwritable. Every run must end within its bound with exactly one
// result text and the right exit status, and must write nothing after a
// failed check.

#include "rawsocket.h"
#include "replies.h"
#include "testagent.h"
#include "toolrun.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <unistd.h>

using TestSupport::answer;
using TestSupport::fieldsReply;
using TestSupport::parseFailure;
using TestSupport::reply;
using TestSupport::runTool;
using TestSupport::Streams;
using TestSupport::TestAgent;
using TestSupport::ToolRun;

namespace {

// The tool in a known locale, without a token.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("KORVEX_SECURE_CHAIN_TOKEN");
    return environment;
}

// Standard input that is empty and ends at once (a null one would stay open).
const QByteArray emptyInput("");

// Shortens a possibly huge output for a failure message.
QByteArray head(const QByteArray &bytes)
{
    return bytes.size() <= 300
               ? bytes
               : bytes.left(300) + "... (" + QByteArray::number(bytes.size()) + " bytes)";
}

QJsonObject deviceField(const QJsonValue &value, const QString &type = "TEXT")
{
    return QJsonObject{{"attributeName", "owner"},
                       {"attributeType", type},
                       {"scriptPermission", "READ_WRITE"},
                       {"attributeDefinitionScope", QJsonArray{"NODE"}},
                       {"value", value}};
}

QJsonObject fieldReply(const QString &cmd, const QJsonValue &value = QJsonValue::Null,
                       const QString &type = "TEXT")
{
    return fieldsReply(cmd, {deviceField(value, type)});
}

QString randomBase64(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240229);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return QString::fromLatin1(bytes.toBase64());
}

// A listener that never accepts and whose backlog is full, as any local user
// can leave on a socket name: a connect to it stays pending.
class StalledListener {
public:
    explicit StalledListener(const QByteArray &path) : path_(path) {}
    ~StalledListener()
    {
        for (int fd : {filler_, listener_})
            if (fd >= 0)
                ::close(fd);
        ::unlink(path_.constData());
    }
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    bool start()
    {
        // A backlog of 0 holds one pending connection: ours fills it.
        listener_ = TestSupport::listenOn(path_.constData(), 0);
        filler_ = listener_ < 0 ? -1 : TestSupport::connectTo(path_.constData());
        return filler_ >= 0;
    }

private:
    QByteArray path_;
    int listener_ = -1;
    int filler_ = -1;
};

const qint64 MiB = 1024 * 1024;

// The value a write request carries in its first field.
QJsonValue writtenValue(const QByteArray &request)
{
    const QJsonObject write = QJsonDocument::fromJson(request).object();
    return write.value("fields").toArray().at(0).toObject().value("value");
}

// The tool's environment for a run whose memory must stay near its idle
// size. The sanitizers' allocator would keep every freed block in its
// quarantine, which the resident size counts; it is turned off here.
QProcessEnvironment leanEnvironment()
{
    QProcessEnvironment environment = toolEnvironment();
#ifdef CF_SANITIZED_BUILD
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") +
                           ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
#endif
    return environment;
}

// The peak memory of a small get, the tool's idle size; 0 when unknown.
qint64 idlePeakMemory()
{
    static qint64 peak = 0;
    if (peak > 0)
        return peak;
    TestAgent agent({answer(fieldReply("get", "Alice"))});
    if (!agent.start())
        return 0;
    const ToolRun run = runTool({"get", "owner"}, emptyInput, 10000, leanEnvironment());
    if (run.finished && run.exitCode == 0)
        peak = run.peakMemoryBytes;
    return peak;
}

// The most memory a run may take. The sanitizers' allocator keeps freed
// blocks in a quarantine of up to 256 MiB, which the resident size counts.
qint64 memoryBound(qint64 bytes)
{
#ifdef CF_SANITIZED_BUILD
    return bytes + 256 * MiB;
#else
    return bytes;
#endif
}

} // namespace

class tst_Faults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void misbehavingAgent_data();
    void misbehavingAgent();
    void standardInputBound_data();
    void standardInputBound();
    void largeValueWrittenAndEchoed_data();
    void largeValueWrittenAndEchoed();
    void standardInputSetUp_data();
    void standardInputSetUp();
    void replyBoundCountsReceivedBytes();
    void endlessReply_data();
    void endlessReply();
    void stalledFirstSocket_data();
    void stalledFirstSocket();
    void unwritableStandardOutput_data();
    void unwritableStandardOutput();
    void stallingReader();
};

void tst_Faults::initTestCase()
{
    QVERIFY2(QFileInfo(TestSupport::toolPath()).isExecutable(),
             qPrintable(TestSupport::toolPath() + " is not built"));
}

void tst_Faults::init()
{
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs its own /tmp (run through private-tmp.sh)");
}

void tst_Faults::misbehavingAgent_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundMs");

    const QStringList get{"get", "owner"};
    const QStringList set{"set", "owner", "new", "value"};
    const QJsonObject cutReply{{"pieces", QJsonArray{"{\"cmd\":\"getinternal\",\"res\":0,\"fi"}},
                               {"close", true}};
    const QJsonObject noise{{"rawBase64", randomBase64(64 * 1024)}, {"close", true}};

    QTest::newRow("get, closed mid-reply")
        << get << QJsonArray{cutReply} << 1 << parseFailure << 5000;
    QTest::newRow("set, closed mid-reply of the internal read")
        << set << QJsonArray{cutReply} << 1 << parseFailure << 5000;
    QTest::newRow("set, closed between the internal read and the write")
        << set
        << QJsonArray{QJsonObject{{"reply", fieldReply("getinternal")}, {"close", true}},
                      answer(fieldReply("set"))}
        << 1 << parseFailure << 5000;
    QTest::newRow("get, random bytes") << get << QJsonArray{noise} << 1 << parseFailure << 5000;
    QTest::newRow("set, random bytes for the internal read")
        << set << QJsonArray{noise} << 1 << parseFailure << 5000;
    QTest::newRow("tag-set, random bytes for the tag list")
        << QStringList{"tag-set", "prod"} << QJsonArray{noise} << 1 << parseFailure << 5000;
    // The connection stays open here, so a write sent after the failed check
    // would reach the log.
    QJsonObject readOnly = deviceField(QJsonValue::Null);
    readOnly.insert("scriptPermission", "READ_ONLY");
    const QJsonObject written = answer(fieldReply("set"));
    QTest::newRow("set, internal read refused by the agent")
        << set
        << QJsonArray{answer(reply("getinternal", {{"res", 1}, {"errorText", "Denied"}})), written}
        << 1 << "Denied" << 5000;
    QTest::newRow("set, read-only field")
        << set << QJsonArray{answer(fieldsReply("getinternal", {readOnly})), written} << 1
        << "Unable to update read-only attribute" << 5000;
    const QString large(10 * 1024 * 1024, QLatin1Char('v'));
    QTest::newRow("get, 10 MB reply")
        << get << QJsonArray{answer(fieldReply("get", large))} << 0 << large << 20000;
    // The only wait without an end of its own: 50 reads of 500 ms.
    QTest::newRow("set, internal read never answered")
        << set << QJsonArray{QJsonObject{{"silent", true}}} << 1 << parseFailure << 35000;
}

void tst_Faults::misbehavingAgent()
{
    QFETCH(QStringList, args);
    QFETCH(QJsonArray, steps);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    QFETCH(int, boundMs);

    TestAgent agent(steps);
    QVERIFY(agent.start());
    const ToolRun run = runTool(args, emptyInput, boundMs, toolEnvironment());
    QVERIFY2(run.finished, qPrintable(QString("still running after %1 ms").arg(boundMs)));
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, exitCode);
    // One result text with one newline, on the stream the status names.
    const QByteArray expected = text.toUtf8() + '\n';
    const QByteArray &used = exitCode == 0 ? run.out : run.err;
    const QByteArray &unused = exitCode == 0 ? run.err : run.out;
    QVERIFY2(used == expected, head(used).constData());
    QVERIFY2(unused.isEmpty(), head(unused).constData());
    // The first request reached the agent; after a failure no second one did.
    QCOMPARE(agent.requests().size(), 1);
}

// Input up to the bound is read whole; beyond it nothing is sent and the
// tool stays small, even when the input never ends.
void tst_Faults::standardInputBound_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requestCount");

    const QString tooLarge = QStringLiteral("Standard input is too large: more than 8 MiB");
    // A type with a length limit refuses a value read whole, after the
    // internal read.
    QTest::newRow("exactly 8 MiB")
        << QByteArray(8 * MiB, 'a') << false
        << "Wrong value format for field 'owner': Value length (8388608) should be less than "
           "200000 characters"
        << 1;
    QTest::newRow("one byte more") << QByteArray(8 * MiB + 1, 'a') << false << tooLarge << 0;
    QTest::newRow("100 MB") << QByteArray(100 * 1000 * 1000, 'a') << false << tooLarge << 0;
    QTest::newRow("without end") << emptyInput << true << tooLarge << 0;
}

void tst_Faults::standardInputBound()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, endless);
    QFETCH(QString, text);
    QFETCH(int, requestCount);

    TestAgent agent({answer(fieldReply("getinternal", {}, "WYSIWYG")), answer(fieldReply("set"))});
    QVERIFY(agent.start());
    Streams streams;
    if (endless)
        streams.stdinMode = "endless";
    const ToolRun run =
        runTool({"set", "--stdin", "owner"}, input, 60000, toolEnvironment(), streams);
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, text.toUtf8() + '\n');
    QVERIFY(run.out.isEmpty());
    QCOMPARE(agent.requests().size(), requestCount);
    QVERIFY2(run.peakMemoryBytes < memoryBound(200 * MiB),
             qPrintable(QString::number(run.peakMemoryBytes)));
}

// A type without a length limit takes a value of the whole bound as it came,
// and the agent's answer that carries it back, each character escaped in up
// to six bytes, is read as the success it is.
void tst_Faults::largeValueWrittenAndEchoed_data()
{
    QTest::addColumn<char>("character");

    QTest::newRow("letters") << 'v';
    QTest::newRow("quotes, two bytes each") << '"';
    QTest::newRow("U+0001, six bytes each") << '\x01';
}

void tst_Faults::largeValueWrittenAndEchoed()
{
    QFETCH(char, character);

    TestAgent agent(
        {answer(fieldReply("getinternal", {}, "TEXT_ENCRYPTED")), QJsonObject{{"echo", true}}});
    QVERIFY(agent.start());
    const QByteArray value(8 * MiB, character);
    const ToolRun run = runTool({"set", "--stdin", "owner"}, value, 60000, toolEnvironment());
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("\n"));
    const QList<QByteArray> requests = agent.requests();
    QCOMPARE(requests.size(), 2);
    QVERIFY(writtenValue(requests.at(1)).toString().toLatin1() == value);
    QVERIFY2(run.peakMemoryBytes < memoryBound(200 * MiB),
             qPrintable(QString::number(run.peakMemoryBytes)));
}

// However standard input is open, a value is sent only when all of it was
// read: a read that fails ends the run before any connection, and a pipe
// whose writer pauses, blocking or not, is read to its end.
void tst_Faults::standardInputSetUp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdinMode");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("pauseAt");
    QTest::addColumn<QJsonArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("sent"); // the written value; null when nothing is written

    const QStringList set{"set", "--stdin", "owner"};
    const QJsonArray setScript{answer(fieldReply("getinternal", {}, "TEXT_ENCRYPTED")),
                               answer(fieldReply("set"))};
    const QByteArray unreadable = "Unable to read standard input: ";
    const QString nothing;
    QTest::newRow("a directory") << set << "directory" << emptyInput << -1 << setScript << 1
                                 << QByteArray() << unreadable + "Is a directory\n"
                                 << 0 << nothing;
    QTest::newRow("open for writing only")
        << set << "write-only" << emptyInput << -1 << setScript << 1 << QByteArray()
        << unreadable + "Bad file descriptor\n"
        << 0 << nothing;
    QTest::newRow("closed at start") << set << "closed" << emptyInput << -1 << setScript << 1
                                     << QByteArray() << unreadable + "Bad file descriptor\n"
                                     << 0 << nothing;
    QTest::newRow("org-set, a directory")
        << QStringList{"org-set", "--stdin", "Finance", "owner"} << "directory" << emptyInput << -1
        << setScript << 1 << QByteArray() << unreadable + "Is a directory\n"
        << 0 << nothing;
    QTest::newRow("get, closed at start: not read")
        << QStringList{"get", "owner"} << "closed" << emptyInput << -1
        << QJsonArray{answer(fieldReply("get", "Alice"))} << 0 << QByteArray("Alice\n")
        << QByteArray() << 1 << nothing;

    QTest::newRow("non-blocking, the writer pauses mid-value")
        << set << "nonblocking" << QByteArray("first half|second half\n") << 11 << setScript << 0
        << QByteArray("\n") << QByteArray() << 1 << "first half|second half";
    QTest::newRow("non-blocking, the writer starts late")
        << set << "nonblocking" << QByteArray("late value\n") << 0 << setScript << 0
        << QByteArray("\n") << QByteArray() << 1 << "late value";
    // The mark of UTF-32LE begins as that of UTF-16LE: it is judged only once
    // four bytes have come.
    QByteArray utf32("\xFF\xFE\0\0", 4);
    for (const uint c : QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80").toUcs4()) {
        utf32 += QByteArray(4, '\0');
        qToLittleEndian(quint32(c), utf32.data() + utf32.size() - 4);
    }
    QTest::newRow("UTF-32LE, the writer pauses inside the mark")
        << set << "relay" << utf32 << 2 << setScript << 0 << QByteArray("\n") << QByteArray() << 1
        << QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80");
    const QByteArray large(MiB, 'n');
    QTest::newRow("non-blocking, 1 MiB with a pause")
        << set << "nonblocking" << large << 600000 << setScript << 0 << QByteArray("\n")
        << QByteArray() << 1 << QString::fromLatin1(large);
}

void tst_Faults::standardInputSetUp()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdinMode);
    QFETCH(QByteArray, input);
    QFETCH(int, pauseAt);
    QFETCH(QJsonArray, script);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, connections);
    QFETCH(QString, sent);

    TestAgent agent(script);
    QVERIFY(agent.start());
    Streams streams;
    streams.stdinMode = stdinMode;
    streams.pauseAt = pauseAt;
    streams.pauseMs = 500;
    const ToolRun run = runTool(args, input, 10000, toolEnvironment(), streams);
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.err, err);
    QVERIFY2(run.out == out, head(run.out).constData());
    QCOMPARE(run.exitCode, exitCode);
    if (!sent.isNull()) {
        const QList<QByteArray> requests = agent.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(writtenValue(requests.at(1)) == sent);
    }
    QCOMPARE(agent.acceptedConnections(), connections);
}

// The bound on a reply counts the bytes that came, not their decoded form:
// each invalid byte becomes U+FFFD, three bytes once decoded, and a reply of
// 22 MiB of them is read and printed whole.
void tst_Faults::replyBoundCountsReceivedBytes()
{
    const int count = 22 * MiB;
    const QByteArray bytes = "{\"cmd\":\"get\",\"res\":0,\"fields\":[{\"attributeName\":\"owner\","
                             "\"attributeType\":\"TEXT\",\"value\":\"" +
                             QByteArray(count, '\xFF') + "\"}]}";
    TestAgent agent({QJsonObject{{"rawBase64", QString::fromLatin1(bytes.toBase64())}}});
    QVERIFY(agent.start());
    const ToolRun run = runTool({"get", "owner"}, emptyInput, 60000, toolEnvironment());
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.size(), 3 * count + 1);
    QVERIFY(run.out == QByteArray("\xEF\xBF\xBD").repeated(count) + '\n');
}

// A reply that never ends is cut off at its bound and counts as one that
// never parsed, in bounded time and memory, whatever its pieces end in. One
// that can never parse is refused at its first bytes: what follows is only
// counted, never kept, so the tool stays near its idle size.
void tst_Faults::endlessReply_data()
{
    QTest::addColumn<QJsonObject>("endless");
    QTest::addColumn<bool>("kept");

    QTest::newRow("a string that never closes")
        << QJsonObject{{"prefix", "{\"cmd\":\"get\",\"res\":0,\"fields\":[{\"attributeName\":"
                                  "\"owner\",\"value\":\""},
                       {"fill", "aaaaaaaa"}}
        << true;
    QTest::newRow("every piece ends in a bracket")
        << QJsonObject{{"prefix", "{\"cmd\":\"get\",\"res\":0,\"fields\":[],\"x\":[0"},
                       {"fill", ",[1]"}}
        << true;
    QTest::newRow("bytes after a whole object")
        << QJsonObject{{"prefix", "{}x"}, {"fill", "aaaaaaaa"}} << false;
    QTest::newRow("a closing bracket first")
        << QJsonObject{{"prefix", "]"}, {"fill", "aaaaaaaa"}} << false;
    QTest::newRow("a letter first") << QJsonObject{{"prefix", "x"}, {"fill", "aaaaaaaa"}} << false;
}

void tst_Faults::endlessReply()
{
    QFETCH(QJsonObject, endless);
    QFETCH(bool, kept);

    const qint64 idle = idlePeakMemory();
    QVERIFY(idle > 0);
    TestAgent agent({QJsonObject{{"endless", endless}}});
    QVERIFY(agent.start());
    // The bound is reached in well under a second; a tool that parses the
    // whole buffer again on each read, or that stops counting once it has
    // refused a reply, is still at it when the reply's 25 s are over.
    const ToolRun run = runTool({"get", "owner"}, emptyInput, 15000, leanEnvironment());
    QVERIFY2(run.finished, "still reading after 15 s");
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, parseFailure.toUtf8() + '\n');
    QVERIFY(run.out.isEmpty());
    const qint64 bound = kept ? memoryBound(300 * MiB) : idle + 32 * MiB;
    QVERIFY2(run.peakMemoryBytes < bound,
             qPrintable(QStringLiteral("%1 bytes, idle %2").arg(run.peakMemoryBytes).arg(idle)));
}

// Any local user can leave a listener on the first name that never accepts;
// the second name must still be tried, and no Qt warning may show.
void tst_Faults::stalledFirstSocket_data()
{
    QTest::addColumn<bool>("secondStalled");
    QTest::addColumn<bool>("secondServed");

    QTest::newRow("second name served") << false << true;
    QTest::newRow("second name absent") << false << false;
    QTest::newRow("second name stalled too") << true << false;
}

void tst_Faults::stalledFirstSocket()
{
    QFETCH(bool, secondStalled);
    QFETCH(bool, secondServed);

    const ToolRun alone = runTool({"get", "owner"}, emptyInput, 5000, toolEnvironment());
    QVERIFY(alone.err.startsWith("Unable to establish IPC to the agent: "));
    StalledListener first("/tmp/cfipc0");
    QVERIFY(first.start());
    StalledListener second("/tmp/cfipc_nonroot0");
    if (secondStalled)
        QVERIFY(second.start());
    TestAgent agent({answer(fieldReply("get", "Alice"))}, {"/tmp/cfipc_nonroot0"});
    if (secondServed)
        QVERIFY(agent.start());

    const ToolRun run = runTool({"get", "owner"}, emptyInput, 5000, toolEnvironment());
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    if (secondServed) {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Alice\n"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(agent.requests().size(), 1);
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    // The open failure with the last attempt's error, nothing else.
    if (!secondStalled) {
        QCOMPARE(run.err, alone.err);
        return;
    }
    // A hung agent is named as one, in the time of the two attempts.
    QCOMPARE(run.err,
             QByteArray("Unable to establish IPC to the agent: QLocalSocket::connectToServer: "
                        "Socket operation timed out\n"));
    QVERIFY2(run.elapsedMs < 1000, qPrintable(QString::number(run.elapsedMs)));
}

// A result that cannot be written is a failure, never a silent success.
void tst_Faults::unwritableStandardOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutMode");
    QTest::addColumn<QString>("stdinMode");
    QTest::addColumn<QString>("errorText");

    const struct {
        const char *name;
        QStringList args;
    } runs[] = {{"get", {"get", "owner"}},
                {"set, an empty result", {"set", "owner", "Bob"}},
                {"help", {"help"}},
                {"version flag", {"-bits"}}};
    const struct {
        const char *mode;
        const char *text;
    } outputs[] = {{"full", "No space left on device"},
                   {"closed", "Bad file descriptor"},
                   {"broken-pipe", "Broken pipe"}};
    for (const auto &run : runs) {
        for (const auto &output : outputs) {
            QTest::addRow("%s, %s", run.name, output.mode)
                << run.args << QString(output.mode) << QString() << QString(output.text);
        }
    }
    // Standard input closed too: the descriptors that stand in for both must
    // still leave the output unwritable.
    QTest::newRow("get, standard input and output closed")
        << QStringList{"get", "owner"} << "closed"
        << "closed"
        << "Bad file descriptor";
}

void tst_Faults::unwritableStandardOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutMode);
    QFETCH(QString, stdinMode);
    QFETCH(QString, errorText);

    const QJsonArray script =
        args.first() == "set"
            ? QJsonArray{answer(fieldReply("getinternal")), answer(fieldReply("set"))}
            : QJsonArray{answer(fieldReply("get", "Alice"))};
    TestAgent agent(script);
    QVERIFY(agent.start());
    Streams streams;
    streams.stdoutMode = stdoutMode;
    streams.stdinMode = stdinMode;
    const ToolRun run = runTool(args, emptyInput, 5000, toolEnvironment(), streams);
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "Unable to write to standard output: " + errorText.toUtf8() + '\n');
}

// A reader that lets the tool block in a write, reads a little, and stops and
// continues it: the writes then return having written part of their bytes,
// and the rest must follow, once each.
void tst_Faults::stallingReader()
{
    QString value;
    for (int i = 0; value.size() < 1000000; ++i)
        value += QStringLiteral("%1,").arg(i);
    TestAgent agent({answer(fieldReply("get", value))});
    QVERIFY(agent.start());
    Streams streams;
    streams.stdoutMode = "stalling";
    const ToolRun run = runTool({"get", "owner"}, emptyInput, 60000, toolEnvironment(), streams);
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.size(), value.size() + 1);
    QVERIFY(run.out == value.toLatin1() + '\n');
}

QTEST_GUILESS_MAIN(tst_Faults)
#include "tst_faults.moc"
