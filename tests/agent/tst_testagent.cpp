// The test agent and its harness, driven by a raw local-socket client: other
// tests trust what this agent sends and logs, so its behaviour is pinned here.

#include "replies.h"
#include "testagent.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtTest>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::compact;
using TestSupport::TestAgent;

namespace {

// Talks to the test agent over a raw local socket and checks the bytes it sends, their timing,
// when it closes and what it logs. Each test builds a TestAgent from step objects, starts it,
// connects with connectTo, writes with send and collects the answer with readBytes or
// readUntilClosed. The log is then compared through requests() and requestConnections(). The agent
// has to be started before a client connects, and the sockets sit at fixed paths in /tmp, so
// init() skips the tests unless /tmp is private.
const QString mainSocket = QStringLiteral("/tmp/cfipc0");
const QString nonRootSocket = QStringLiteral("/tmp/cfipc_nonroot0");

bool connectTo(QLocalSocket &socket, const QString &path)
{
    socket.connectToServer(path);
    return socket.waitForConnected(2000);
}

bool send(QLocalSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    // write() may just buffer, and no event loop runs between the calls of a test; this wait is
    // what pushes the bytes out.
    return socket.waitForBytesWritten(2000);
}

// Reads until `size` bytes have arrived, the peer closed, or the time is up.
QByteArray readBytes(QLocalSocket &socket, int size, int timeoutMs = 5000)
{
    QByteArray bytes;
    // One deadline spans all the waits, so a peer that trickles bytes cannot stretch the read
    // beyond timeoutMs in total.
    const QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < size && !deadline.hasExpired()) {
        bytes += socket.readAll();
        // Checked again after draining, so the loop does not wait once the answer is complete or
        // the peer has gone.
        if (bytes.size() >= size || socket.state() != QLocalSocket::ConnectedState)
            break;
        // The floor of 1 ms keeps the wait positive when the deadline runs out between the loop
        // test and this call.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // The result may be longer than size: bytes already buffered are added, so surplus output
    // makes the caller's comparison fail.
    return bytes + socket.readAll();
}

QByteArray readUntilClosed(QLocalSocket &socket, int timeoutMs = 10000)
{
    // No answer here reaches INT_MAX bytes, so the read ends on the close or the time-out; the
    // caller checks the socket state to tell them apart.
    return readBytes(socket, INT_MAX, timeoutMs);
}

} // namespace

class tst_TestAgent : public QObject {
    Q_OBJECT

private slots:
    void init();
    void answersWithStep_data();
    void answersWithStep();
    void requestSplitAcrossWritesIsLoggedExactly();
    void piecesArriveWithPauses();
    void delayPostponesTheAnswer();
    void twoSocketsShareOneScript();
    void acceptedConnectionsCounted();
    void closesTheConnection_data();
    void closesTheConnection();
    void silentStepKeepsTheConnectionOpen();
    void loopRestartsTheScript();
    void socketFileLifecycle();
    void runsAsAnotherUser();
};

void tst_TestAgent::init()
{
    // Qt Test runs init() before every data row, and a skip here keeps the test body from running.
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs its own /tmp (run through private-tmp.sh)");
}

void tst_TestAgent::answersWithStep_data()
{
    QTest::addColumn<QJsonObject>("step");
    QTest::addColumn<QByteArray>("expected");

    const QJsonObject reply = TestSupport::reply("get", {{"fields", QJsonArray{}}});
    QTest::newRow("object reply, compact") << QJsonObject{{"reply", reply}} << compact(reply);
    QTest::newRow("array reply") << QJsonObject{{"reply", QJsonArray{1, "a"}}}
                                 << QByteArray("[1,\"a\"]");
    QTest::newRow("raw with line feed")
        << QJsonObject{{"raw", "{\"cmd\":\"get\"}\n"}} << QByteArray("{\"cmd\":\"get\"}\n");
    QTest::newRow("raw two objects") << QJsonObject{{"raw", "{}{}"}} << QByteArray("{}{}");
    // The text passes through JSON as a character, and must leave the agent as the two UTF-8 bytes
    // C3 A9.
    QTest::newRow("raw non-ASCII as UTF-8")
        << QJsonObject{{"raw", QString::fromUtf8("{\"a\":\"\xc3\xa9\"}")}}
        << QByteArray("{\"a\":\"\xc3\xa9\"}");
    // The length 6 is given because the data holds a zero byte, at which a plain C string would
    // end. Such bytes are not valid UTF-8, so the step carries them as base64.
    const QByteArray invalid("\xff\xfe{\x80\x00}", 6);
    QTest::newRow("rawBase64 invalid UTF-8")
        << QJsonObject{{"rawBase64", QString::fromLatin1(invalid.toBase64())}} << invalid;
    QTest::newRow("pieces joined") << QJsonObject{{"pieces", QJsonArray{"{\"cmd\":", "\"get\"}"}}}
                                   << QByteArray("{\"cmd\":\"get\"}");
    // The expected bytes repeat the request that answersWithStep() sends; change both together.
    QTest::newRow("echo of the request")
        << QJsonObject{{"echo", true}} << QByteArray("{\"cmd\":\"get\"}");
}

