// The channel to the agent: which socket names serve, how replies are
// collected, and what happens when the peer misbehaves or is not trusted.

#include "agentcase.h"
#include "rawsocket.h"
#include "toolrun.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace AgentCase;
using CFAdaptor::CommandResult;
using CFAdaptor::OutFormat;
using TestSupport::answer;
using TestSupport::compact;
using TestSupport::fieldsReply;
using TestSupport::MessageCatcher;
using TestSupport::parseFailure;
using TestSupport::tagsReply;

namespace {

QJsonObject textField(const QString &name, const QString &value)
{
    return QJsonObject{{"attributeName", name}, {"attributeType", "TEXT"}, {"value", value}};
}

QJsonObject getReply(const QString &value = QStringLiteral("42 GB"))
{
    return fieldsReply("get", {textField("disk", value)});
}

// Only builds the command. runAgainstAgent calls it once its agent has started, while noAgent and
// one branch of untrustedPeer run it at once with getDisk()(). The field is the one getReply
// answers for.
Command getDisk()
{
    return [] { return CFAdaptor::ipcGetCF(QStringLiteral("disk"), OutFormat::Text); };
}

// A peer in a child process that answers one request and then stops
// reading (shutdown of its read side): the client still sees an open
// connection, and its next write meets EPIPE.
class DeafPeer {
public:
    explicit DeafPeer(const QByteArray &reply) : reply_(reply) {}
    // A test can leave early through a failed check, so the destructor stops the peer as well. A
    // second stop finds both members at -1 and only unlinks the path again.
    ~DeafPeer() { stop(); }
    bool start()
    {
        listener_ = TestSupport::listenOn("/tmp/cfipc0", 1);
        if (listener_ < 0)
            return false;
        // The socket is set up before the child is made, so a client may connect as soon as start
        // returns, even before the child reaches accept. The child never comes back from serve and
        // so cannot run the rest of the test. A failed fork gives -1, and start returns false.
        child_ = ::fork();
        if (child_ == 0)
            serve();
        return child_ > 0;
    }
    void stop()
    {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
        child_ = -1;
        ::unlink("/tmp/cfipc0");
    }

private:
    [[noreturn]] void serve()
    {
        const int connection = ::accept(listener_, nullptr, nullptr);
        readOneObject(connection);
        [[maybe_unused]] auto written = ::write(connection, reply_.constData(), reply_.size());
        ::shutdown(connection, SHUT_RD);
        pollfd wait = {connection, POLLRDHUP, 0};
        ::poll(&wait, 1, 5000); // until the client hangs up
        ::_exit(0);
    }
    // Reads byte by byte and counts braces, so nothing past the object is consumed: for {"a":{}}
    // the depth goes 1, 2, 1, 0, and the last brace ends the read. End of stream or a read error
    // ends it too. This is a count and not a parse, so braces inside strings count as well.
    static void readOneObject(int connection)
    {
        int depth = 0;
        char byte = 0;
        while (::read(connection, &byte, 1) == 1) {
            depth += byte == '{' ? 1 : byte == '}' ? -1 : 0;
            if (depth == 0 && byte == '}')
                return;
        }
    }
    QByteArray reply_;
    int listener_ = -1;
    pid_t child_ = -1;
};

// Takes the expected error text from a real failed connection and not from a constant, because its
// wording belongs to Qt. It is of use only while nothing listens on this name.
QString socketErrorWithoutAgent()
{
    QLocalSocket socket;
    socket.connectToServer(QStringLiteral("/tmp/cfipc_nonroot0"));
    socket.waitForConnected(100);
    return socket.errorString();
}

} // namespace

class tst_Channel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void serverName();
    void onlySecondNameServed();
    void noAgent();
    void replyShapes_data();
    void replyShapes();
    void peerClosesBetweenExchanges_data();
    void peerClosesBetweenExchanges();
    void writeToDeafPeer();
    void untrustedPeer_data();
    void untrustedPeer();
    void peersTrustedByAnotherCaller_data();
    void peersTrustedByAnotherCaller();
    void openingIgnoresSigpipe();
    void silentAgent();
    void tricklingAgent();
};

