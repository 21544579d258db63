// The socket to the agent: opening it with the peer check, reading replies, the exchange.
#include "channel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace CFAdaptor {

namespace {

const char *const agentSocketNames[] = {"/tmp/cfipc0", "/tmp/cfipc_nonroot0"};
const int connectWaitMs = 100;
const int replyWaitMs = 500;
const int replyWaits = 50;

// Empty when the peer on the socket runs as root or as our own user; else why
// it is refused. Values pass through this socket, so nobody else may serve it.
QString untrustedPeerText(QLocalSocket &socket, const QString &name)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0) {
        return QStringLiteral("unable to verify the owner of agent socket %1").arg(name);
    }
    if (credentials.uid == 0 || credentials.uid == geteuid())
        return {};
    return QStringLiteral("agent socket %1 belongs to untrusted user %2")
        .arg(name)
        .arg(credentials.uid);
}

// Why a connection attempt did not open. One still pending when its wait is
// over has no error of its own yet; it is named as the socket layer names an
// attempt that timed out, so that an agent that hangs reads as one.
QString connectFailureText(const QLocalSocket &socket)
{
    if (socket.state() == QLocalSocket::ConnectingState)
        return QStringLiteral("QLocalSocket::connectToServer: Socket operation timed out");
    return socket.errorString();
}

// The stream is read only from a socket that is open and has bytes, so that
// a closed connection is read without warnings.
bool hasBytes(QLocalSocket &socket)
{
    return socket.isOpen() && socket.bytesAvailable() > 0;
}

// The byte-order mark the JSON parser skips at the very start of a buffer.
const char byteOrderMark[] = "\xEF\xBB\xBF";
const int byteOrderMarkSize = 3;

// The first c in [from, to), or to.
const char *find(const char *from, const char *to, char c)
{
    const void *found = std::memchr(from, c, size_t(to - from));
    return found ? static_cast<const char *>(found) : to;
}

// The first quote or backslash in [from, to), or to, eight bytes at a time:
// a byte equal to the pattern's is the lowest zero byte of their XOR.
const char *findQuoteOrBackslash(const char *from, const char *to)
{
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 highBits = 0x8080808080808080ULL;
    for (; to - from >= 8; from += 8) {
        const quint64 word = qFromLittleEndian<quint64>(from);
        const quint64 quotes = word ^ (ones * '"');
        const quint64 backslashes = word ^ (ones * '\\');
        const quint64 found =
            (((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes)) & highBits;
        if (found)
            return from + qCountTrailingZeroBits(found) / 8;
    }
    for (; from < to; ++from) {
        if (*from == '"' || *from == '\\')
            return from;
    }
    return to;
}

// The next quote or backslash of a string. Most strings are short and are
// looked through word by word; past its first bytes a long one is searched,
// for its quote only once however many escapes come before it.
const char *nextQuoteOrBackslash(const char *at, const char *stop, const char *&quote)
{
    const int shortString = 64;
    const char *const shortEnd = stop - at > shortString ? at + shortString : stop;
    const char *next = findQuoteOrBackslash(at, shortEnd);
    if (next < shortEnd || shortEnd == stop)
        return next;
    if (!quote || quote < shortEnd)
        quote = find(shortEnd, stop, '"');
    return find(shortEnd, quote, '\\');
}

const int utf8Mib = 106;

bool isAscii(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    quint64 highBits = 0;
    for (; at + sizeof highBits <= end; at += sizeof highBits) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        highBits |= word;
    }
    for (; at < end; ++at)
        highBits |= quint64(uchar(*at));
    return (highBits & 0x8080808080808080ULL) == 0;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A large reply arrives in many reads, so only a wait that brings nothing
// counts towards the 50 waits; the whole reply must still come within the
// time those waits allow, so that an agent that trickles bytes cannot hold
// the tool for ever. A reply that can no longer parse is read to the end of
// those waits all the same, as the agent may still be writing it. The bound
// on a reply counts the bytes as the socket delivers them, before decoding.
QJsonObject readReply(QLocalSocket &socket, const std::function<QByteArray(qint64)> &readUtf8)
{
    const qint64 replyTimeMs = qint64(replyWaits) * replyWaitMs;
    ReplyBuffer reply;
    QElapsedTimer elapsed;
    elapsed.start();
    int idleWaits = 0;
    while (reply.state() != ReplyBuffer::State::Complete && idleWaits < replyWaits) {
        // One reading of the clock per wait: a wait computed from a second
        // reading could come out negative, which waits without end.
        const qint64 leftMs = replyTimeMs - elapsed.elapsed();
        if (leftMs <= 0)
            break;
        socket.waitForReadyRead(int(qMin<qint64>(replyWaitMs, leftMs)));
        if (!hasBytes(socket)) {
            ++idleWaits;
            continue;
        }
        const qint64 received = socket.bytesAvailable();
        if (reply.append(readUtf8(received), received) == ReplyBuffer::State::TooLarge) {
            socket.abort();
            break;
        }
    }
    return reply.object();
}
} // namespace

QString openTrustedChannel(QLocalSocket &socket)
{
    // A write to an agent that has gone away must fail as a value, never
    // end the tool by a signal, whatever the socket layer does about it.
    std::signal(SIGPIPE, SIG_IGN);
    QString refusal;
    QString lastError;
    for (const char *name : agentSocketNames) {
        const QString serverName = QString::fromLatin1(name);
        socket.connectToServer(serverName, QIODevice::ReadWrite);
        // A listener that never accepts leaves the connect pending; it must
        // not keep the next name from being tried.
        socket.waitForConnected(connectWaitMs);
        if (socket.state() != QLocalSocket::ConnectedState) {
            lastError = connectFailureText(socket);
            socket.abort();
            continue;
        }
        refusal = untrustedPeerText(socket, serverName);
        if (refusal.isEmpty())
            return {};
        socket.abort();
    }
    return refusal.isEmpty() ? lastError : refusal;
}