void tst_TestAgent::answersWithStep()
{
    QFETCH(QJsonObject, step);
    QFETCH(QByteArray, expected);
    TestAgent agent({step});
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QVERIFY(send(socket, "{\"cmd\":\"get\"}"));
    QCOMPARE(readBytes(socket, expected.size()), expected);
    // Answered, not closed: the connection stays for a further exchange.
    QVERIFY(!socket.waitForReadyRead(200));
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
}

void tst_TestAgent::requestSplitAcrossWritesIsLoggedExactly()
{
    const QJsonObject reply = TestSupport::reply("set");
    TestAgent agent({QJsonObject{{"reply", reply}}});
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    // This part ends in a brace inside a still open string, so counting braces alone would take
    // the request as complete.
    const QByteArray first("{\"cmd\":\"set\",\"v\":\"}");
    // Starts with the rest of the string and ends in a blank and a line feed after the object; the
    // log must hold those two bytes as well.
    const QByteArray second = QByteArray("\xc3\xa9\"} \n");
    QVERIFY(send(socket, first));
    QVERIFY2(!socket.waitForReadyRead(300), "answered before the request was complete");
    QVERIFY(agent.requests().isEmpty());
    QVERIFY(send(socket, second));
    QCOMPARE(readBytes(socket, compact(reply).size()), compact(reply));
    QCOMPARE(agent.requests(), QList<QByteArray>{first + second});
    QCOMPARE(agent.requestConnections(), QList<int>{1});
}

void tst_TestAgent::piecesArriveWithPauses()
{
    TestAgent agent(
        {QJsonObject{{"pieces", QJsonArray{"{\"cmd\":", "\"get\"}"}}, {"pauseMs", 400}}});
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QVERIFY(send(socket, "{}"));
    QVERIFY(socket.waitForReadyRead(3000));
    QElapsedTimer timer;
    timer.start();
    // The first piece has to arrive by itself: had both been sent together, readAll() would return
    // more than this.
    QCOMPARE(socket.readAll(), QByteArray("{\"cmd\":"));
    QCOMPARE(readBytes(socket, 7), QByteArray("\"get\"}"));
    QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
}

void tst_TestAgent::delayPostponesTheAnswer()
{
    TestAgent agent({QJsonObject{{"reply", QJsonObject{}}, {"delayMs", 500}}});
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QElapsedTimer timer;
    // Started before the request is sent, so the measured time includes the whole delay; the bound
    // of 450 leaves 50 ms for timer tolerance.
    timer.start();
    QVERIFY(send(socket, "{}"));
    QCOMPARE(readBytes(socket, 2), QByteArray("{}"));
    QVERIFY2(timer.elapsed() >= 450, qPrintable(QString::number(timer.elapsed())));
}

