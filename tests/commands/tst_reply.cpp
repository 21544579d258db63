// How the bytes of a reply become text, and when a reply is complete.
// Decoding must give what the socket's text stream would have given, read by
// read. The buffer must accept a reply at exactly the read at which parsing
// everything received so far first succeeds, and give up only where no
// further bytes could make it parse, however the reply is cut into reads.

#include "channel.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

using CFAdaptor::AgentStream;
using CFAdaptor::ReplyBuffer;
using State = ReplyBuffer::State;

namespace {

// The plain rule: parse all bytes received so far after every read.
bool parsesWhole(const QByteArray &bytes)
{
    QJsonParseError status;
    QJsonDocument::fromJson(bytes, &status);
    return status.error == QJsonParseError::NoError;
}

// Feeds the reply cut at the given positions; returns after which piece the
// buffer was complete (-1 for never) and checks each state on the way.
int completedAt(const QByteArray &reply, const QList<int> &cuts, QString &mismatch)
{
    ReplyBuffer buffer;
    int from = 0;
    QList<int> ends = cuts;
    ends << reply.size();
    for (int piece = 0; piece < ends.size(); ++piece) {
        const State state = buffer.append(reply.mid(from, ends.at(piece) - from));
        from = ends.at(piece);
        const bool parses = parsesWhole(reply.left(from));
        if ((state == State::Complete) != parses) {
            mismatch = QString("after %1 bytes: state %2, whole parse %3")
                           .arg(from)
                           .arg(int(state))
                           .arg(parses);
            return -2;
        }
        if (state == State::Complete)
            return piece;
    }
    // Refused must mean for good: no ending appended later parses.
    if (buffer.state() == State::Refused) {
        for (const char *ending : {"}", "]", "\"}", "}}", "]}", "\"]"}) {
            if (parsesWhole(reply + ending))
                mismatch = QStringLiteral("refused, but it parses with %1 after it").arg(ending);
        }
    }
    return -1;
}

// What a UTF-8 text stream on the socket gives for each read, as UTF-8.
QList<QByteArray> streamDecoded(const QList<QByteArray> &reads, QByteArray &codec)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QTextStream stream(&device);
    stream.setCodec("UTF-8");
    QList<QByteArray> decoded;
    for (const QByteArray &read : reads) {
        bytes += read;
        decoded << stream.readAll().toUtf8();
    }
    codec = stream.codec()->name();
    return decoded;
}

QList<QByteArray> agentDecoded(const QList<QByteArray> &reads, QByteArray &codec)
{
    QLocalSocket socket;
    AgentStream stream(socket);
    QList<QByteArray> decoded;
    for (const QByteArray &read : reads)
        decoded << stream.toUtf8(read);
    codec = stream.text().codec()->name();
    return decoded;
}

// A connected pair: a socket for the code under test, and the peer's end.
struct SocketPair {
    SocketPair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0 && socket.setSocketDescriptor(fds[0]))
            peer = fds[1];
    }
    ~SocketPair()
    {
        if (peer >= 0)
            ::close(peer);
    }
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;

    // The peer sends the bytes, and the socket has them.
    bool deliver(const QByteArray &bytes)
    {
        return ::write(peer, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
               socket.waitForReadyRead(1000);
    }
    // What reached the peer once the socket wrote all it holds.
    QByteArray written()
    {
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
        }
        QByteArray bytes(64 * 1024, '\0');
        const ssize_t count = ::recv(peer, bytes.data(), size_t(bytes.size()), MSG_DONTWAIT);
        return bytes.left(count > 0 ? int(count) : 0);
    }

    QLocalSocket socket;
    int peer = -1;
};

} // namespace

class tst_Reply : public QObject {
    Q_OBJECT

private slots:
    void decodesAsTheStream_data();
    void decodesAsTheStream();
    void agreesWithWholeParse_data();
    void agreesWithWholeParse();
    void parsedObject_data();
    void parsedObject();
    void writesAsTheStream_data();
    void writesAsTheStream();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void bound_data();
    void bound();
    void boundCountsReceivedBytes();
};

void tst_Reply::decodesAsTheStream_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << QByteArray(R"({"cmd":"get","res":0})");
    QTest::newRow("UTF-8") << QByteArray(
        "{\"v\":\"Gr\xC3\xB6\xC3\x9F\xE2\x9C\x93\xF0\x9F\x98\x80\"}");
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF{\"v\":\"\xEF\xBB\xBF\"}");
    QTest::newRow("byte-order mark inside") << QByteArray("{\"v\":\"\xEF\xBB\xBF\"}");
    // Only the first read can carry a mark: these bytes, first in a later
    // read, are invalid UTF-8.
    QTest::newRow("UTF-16LE mark inside") << QByteArray("{\"v\":\"\xFF\xFE\"}");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"v\":\"a\xFF\xC3"
                                                 "b\xE2\x9C\"}\xC3");
    QTest::newRow("UTF-16LE byte-order mark")
        << QByteArray("\xFF\xFE{\0\"\0v\0\"\0:\0\"\0\xF6\0\"\0}\0", 20);
    QTest::newRow("UTF-16BE byte-order mark")
        << QByteArray("\xFE\xFF\0{\0\"\0v\0\"\0:\0\"\0\xF6\0\"\0}", 20);
    QTest::newRow("UTF-32LE byte-order mark") << QByteArray("\xFF\xFE\0\0{\0\0\0}\0\0\0", 12);
}

