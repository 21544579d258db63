// The socket to the agent: opening it with the peer check, reading replies, the exchange.
#pragma once

#include "customfieldsadaptor.h"

#include <QLocalSocket>
#include <QTextCodec>
#include <QTextStream>

namespace CFAdaptor {

// Opens the channel like createIPCChannel, refusing an agent that runs as a
// user other than root or ourselves. Returns why no trusted agent was
// reached, or an empty text when the socket is open.
QString openTrustedChannel(QLocalSocket &socket);

// One reply as it arrives. Each byte is looked at once, following the string,
// escape and nesting state of the outer JSON value, and the whole is parsed
// only when that value has closed: however the reply is cut into reads, it
// costs time linear in its size.
class ReplyBuffer {
public:
    // A reply of more bytes than this, as they came from the socket, is never
    // parsed, so that no agent can make the tool hold more than a bounded
    // amount of memory.
    static constexpr int maxBytes = 64 * 1024 * 1024;

    enum class State {
        Incomplete, // the outer value has not closed yet
        Complete,   // the buffer parses
        Refused,    // no bytes to come can make it parse
        TooLarge    // more than maxBytes were received
    };

    // The decoded text of receivedBytes from the socket.
    State append(const QByteArray &utf8, qint64 receivedBytes);
    // Bytes that need no decoding.
    State append(const QByteArray &utf8) { return append(utf8, utf8.size()); }
    State state() const { return state_; }
    // The parsed object; empty unless complete with an object at the top.
    QJsonObject object() const { return object_; }

private:
    State scan();
    void scanString(const char *bytes, int end);

    QByteArray buffer_;
    qint64 received_ = 0;
    int scanned_ = 0;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    State state_ = State::Incomplete;
    QJsonObject object_;
};

// A UTF-8 text stream on the agent's socket, and the decoding of what comes
// back on it. Bytes are decoded as the stream itself would decode them: with
// its codec, which a byte-order mark at the start of its first read may
// change (for the stream's writes too), keeping a sequence cut by a read
// whole and turning invalid bytes into U+FFFD. Text that is all ASCII, the
// bulk of any large reply, passes through without being converted twice.
class AgentStream {
public:
    explicit AgentStream(QLocalSocket &socket);
    AgentStream(const AgentStream &) = delete;
    AgentStream &operator=(const AgentStream &) = delete;

    QTextStream &text() { return text_; }
    // Writes valid UTF-8 text, such as Qt's compact JSON, whose lone
    // surrogates are escaped, as the stream would write it. On a UTF-8 stream
    // those are its very bytes, so they go to the socket as they are, never
    // held as text twice their size.
    void write(const QByteArray &utf8);
    // The bytes read from the socket, as UTF-8.
    QByteArray toUtf8(const QByteArray &bytes);

private:
    QTextStream text_;
    bool codecDetected_ = false;
    QTextCodec::ConverterState state_;
};

// One connection to the agent for the length of a command, with the stream
// that carries its first exchange and the write of a two-step write.
class AgentChannel {
public:
    AgentChannel();
    AgentChannel(const AgentChannel &) = delete;
    AgentChannel &operator=(const AgentChannel &) = delete;

    bool isOpen() const { return failureText_.isEmpty(); }
    // "Unable to establish IPC to the agent: %1".
    CommandResult openFailure() const;

    // Request exchange on the command's stream.
    CFOperation exchange(const CFOperation &request);
    // Request exchange on a stream of its own over the same socket.
    CFOperation exchangeOnNewStream(const CFOperation &request);

private:
    QLocalSocket socket_;
    AgentStream stream_;
    QString failureText_;
};

// Request exchange on a given stream: writes the compact JSON of the request,
// reads the reply and parses it into a record.
CFOperation exchangeRequest(QLocalSocket &socket, AgentStream &stream, const CFOperation &request);

} // namespace CFAdaptor