void createIPCChannel(QLocalSocket &socket)
{
    openTrustedChannel(socket);
}

ReplyBuffer::State ReplyBuffer::append(const QByteArray &utf8, qint64 receivedBytes)
{
    received_ += receivedBytes;
    if (received_ > maxBytes)
        return state_ = State::TooLarge;
    if (state_ != State::Incomplete)
        return state_; // a refused reply is drained, never kept
    buffer_ += utf8;
    return state_ = scan();
}

// Follows the new bytes only. Outside strings the parser sees the same
// brackets as this scan, so the outer value closes here exactly where it
// would close for the parser; before that no parse can succeed, and a parse
// that fails then cannot succeed with more bytes.
ReplyBuffer::State ReplyBuffer::scan()
{
    if (scanned_ == 0) {
        const int size = qMin(buffer_.size(), byteOrderMarkSize);
        if (buffer_.startsWith(QByteArray(byteOrderMark, size))) {
            if (size < byteOrderMarkSize)
                return State::Incomplete;
            scanned_ = byteOrderMarkSize;
        }
    }
    const char *bytes = buffer_.constData();
    const int end = buffer_.size();
    bool closed = false;
    while (!closed && scanned_ < end) {
        if (inString_) {
            scanString(bytes, end);
            continue;
        }
        const char c = bytes[scanned_++];
        if (c == '{' || c == '[') {
            ++depth_;
        } else if (c == '}' || c == ']') {
            closed = depth_ == 0 || --depth_ == 0;
        } else if (depth_ == 0) {
            if (!isJsonSpace(c))
                return State::Refused; // only an object or an array parses
        } else if (c == '"') {
            inString_ = true;
        }
    }
    if (!closed)
        return State::Incomplete;
    QJsonParseError status;
    object_ = QJsonDocument::fromJson(buffer_, &status).object();
    buffer_.clear();
    return status.error == QJsonParseError::NoError ? State::Complete : State::Refused;
}

// Moves the scan past the string it is in, as far as the bytes go.
void ReplyBuffer::scanString(const char *bytes, int end)
{
    const char *at = bytes + scanned_;
    const char *const stop = bytes + end;
    if (escaped_) {
        escaped_ = false;
        ++at;
    }
    const char *quote = nullptr;
    while (at < stop) {
        const char *next = nextQuoteOrBackslash(at, stop, quote);
        if (next == stop) {
            at = stop;
        } else if (*next == '"') {
            inString_ = false;
            at = next + 1;
            break;
        } else {
            at = next + 2; // past the escaped byte, which may be a quote
            if (at > stop) {
                escaped_ = true;
                at = stop;
            }
        }
    }
    scanned_ = int(at - bytes);
}

QJsonObject readFullSocketResponseSync(QLocalSocket &socket, QTextStream &stream)
{
    // The stream reads what the socket holds; the count taken just before
    // stands for it.
    return readReply(socket, [&stream](qint64) { return stream.readAll().toUtf8(); });
}

QString ipcServerName()
{
    return QString::fromLatin1(agentSocketNames[0]);
}

AgentStream::AgentStream(QLocalSocket &socket) : text_(&socket)
{
    text_.setCodec("UTF-8");
}

QByteArray AgentStream::toUtf8(const QByteArray &bytes)
{
    if (!codecDetected_) {
        codecDetected_ = true;
        QTextCodec *named = QTextCodec::codecForUtfText(bytes, text_.codec());
        if (named != text_.codec())
            text_.setCodec(named);
    }
    QTextCodec *codec = text_.codec();
    if (codec->mibEnum() == utf8Mib && state_.remainingChars == 0 && isAscii(bytes)) {
        // Past its first character the decoder no longer looks for a mark.
        if (!bytes.isEmpty())
            state_.flags |= QTextCodec::IgnoreHeader;
        return bytes;
    }
    return codec->toUnicode(bytes.constData(), bytes.size(), &state_).toUtf8();
}

void AgentStream::write(const QByteArray &utf8)
{
    if (text_.codec()->mibEnum() == utf8Mib) {
        text_.device()->write(utf8);
        return;
    }
    text_ << QString::fromUtf8(utf8);
    text_.flush();
}

AgentChannel::AgentChannel() : stream_(socket_)
{
    failureText_ = openTrustedChannel(socket_);
}

CommandResult AgentChannel::openFailure() const
{
    return {1, QStringLiteral("Unable to establish IPC to the agent: %1").arg(failureText_)};
}

CFOperation AgentChannel::exchange(const CFOperation &request)
{
    return exchangeRequest(socket_, stream_, request);
}

CFOperation AgentChannel::exchangeOnNewStream(const CFOperation &request)
{
    AgentStream stream(socket_);
    return exchangeRequest(socket_, stream, request);
}

CFOperation exchangeRequest(QLocalSocket &socket, AgentStream &stream, const CFOperation &request)
{
    // A peer that has gone away gets nothing; its reply then never parses.
    if (socket.state() == QLocalSocket::ConnectedState)
        stream.write(QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact));
    return CFOperation::fromJson(readReply(socket, [&socket, &stream](qint64 received) {
        return stream.toUtf8(socket.read(received));
    }));
}

} // namespace CFAdaptor