// Cut into two reads at every place and into single bytes: the same text,
// read by read, and the stream left with the same codec for its writes.
void tst_Reply::decodesAsTheStream()
{
    QFETCH(QByteArray, bytes);

    QList<QList<QByteArray>> cuttings{{bytes}};
    QList<QByteArray> singleBytes;
    for (int i = 0; i < bytes.size(); ++i) {
        singleBytes << bytes.mid(i, 1);
        if (i > 0)
            cuttings << QList<QByteArray>{bytes.left(i), bytes.mid(i)};
    }
    cuttings << singleBytes;
    for (const QList<QByteArray> &reads : qAsConst(cuttings)) {
        QByteArray streamCodec;
        QByteArray agentCodec;
        const QList<QByteArray> expected = streamDecoded(reads, streamCodec);
        QCOMPARE(agentDecoded(reads, agentCodec), expected);
        QCOMPARE(agentCodec, streamCodec);
    }
}

void tst_Reply::agreesWithWholeParse_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("object") << QByteArray(R"({"cmd":"get","res":0,"fields":[{"value":"a"}]})");
    QTest::newRow("white space around") << QByteArray(" \t\r\n{\"cmd\":\"get\"} \n");
    QTest::newRow("array") << QByteArray(R"([{"cmd":"get"},[1,2]])");
    QTest::newRow("brackets and quotes in strings")
        << QByteArray(R"({"a":"}]{[","b":"\"}","c":"\\","d":["]"]})");
    QTest::newRow("escaped backslash before a quote") << QByteArray(R"({"a":"x\\"})");
    QTest::newRow("runs of escapes") << QByteArray(R"({"a":"\"\\\"\\\\","b":["\\\""]})");
    QTest::newRow("long string with escapes") << "{\"a\":\"" + QByteArray(70, 'x') + "\\\"" +
                                                     QByteArray(70, 'y') + "\\\\" +
                                                     QByteArray(80, 'z') + "\"}";
    QTest::newRow("invalid escape the parser takes") << QByteArray(R"({"a":"\q}"})");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
    QTest::newRow("byte-order mark after a space") << QByteArray(" \xEF\xBB\xBF{\"a\":1}");
    QTest::newRow("two objects back to back") << QByteArray(R"({"a":1}{"b":2})");
    QTest::newRow("bytes after the object") << QByteArray(R"({"a":1} x)");
    QTest::newRow("closing bracket first") << QByteArray(R"(]{"a":1})");
    QTest::newRow("mismatched brackets") << QByteArray(R"({"a":[1}])");
    QTest::newRow("top-level string") << QByteArray(R"("{}")");
    QTest::newRow("top-level number") << QByteArray("12");
    QTest::newRow("never closes") << QByteArray(R"({"a":[1],"b":[2],"c":[)");
    QTest::newRow("unterminated string") << QByteArray(R"({"a":"}])");
    QTest::newRow("syntax error inside") << QByteArray(R"({"a":tru,"b":[1]})");
    QTest::newRow("nesting deeper than the parser takes")
        << QByteArray(1025, '[') + QByteArray(1025, ']');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("white space only") << QByteArray("  \n");
}