void tst_Channel::init()
{
    if (!TestSupport::inPrivateTmp())
        QSKIP("needs a private /tmp (run through ctest)");
    // The request texts built in agentcase.h contain the token "tok"; another value here would
    // break the whole-text comparison in onlySecondNameServed.
    qputenv("KORVEX_SECURE_CHAIN_TOKEN", "tok");
}

void tst_Channel::serverName()
{
    QCOMPARE(CFAdaptor::ipcServerName(), QStringLiteral("/tmp/cfipc0"));
}

void tst_Channel::onlySecondNameServed()
{
    // The agent listens on the second name only, so success shows that the failed first connection
    // is followed by another attempt, and the empty message list that this happens without a log
    // line.
    const Run run = runAgainstAgent(getDisk(), {answer(getReply())}, {"/tmp/cfipc_nonroot0"});
    QCOMPARE(run.result.code, 0);
    QCOMPARE(run.result.text, QStringLiteral("42 GB"));
    QCOMPARE(run.requests, QList<QByteArray>{fieldRequest("get", "disk")});
    QCOMPARE(run.messages, QStringList());
}

void tst_Channel::noAgent()
{
    const MessageCatcher catcher;
    const CommandResult result = getDisk()();
    const QString socketError = socketErrorWithoutAgent();
    QVERIFY(!socketError.isEmpty());
    QCOMPARE(result.code, 1);
    QCOMPARE(result.text, "Unable to establish IPC to the agent: " + socketError);
    QCOMPARE(catcher.messages(), QStringList());
}

void tst_Channel::replyShapes_data()
{
    QTest::addColumn<QJsonObject>("step");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const QString whole = QString::fromUtf8(compact(getReply()));
    const int half = whole.size() / 2;
    // Neither half is a complete JSON text, so a client that gave up after parsing the first read
    // would fail here.
    QTest::newRow("pieces joined")
        << QJsonObject{{"pieces", QJsonArray{whole.left(half), whole.mid(half)}}, {"pauseMs", 300}}
        << 0 << "42 GB";
    QTest::newRow("trailing line feed") << QJsonObject{{"raw", whole + "\n"}} << 0 << "42 GB";
    QTest::newRow("array") << answer(QJsonArray{getReply()}) << 1 << parseFailure;
    QTest::newRow("closed before a reply") << QJsonObject{{"close", true}} << 1 << parseFailure;
    QTest::newRow("closed after half a reply")
        << QJsonObject{{"raw", whole.left(half)}, {"close", true}} << 1 << parseFailure;
    // The '#' holds a place for the byte 0xff, which never occurs in UTF-8. It is swapped in after
    // the JSON is built, and the step carries the result as base64 because a JSON string cannot
    // hold the raw byte. The expected text has U+FFFD in its place.
    QByteArray invalid = compact(getReply("a#b"));
    invalid.replace('#', '\xff');
    QTest::newRow("invalid UTF-8")
        << QJsonObject{{"rawBase64", QString::fromLatin1(invalid.toBase64())}} << 0
        << QStringLiteral("a\uFFFDb");
    QTest::newRow("non-ASCII") << answer(getReply("Größe ✓")) << 0 << QStringLiteral("Größe ✓");
    // More reads than the 50 waits: a wait that brings bytes does not use one up.
    QJsonArray manyPieces;
    // One character per piece makes well over 50 pieces: the record from textField alone is 63
    // characters in compact form. At 10 ms apart they still fit well within the limit of 5000 ms.
    for (const QChar c : whole)
        manyPieces.append(QString(c));
    QTest::newRow("more pieces than waits")
        << QJsonObject{{"pieces", manyPieces}, {"pauseMs", 10}} << 0 << "42 GB";
}

// None of these may wait out the reply loop: a closed peer ends it at once.
void tst_Channel::replyShapes()
{
    QFETCH(QJsonObject, step);
    QFETCH(int, code);
    QFETCH(QString, text);
    QElapsedTimer timer;
    timer.start();
    const Run run = runAgainstAgent(getDisk(), {step});
    // silentAgent expects at least 24000 ms, so a limit of 5000 tells a prompt end from a wait
    // that ran out.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.result.text, text);
    QCOMPARE(run.result.code, code);
    QCOMPARE(run.requests.size(), 1);
    QCOMPARE(run.messages, QStringList());
}

