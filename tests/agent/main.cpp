// cf-test-agent: a scripted stand-in for the agent service, for tests only.
//
//   cf-test-agent --script <steps.json> [--log <log.json>] [--socket <path>]...
//                 [--ready <file>] [--loop]
//
// Each request on a connection ends where the bytes received so far parse as
// one JSON object; it is logged (when --log is given), then answered with the
// next step of the script. Steps are shared by all connections, in order.
// A step {"endless": {"prefix": p, "fill": f}} answers with p and then f over
// and over, for as long as the peer keeps reading; a step {"echo": true}
// answers with the request's own bytes.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM must end the event loop normally, so the socket files are removed.
bool quitOnTermination(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
    // A client that goes away while a large reply is being written must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void complain(const QString &text)
{
    QFile err;
    if (err.open(stderr, QIODevice::WriteOnly))
        err.write(("cf-test-agent: " + text + "\n").toUtf8());
}

bool isCompleteRequest(const QByteArray &buffer)
{
    // A full parse of a long request on every chunk would be quadratic; an
    // object can only be complete once its closing brace has arrived.
    int end = buffer.size();
    while (end > 0 && QByteArray(" \t\r\n").contains(buffer.at(end - 1)))
        --end;
    if (end == 0 || buffer.at(end - 1) != '}')
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(buffer, &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

struct Connection {
    int number = 0;
    QPointer<QLocalSocket> socket;
    QByteArray buffer;
    bool busy = false;
    bool silent = false;
};
using ConnectionPtr = std::shared_ptr<Connection>;

class Agent {
public:
    Agent(const QJsonArray &steps, const QString &logPath, bool loop)
        : steps_(steps), logPath_(logPath), loop_(loop)
    {
    }
    ~Agent() { closeServers(); }

    bool listen(const QStringList &paths);
    void closeServers();

private:
    void accept(QLocalServer *server);
    void received(const ConnectionPtr &c);
    bool nextStep(QJsonObject &step);
    void answer(const ConnectionPtr &c, const QJsonObject &step, const QByteArray &request);
    void sendPieces(const ConnectionPtr &c, QList<QByteArray> pieces, int pauseMs, bool close);
    void sendEndless(const ConnectionPtr &c, const QJsonObject &endless);
    void finish(const ConnectionPtr &c, bool close);
    void logRequest(int connection, const QByteArray &bytes);

    QJsonArray steps_;
    QString logPath_;
    bool loop_;
    int next_ = 0;
    int connections_ = 0;
    // The log's compact JSON without its closing bracket: serialising only the
    // new entry keeps a long --loop run from slowing down request by request.
    QByteArray logText_ = "[";
    std::vector<std::unique_ptr<QLocalServer>> servers_;
    QStringList paths_;
};

bool Agent::listen(const QStringList &paths)
{
    for (const QString &path : paths) {
        QLocalServer::removeServer(path);
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server->listen(path)) {
            complain("cannot listen on " + path + ": " + server->errorString());
            return false;
        }
        QLocalServer *raw = server.get();
        QObject::connect(raw, &QLocalServer::newConnection, raw, [this, raw] { accept(raw); });
        servers_.push_back(std::move(server));
        paths_ << path;
    }
    return true;
}

void Agent::closeServers()
{
    for (auto &server : servers_)
        server->close();
    servers_.clear();
    for (const QString &path : qAsConst(paths_))
        QFile::remove(path);
    paths_.clear();
}

void Agent::accept(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->number = ++connections_;
        c->socket = socket;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, c] { received(c); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void Agent::received(const ConnectionPtr &c)
{
    if (!c->socket)
        return;
    c->buffer += c->socket->readAll();
    if (c->busy || c->silent || !isCompleteRequest(c->buffer))
        return;
    const QByteArray request = c->buffer;
    c->buffer.clear();
    logRequest(c->number, request);
    QJsonObject step;
    if (!nextStep(step)) {
        finish(c, true);
        return;
    }
    c->busy = true;
    const int delayMs = step.value("delayMs").toInt();
    if (delayMs <= 0) {
        answer(c, step, request); // at once: a benchmark measures the tool, not a timer
        return;
    }
    QTimer::singleShot(delayMs, c->socket, [this, c, step, request] { answer(c, step, request); });
}

bool Agent::nextStep(QJsonObject &step)
{
    if (next_ >= steps_.size() && loop_)
        next_ = 0;
    if (next_ >= steps_.size())
        return false;
    step = steps_.at(next_++).toObject();
    return true;
}

void Agent::answer(const ConnectionPtr &c, const QJsonObject &step, const QByteArray &request)
{
    const bool close = step.value("close").toBool();
    if (step.value("silent").toBool()) {
        c->silent = true;
        return;
    }
    if (step.contains("endless")) {
        sendEndless(c, step.value("endless").toObject());
        return;
    }
    QList<QByteArray> pieces;
    const QJsonValue reply = step.value("reply");
    if (reply.isObject())
        pieces << QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
    else if (reply.isArray())
        pieces << QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact);
    else if (step.contains("raw"))
        pieces << step.value("raw").toString().toUtf8();
    else if (step.value("echo").toBool())
        pieces << request;
    else if (step.contains("rawBase64"))
        pieces << QByteArray::fromBase64(step.value("rawBase64").toString().toLatin1());
    else
        for (const QJsonValue &piece : step.value("pieces").toArray())
            pieces << piece.toString().toUtf8();
    sendPieces(c, pieces, step.value("pauseMs").toInt(), close);
}

void Agent::sendPieces(const ConnectionPtr &c, QList<QByteArray> pieces, int pauseMs, bool close)
{
    if (!c->socket)
        return;
    if (pieces.isEmpty()) {
        finish(c, close);
        return;
    }
    c->socket->write(pieces.takeFirst());
    c->socket->flush();
    if (pieces.isEmpty()) {
        finish(c, close);
        return;
    }
    QTimer::singleShot(pauseMs, c->socket, [this, c, pieces, pauseMs, close] {
        sendPieces(c, pieces, pauseMs, close);
    });
}

// Each write ends where the fill ends; more is written only as the peer
// takes what is pending, so the agent itself stays small.
void Agent::sendEndless(const ConnectionPtr &c, const QJsonObject &endless)
{
    const QByteArray fill = endless.value("fill").toString().toUtf8();
    if (!c->socket || fill.isEmpty())
        return;
    const QByteArray chunk = fill.repeated(qMax(1, 64 * 1024 / fill.size()));
    QLocalSocket *socket = c->socket;
    const auto topUp = [socket, chunk] {
        while (socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    };
    QObject::connect(socket, &QLocalSocket::bytesWritten, socket, topUp);
    socket->write(endless.value("prefix").toString().toUtf8());
    topUp();
}

void Agent::finish(const ConnectionPtr &c, bool close)
{
    c->busy = false;
    if (!c->socket)
        return;
    if (close) {
        // Writes whatever is still buffered before the connection goes.
        c->socket->disconnectFromServer();
        return;
    }
    if (!c->buffer.isEmpty())
        received(c);
}

void Agent::logRequest(int connection, const QByteArray &bytes)
{
    if (logPath_.isEmpty())
        return; // a benchmark's agent keeps no log
    const QJsonObject entry{{"connection", connection},
                            {"base64", QString::fromLatin1(bytes.toBase64())},
                            {"text", QString::fromUtf8(bytes)}};
    if (logText_.size() > 1)
        logText_ += ',';
    logText_ += QJsonDocument(entry).toJson(QJsonDocument::Compact);
    // Written to a new file and renamed, so a reader never sees half a log.
    QSaveFile file(logPath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(logText_ + ']') < 0 || !file.commit())
        complain("cannot write the log " + logPath_ + ": " + file.errorString());
}

bool readScript(const QString &path, QJsonArray &steps)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain("cannot read the script " + path + ": " + file.errorString());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        complain("the script " + path + " is not a JSON array");
        return false;
    }
    steps = doc.array();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption script("script", "Steps to answer with.", "steps.json");
    const QCommandLineOption log("log", "Log of the requests received.", "log.json");
    const QCommandLineOption socket("socket", "Socket path (repeatable).", "path");
    const QCommandLineOption ready("ready", "File created once listening.", "file");
    const QCommandLineOption loop("loop", "Restart the script when it is exhausted.");
    parser.addOptions({script, log, socket, ready, loop});
    parser.process(app);
    if (!parser.isSet(script)) {
        complain("--script is required");
        return 2;
    }
    QJsonArray steps;
    if (!readScript(parser.value(script), steps) || !quitOnTermination(app))
        return 2;

    QStringList paths = parser.values(socket);
    if (paths.isEmpty())
        paths << "/tmp/cfipc0";
    Agent agent(steps, parser.value(log), parser.isSet(loop));
    if (!agent.listen(paths))
        return 1;
    if (parser.isSet(ready)) {
        QFile readyFile(parser.value(ready));
        if (!readyFile.open(QIODevice::WriteOnly)) {
            complain("cannot create " + readyFile.fileName());
            return 1;
        }
    }
    const int status = app.exec();
    agent.closeServers();
    return status;
}