// Uncut, cut into single bytes and cut in two at every place; a long reply,
// whose every parse is costly, only into pieces of a fixed length.
void tst_Reply::agreesWithWholeParse()
{
    QFETCH(QByteArray, reply);

    const bool isShort = reply.size() <= 256;
    const int step = isShort ? 1 : 97;
    QList<int> pieces;
    for (int i = step; i < reply.size(); i += step)
        pieces << i;
    QList<QList<int>> cutSets{{}, pieces};
    for (int i = 1; isShort && i < reply.size(); ++i)
        cutSets << QList<int>{i};
    for (const QList<int> &cuts : qAsConst(cutSets)) {
        QString mismatch;
        completedAt(reply, cuts, mismatch);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

void tst_Reply::parsedObject_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QJsonObject>("object");

    QTest::newRow("object") << QByteArray(R"({"cmd":"get","res":0})")
                            << QJsonObject{{"cmd", "get"}, {"res", 0}};
    QTest::newRow("array gives an empty object")
        << QByteArray(R"([{"cmd":"get"}])") << QJsonObject();
    QTest::newRow("refused gives an empty object")
        << QByteArray(R"({"cmd":"get"}{})") << QJsonObject();
}

void tst_Reply::parsedObject()
{
    QFETCH(QByteArray, reply);
    QFETCH(QJsonObject, object);

    ReplyBuffer buffer;
    buffer.append(reply);
    QCOMPARE(buffer.object(), object);
}

// A request goes out as the socket's text stream would write it, in the
// codec that the first reply's byte-order mark chose for it.
void tst_Reply::writesAsTheStream_data()
{
    QTest::addColumn<QByteArray>("firstReply");

    QTest::newRow("UTF-8") << QByteArray(R"({"cmd":"get"})");
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("UTF-16LE byte-order mark") << QByteArray("\xFF\xFE{\0}\0", 6);
    QTest::newRow("UTF-16BE byte-order mark") << QByteArray("\xFE\xFF\0{\0}", 6);
    QTest::newRow("UTF-32LE byte-order mark") << QByteArray("\xFF\xFE\0\0{\0\0\0}\0\0\0", 12);
}

void tst_Reply::writesAsTheStream()
{
    QFETCH(QByteArray, firstReply);

    // Qt's compact JSON: a lone surrogate escaped, other characters as UTF-8.
    const QByteArray request =
        QJsonDocument(QJsonObject{{"v", QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                          "e \xF0\x9F\x98\x80") +
                                            QChar(0xD800)}})
            .toJson(QJsonDocument::Compact);
    SocketPair expected;
    QVERIFY(expected.peer >= 0);
    QTextStream stream(&expected.socket);
    stream.setCodec("UTF-8");
    QVERIFY(expected.deliver(firstReply));
    stream.readAll();
    stream << QString::fromUtf8(request);
    stream.flush();

    SocketPair actual;
    QVERIFY(actual.peer >= 0);
    AgentStream agentStream(actual.socket);
    QVERIFY(actual.deliver(firstReply));
    agentStream.toUtf8(actual.socket.readAll());
    agentStream.write(request);

    const QByteArray bytes = expected.written();
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(actual.written(), bytes);
}

// A reply that can never parse is refused at the read that shows it, and
// stays refused whatever follows: the rest is drained, not kept.
void tst_Reply::refusedAtOnce_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");

    QTest::newRow("bytes after a whole object") << QList<QByteArray>{"{}x"};
    QTest::newRow("a closing bracket first") << QList<QByteArray>{"]"};
    QTest::newRow("a letter first") << QList<QByteArray>{"x"};
    QTest::newRow("the first byte of a mark, then no mark") << QList<QByteArray>{"\xEF", "\xBB["};
}

void tst_Reply::refusedAtOnce()
{
    QFETCH(QList<QByteArray>, reads);

    ReplyBuffer buffer;
    for (int i = 0; i + 1 < reads.size(); ++i)
        QCOMPARE(buffer.append(reads.at(i)), State::Incomplete);
    QCOMPARE(buffer.append(reads.last()), State::Refused);
    for (const char *more : {" {}", "]", "}", "\"a\":1}"})
        QCOMPARE(buffer.append(more), State::Refused);
    QCOMPARE(buffer.object(), QJsonObject());
}

// A reply of exactly the bound is read; one byte more is refused, whatever
// comes after it.
void tst_Reply::bound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("read");

    QTest::newRow("exactly the bound") << ReplyBuffer::maxBytes << true;
    QTest::newRow("one byte more") << ReplyBuffer::maxBytes + 1 << false;
}

// White space before the object: a reply of the bound's size that is cheap
// to parse.
void tst_Reply::bound()
{
    QFETCH(int, size);
    QFETCH(bool, read);

    const State state = read ? State::Complete : State::TooLarge;
    const QByteArray object(R"({"a":1})");
    ReplyBuffer buffer;
    QCOMPARE(buffer.append(QByteArray(size - object.size(), ' ')), State::Incomplete);
    QCOMPARE(buffer.append(object), state);
    if (read)
        QCOMPARE(buffer.object(), QJsonObject({{"a", 1}}));
    else
        QCOMPARE(buffer.append("}"), State::TooLarge);
}

// The bound counts the bytes as they came, not their decoded text, which
// invalid bytes (each becoming U+FFFD) make three times larger.
void tst_Reply::boundCountsReceivedBytes()
{
    const QByteArray start("{\"a\":\"");
    const int rest = ReplyBuffer::maxBytes - start.size();
    ReplyBuffer buffer;
    QCOMPARE(buffer.append(start), State::Incomplete);
    QCOMPARE(buffer.append(QByteArray(rest + 1, 'a'), rest / 3), State::Incomplete);
    QCOMPARE(buffer.append(QByteArray("a"), rest - rest / 3), State::Incomplete);
    QCOMPARE(buffer.append("a"), State::TooLarge);
    QCOMPARE(buffer.append("\"}"), State::TooLarge);
    QCOMPARE(buffer.object(), QJsonObject());
}

QTEST_APPLESS_MAIN(tst_Reply)
#include "tst_reply.moc"