void tst_Channel::peerClosesBetweenExchanges_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QJsonObject>("internalReply");

    const QJsonObject field{{"attributeName", "disk"},
                            {"attributeType", "TEXT"},
                            {"attributeDefinitionScope", QJsonArray{"NODE"}}};
    // The explicit Command is needed: a bare lambda has a type of its own, and Qt Test requires a
    // cell to have exactly the type of its column.
    QTest::newRow("set") << Command([] {
        return CFAdaptor::ipcSetCF("disk", "new", OutFormat::Text);
    }) << fieldsReply("getinternal", {field});
    QTest::newRow("tag-set") << Command([] {
        return CFAdaptor::ipcTagSet("vip", OutFormat::Text);
    }) << tagsReply("tag-getlist-available-internal", {QJsonObject{{"id", 3}, {"name", "vip"}}});
}

// The agent answers the internal read and hangs up; the write then meets a
// closed peer. That must end the command with its failure, not kill the tool.
void tst_Channel::peerClosesBetweenExchanges()
{
    QFETCH(Command, command);
    QFETCH(QJsonObject, internalReply);
    // The default action of SIGPIPE ends the process. Setting it here keeps the test meaningful
    // even when the process was started with the signal ignored.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    QElapsedTimer timer;
    timer.start();
    const Run run =
        runAgainstAgent(command, {QJsonObject{{"reply", internalReply}, {"close", true}}});
    // Put back before the checks, since a failed check returns at once and would leave the changed
    // handling to later tests.
    std::signal(SIGPIPE, previous);
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(run.result.code, 1);
    QCOMPARE(run.result.text, parseFailure);
    QCOMPARE(run.requests.size(), 1);
    QCOMPARE(run.messages, QStringList());
}

// The write of a tag assignment goes to a peer that no longer reads: the
// command fails as a value and the process lives, with SIGPIPE at its default.
void tst_Channel::writeToDeafPeer()
{
    DeafPeer peer(compact(
        tagsReply("tag-getlist-available-internal", {QJsonObject{{"id", 3}, {"name", "vip"}}})));
    QVERIFY(peer.start());
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const MessageCatcher catcher;
    QElapsedTimer timer;
    timer.start();
    const CommandResult result = CFAdaptor::ipcTagSet("vip", OutFormat::Text);
    const QStringList messages = catcher.messages();
    std::signal(SIGPIPE, previous);
    peer.stop();
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(result.code, 1);
    QCOMPARE(result.text, parseFailure);
    QCOMPARE(messages, QStringList());
}

void tst_Channel::untrustedPeer_data()
{
    QTest::addColumn<QStringList>("untrustedSockets");
    QTest::addColumn<QStringList>("trustedSockets");
    QTest::addColumn<QString>("text");

    // With both names refused, the message names the second one. %1 stands for the user id, which
    // untrustedPeer fills in because it is known only at run time.
    QTest::newRow("both names untrusted")
        << QStringList{"/tmp/cfipc0", "/tmp/cfipc_nonroot0"} << QStringList()
        << "Unable to establish IPC to the agent: agent socket /tmp/cfipc_nonroot0 belongs to "
           "untrusted user %1";
    // The refusal of the first name is reported, not the connection error of the absent second
    // one, which would hide the real reason.
    QTest::newRow("first untrusted, second absent")
        << QStringList{"/tmp/cfipc0"} << QStringList()
        << "Unable to establish IPC to the agent: agent socket /tmp/cfipc0 belongs to "
           "untrusted user %1";
    QTest::newRow("first untrusted, second trusted")
        << QStringList{"/tmp/cfipc0"} << QStringList{"/tmp/cfipc_nonroot0"} << "42 GB";
}

