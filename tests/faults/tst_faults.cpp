// The built tool against an agent that misbehaves: it closes mid-reply or
// between the internal read and the write, floods, sends noise, or never
// answers; and a 100 MB value on standard input. Every run must end within
// its bound with exactly one result text and the right exit status, and must
// write nothing after a failed check.

#include "testagent.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using TestSupport::TestAgent;

namespace {

const QString parseFailure = QStringLiteral("Unable to parse operation type");

struct ToolRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

ToolRun runTool(const QStringList &args, const QByteArray &input, int boundMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.remove("KORVEX_SECURE_CHAIN_TOKEN");
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(TestSupport::toolPath(), args);
    ToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    run.finished = process.waitForFinished(boundMs);
    run.elapsedMs = timer.elapsed();
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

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
    return TestSupport::reply(cmd, {{"fields", QJsonArray{deviceField(value, type)}}});
}

QString randomBase64(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240229);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void misbehavingAgent_data();
    void misbehavingAgent();
    void hundredMegabytesOnStandardInput();
};

void TestFaults::initTestCase()
{
    QVERIFY2(QFileInfo(TestSupport::toolPath()).isExecutable(),
             qPrintable(TestSupport::toolPath() + " is not built"));
}

void TestFaults::init()
{
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs its own /tmp (run through private-tmp.sh)");
}

void TestFaults::misbehavingAgent_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requestCount");
    QTest::addColumn<int>("boundMs");

    const QStringList get{"get", "owner"};
    const QStringList set{"set", "owner", "new", "value"};
    const QJsonObject cutReply{{"pieces", QJsonArray{"{\"cmd\":\"getinternal\",\"res\":0,\"fi"}},
                               {"close", true}};
    const QJsonObject noise{{"rawBase64", randomBase64(64 * 1024)}, {"close", true}};

    QTest::newRow("get, closed mid-reply")
        << get << QJsonArray{cutReply} << 1 << parseFailure << 1 << 5000;
    QTest::newRow("set, closed mid-reply of the internal read")
        << set << QJsonArray{cutReply} << 1 << parseFailure << 1 << 5000;
    QTest::newRow("set, closed between the internal read and the write")
        << set
        << QJsonArray{QJsonObject{{"reply", fieldReply("getinternal")}, {"close", true}},
                      QJsonObject{{"reply", fieldReply("set")}}}
        << 1 << parseFailure << 1 << 5000;
    QTest::newRow("get, random bytes")
        << get << QJsonArray{noise} << 1 << parseFailure << 1 << 5000;
    QTest::newRow("set, random bytes for the internal read")
        << set << QJsonArray{noise} << 1 << parseFailure << 1 << 5000;
    QTest::newRow("tag-set, random bytes for the tag list")
        << QStringList{"tag-set", "prod"} << QJsonArray{noise} << 1 << parseFailure << 1 << 5000;
    // The connection stays open here, so a write sent after the failed check
    // would reach the log.
    QJsonObject readOnly = deviceField(QJsonValue::Null);
    readOnly.insert("scriptPermission", "READ_ONLY");
    const QJsonObject written{{"reply", fieldReply("set")}};
    QTest::newRow("set, internal read refused by the agent")
        << set
        << QJsonArray{QJsonObject{
                          {"reply", TestSupport::reply("getinternal",
                                                       {{"res", 1}, {"errorText", "Denied"}})}},
                      written}
        << 1 << "Denied" << 1 << 5000;
    QTest::newRow("set, read-only field")
        << set
        << QJsonArray{QJsonObject{
                          {"reply",
                           TestSupport::reply("getinternal", {{"fields", QJsonArray{readOnly}}})}},
                      written}
        << 1 << "Unable to update read-only attribute" << 1 << 5000;
    const QString large(10 * 1024 * 1024, QLatin1Char('v'));
    QTest::newRow("get, 10 MB reply")
        << get << QJsonArray{QJsonObject{{"reply", fieldReply("get", large)}}} << 0 << large << 1
        << 20000;
    // The only wait without an end of its own: 50 reads of 500 ms.
    QTest::newRow("set, internal read never answered")
        << set << QJsonArray{QJsonObject{{"silent", true}}} << 1 << parseFailure << 1 << 35000;
}

void TestFaults::misbehavingAgent()
{
    QFETCH(QStringList, args);
    QFETCH(QJsonArray, steps);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    QFETCH(int, requestCount);
    QFETCH(int, boundMs);

    TestAgent agent(steps);
    QVERIFY(agent.start());
    const ToolRun run = runTool(args, {}, boundMs);
    QVERIFY2(run.finished, qPrintable(QString("still running after %1 ms").arg(boundMs)));
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, exitCode);
    // One result text with one newline, on the stream the status names.
    const QByteArray expected = text.toUtf8() + '\n';
    const QByteArray &used = exitCode == 0 ? run.out : run.err;
    const QByteArray &unused = exitCode == 0 ? run.err : run.out;
    QVERIFY2(used == expected, head(used).constData());
    QVERIFY2(unused.isEmpty(), head(unused).constData());
    QCOMPARE(agent.requests().size(), requestCount);
}

// Every type limits its length, so the whole input is read, measured after
// trimming, refused, and never sent.
void TestFaults::hundredMegabytesOnStandardInput()
{
    TestAgent agent({QJsonObject{{"reply", fieldReply("getinternal", {}, "WYSIWYG")}},
                     QJsonObject{{"reply", fieldReply("set")}}});
    QVERIFY(agent.start());
    const QByteArray value(100 * 1024 * 1024, 'a');
    const ToolRun run = runTool({"set", "--stdin", "owner"}, " " + value + "\n", 60000);
    QVERIFY(run.finished);
    QVERIFY2(!run.crashed, head(run.err).constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray("Wrong value format for field 'owner': Value length (104857600) "
                                 "should be less than 200000 characters\n"));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(agent.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