void tst_TestAgent::twoSocketsShareOneScript()
{
    TestAgent agent(
        {QJsonObject{{"raw", "A"}}, QJsonObject{{"raw", "B"}}, QJsonObject{{"raw", "C"}}},
        {mainSocket, nonRootSocket});
    QVERIFY(agent.start());
    QLocalSocket one;
    QLocalSocket two;
    // The order of these two connects fixes the numbers in the log: one becomes connection 1 and
    // two becomes connection 2.
    QVERIFY(connectTo(one, mainSocket));
    QVERIFY(connectTo(two, nonRootSocket));
    QVERIFY(send(one, "{\"n\":1}"));
    QCOMPARE(readBytes(one, 1), QByteArray("A"));
    QVERIFY(send(two, "{\"n\":2}"));
    QCOMPARE(readBytes(two, 1), QByteArray("B"));
    QVERIFY(send(one, "{\"n\":3}"));
    QCOMPARE(readBytes(one, 1), QByteArray("C"));
    QCOMPARE(agent.requests(), (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
    // Numbering runs across both sockets, so the third request, sent on the first connection
    // again, logs 1.
    QCOMPARE(agent.requestConnections(), (QList<int>{1, 2, 1}));
}

// Connections count whether or not they sent a request, earlier counts'
// own among them; a count's own connection is not.
void tst_TestAgent::acceptedConnectionsCounted()
{
    const QJsonObject step{{"reply", TestSupport::reply("get")}};
    TestAgent agent({step, step, step, step});
    QVERIFY(agent.start());
    QCOMPARE(agent.acceptedConnections(), 0);
    QLocalSocket asking;
    QVERIFY(connectTo(asking, mainSocket));
    QVERIFY(send(asking, "{\"cmd\":\"get\"}"));
    QCOMPARE(readBytes(asking, compact(step.value("reply").toObject()).size()),
             compact(step.value("reply").toObject()));
    QLocalSocket silent;
    QVERIFY(connectTo(silent, mainSocket));
    QCOMPARE(agent.acceptedConnections(), 3); // the first count, asking and silent
}

void tst_TestAgent::closesTheConnection_data()
{
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("close without reply")
        << QJsonArray{QJsonObject{{"close", true}}} << QByteArray();
    QTest::newRow("reply then close")
        << QJsonArray{QJsonObject{{"reply", QJsonObject{{"res", 0}}}, {"close", true}}}
        << QByteArray("{\"res\":0}");
    QTest::newRow("close in the middle of pieces")
        << QJsonArray{QJsonObject{{"pieces", QJsonArray{"{\"cmd\":", "\"ge"}}, {"close", true}}}
        << QByteArray("{\"cmd\":\"ge");
    // With no step left for the request, the agent closes without an answer.
    QTest::newRow("script exhausted") << QJsonArray{} << QByteArray();
    // A large reply is written out in full before the connection goes.
    const QByteArray large = "{\"v\":\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"}";
    // 10485760 characters plus 8 bytes of JSON around them make 10485768 bytes, more than a socket
    // buffer normally takes at once, so closing too early would cut the answer short.
    QTest::newRow("10 MB reply then close")
        << QJsonArray{QJsonObject{{"raw", QString::fromLatin1(large)}, {"close", true}}} << large;
}

void tst_TestAgent::closesTheConnection()
{
    QFETCH(QJsonArray, steps);
    QFETCH(QByteArray, expected);
    TestAgent agent(steps);
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QVERIFY(send(socket, "{\"cmd\":\"get\"}"));
    const QByteArray received = readUntilClosed(socket);
    // Sizes go first, so a cut answer fails with two plain numbers; the contents are then compared
    // without printing them.
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    // Without this check a read that merely timed out would pass the rows that expect no bytes.
    QVERIFY(socket.state() != QLocalSocket::ConnectedState);
    // The request is logged even when the agent answers it by closing.
    QCOMPARE(agent.requests(), QList<QByteArray>{"{\"cmd\":\"get\"}"});
}

void tst_TestAgent::silentStepKeepsTheConnectionOpen()
{
    TestAgent agent({QJsonObject{{"silent", true}}, QJsonObject{{"raw", "late"}}});
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QVERIFY(send(socket, "{}"));
    // The next step would send "late" if the agent moved on without a new request.
    QVERIFY(!socket.waitForReadyRead(1000));
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    QCOMPARE(agent.requests().size(), 1);
}

void tst_TestAgent::loopRestartsTheScript()
{
    TestAgent agent({QJsonObject{{"raw", "A"}}, QJsonObject{{"raw", "B"}}});
    // Set before start(). With two steps and five requests the script runs A, B, A, B, A.
    agent.setLoop(true);
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    QByteArray answers;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(send(socket, "{}"));
        // Each answer is read before the next request goes out, keeping one exchange at a time.
        answers += readBytes(socket, 1);
    }
    QCOMPARE(answers, QByteArray("ABABA"));
    QCOMPARE(agent.requestConnections(), (QList<int>{1, 1, 1, 1, 1}));
}

void tst_TestAgent::socketFileLifecycle()
{
    {
        // Leaves a plain file at the socket path; start() has to replace it, which S_ISSOCK proves
        // below.
        QFile stale(mainSocket);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    TestAgent agent({});
    QVERIFY(agent.start());
    struct stat info {};
    QCOMPARE(::stat(mainSocket.toLocal8Bit().constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits, leaving the permissions: all users may connect.
    QCOMPARE(info.st_mode & 0777, mode_t(0777));
    agent.stop();
    QVERIFY(!QFileInfo::exists(mainSocket));
}

void tst_TestAgent::runsAsAnotherUser()
{
    CF_REQUIRE_OTHER_USER();
    const passwd *other = ::getpwnam(qPrintable(TestSupport::otherUser()));
    QVERIFY(other);
    // getpwnam() returns storage that a later lookup may overwrite, so both ids are copied out
    // first.
    const uid_t otherUid = other->pw_uid;
    const gid_t otherGid = other->pw_gid;
    TestAgent agent({QJsonObject{{"raw", "ok"}}});
    agent.setRunAsUser(TestSupport::otherUser());
    QVERIFY(agent.start());
    QLocalSocket socket;
    QVERIFY(connectTo(socket, mainSocket));
    ucred peer{};
    socklen_t length = sizeof peer;
    // Asks the kernel, not the agent, which user and group are at the other end.
    QCOMPARE(::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length),
             0);
    QCOMPARE(peer.uid, otherUid);
    QCOMPARE(peer.gid, otherGid);
    QVERIFY(send(socket, "{\"as\":\"nobody\"}"));
    QCOMPARE(readBytes(socket, 2), QByteArray("ok"));
    QCOMPARE(agent.requests(), QList<QByteArray>{"{\"as\":\"nobody\"}"});
    agent.stop();
    // Removal of the socket file has to work for an agent running as the other user too.
    QVERIFY(!QFileInfo::exists(mainSocket));
}

QTEST_GUILESS_MAIN(tst_TestAgent)
#include "tst_testagent.moc"