void tst_Channel::untrustedPeer()
{
    QFETCH(QStringList, untrustedSockets);
    QFETCH(QStringList, trustedSockets);
    QFETCH(QString, text);
    CF_REQUIRE_OTHER_USER();
    const passwd *other = getpwnam(qPrintable(TestSupport::otherUser()));
    QVERIFY(other);
    // Copied at once, because getpwnam returns a pointer to storage that later look-ups may
    // overwrite.
    const uid_t otherUid = other->pw_uid;
    // The text differs from 42 GB, so a reply taken from this agent would show in the result.
    TestSupport::TestAgent untrusted({answer(getReply("from another user"))}, untrustedSockets);
    untrusted.setRunAsUser(TestSupport::otherUser());
    QVERIFY(untrusted.start());
    Run run;
    // runAgainstAgent would start a further agent, so without trusted sockets the command is run
    // directly, with a message catcher of its own.
    if (trustedSockets.isEmpty()) {
        const MessageCatcher catcher;
        run.result = getDisk()();
        run.messages = catcher.messages();
    } else {
        run = runAgainstAgent(getDisk(), {answer(getReply())}, trustedSockets);
        QCOMPARE(run.requests.size(), 1);
    }
    untrusted.stop();
    QCOMPARE(run.result.text, text.contains("%1") ? text.arg(otherUid) : text);
    QCOMPARE(run.result.code, trustedSockets.isEmpty() ? 1 : 0);
    // The owner has to be checked before anything is written: a request carries the token from the
    // environment, and none may reach another user's process.
    QCOMPARE(untrusted.requests(), QList<QByteArray>());
    QCOMPARE(run.messages, QStringList());
}

// For a caller that is not root, both root's agent and one of its own user
// are served: the built tool runs as the other user.
void tst_Channel::peersTrustedByAnotherCaller_data()
{
    QTest::addColumn<bool>("agentAsCaller");

    QTest::newRow("agent run as root") << false;
    QTest::newRow("agent run as the caller's user") << true;
}

void tst_Channel::peersTrustedByAnotherCaller()
{
    QFETCH(bool, agentAsCaller);
    CF_REQUIRE_OTHER_USER();
    QCOMPARE(::geteuid(), uid_t(0)); // a second user is had only as root
    TestSupport::TestAgent agent({answer(getReply())});
    if (agentAsCaller)
        agent.setRunAsUser(TestSupport::otherUser());
    QVERIFY(agent.start());
    TestSupport::Streams streams;
    streams.user = TestSupport::otherUser();
    const TestSupport::ToolRun run = TestSupport::runTool(
        {"get", "disk"}, QByteArray(""), 10000, QProcessEnvironment::systemEnvironment(), streams);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray("42 GB\n"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(agent.requests().size(), 1);
}

// Opening a channel guards writes to an agent that has gone: SIGPIPE is
// ignored afterwards, whether or not any agent answered.
void tst_Channel::openingIgnoresSigpipe()
{
    struct sigaction before = {};
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &before), 0);
    std::signal(SIGPIPE, SIG_DFL);
    QLocalSocket socket;
    CFAdaptor::createIPCChannel(socket);
    struct sigaction after = {};
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &after), 0);
    ::sigaction(SIGPIPE, &before, nullptr);
    QVERIFY(after.sa_handler == SIG_IGN);
}

// The one case that waits out all 50 waits of the reply loop.
void tst_Channel::silentAgent()
{
    QElapsedTimer timer;
    timer.start();
    const Run run = runAgainstAgent(getDisk(), {QJsonObject{{"silent", true}}});
    // 50 waits in at least 24000 ms means about half a second each (24000 / 50 = 480). The wide
    // upper bound leaves room for starting and stopping the agent, which the timer also covers.
    QVERIFY2(timer.elapsed() >= 24000 && timer.elapsed() < 40000,
             qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.result.code, 1);
    QCOMPARE(run.result.text, parseFailure);
    QCOMPARE(run.requests.size(), 1);
    QCOMPARE(run.messages, QStringList());
}

// Bytes that keep coming, never making a whole reply, still end the loop
// when the time of the 50 waits is spent.
void tst_Channel::tricklingAgent()
{
    // 150 pieces at 200 ms take about 30000 ms, longer than the upper bound of 29000, so the
    // client has to give up while bytes are still arriving. Spaces are legal JSON whitespace and
    // never form a value, and since waits that bring bytes are not used up, only the elapsed time
    // can end the loop.
    QJsonArray pieces;
    for (int i = 0; i < 150; ++i)
        pieces.append(QStringLiteral(" "));
    QElapsedTimer timer;
    timer.start();
    const Run run = runAgainstAgent(getDisk(), {QJsonObject{{"pieces", pieces}, {"pauseMs", 200}}});
    QVERIFY2(timer.elapsed() >= 24000 && timer.elapsed() < 29000,
             qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.result.code, 1);
    QCOMPARE(run.result.text, parseFailure);
    QCOMPARE(run.messages, QStringList());
}

QTEST_GUILESS_MAIN(tst_Channel)
#include "tst_channel.moc"
