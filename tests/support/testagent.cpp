/*
 * Runs the scripted agent as a child process and reads back what it logged. start() writes the
 * steps into a fresh temporary directory, launches the agent directly or through setpriv, and
 * polls for a ready file there. requests(), requestConnections() and acceptedConnections() parse
 * the log in that same directory, so they still answer after stop(), until the next start()
 * replaces it. The free functions find out, among other things, whether setpriv can switch users
 * here.
 */
#include "testagent.h"

#include "rawsocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace TestSupport {

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The user's own primary group, so that none of ours is kept.
QString primaryGroup(const QString &user)
{
    const passwd *entry = ::getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::number(entry->pw_gid) : user;
}

// setpriv's arguments that run `program` as `user` with only that user's group.
QStringList asUser(const QString &user, const QString &program)
{
    // The program comes last, so a caller can append that program's own arguments.
    return {"--reuid=" + user, "--regid=" + primaryGroup(user), "--clear-groups", program};
}

// What setpriv reports when it cannot start `true` as otherUser(); empty when
// it can.
QString setprivRefusal()
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral("setpriv"), asUser(otherUser(), QStringLiteral("true")));
    // False covers both a setpriv that never started and one still running at the bound. The
    // reason is taken before the kill, which would replace it with a crash error.
    if (!probe.waitForFinished(startTimeoutMs)) {
        const QString why = "setpriv: " + probe.errorString();
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(stopTimeoutMs);
        }
        return why;
    }
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return {};
    const QString said = QString::fromLocal8Bit(probe.readAll()).simplified();
    return said.isEmpty() ? QStringLiteral("setpriv failed with status %1").arg(probe.exitCode())
                          : said;
}

QString tryOtherUser()
{
    const QString why = ::getpwnam(otherUser().toLocal8Bit().constData())
                            ? setprivRefusal()
                            : QStringLiteral("no such user");
    return why.isEmpty()
               ? why
               : QStringLiteral("cannot run the agent as user %1: %2").arg(otherUser(), why);
}

} // namespace

bool copyRunnableByAll(const QString &program, const QString &copy)
{
    // copy() refuses to overwrite, so an existing target gives false. The permissions set
    // afterwards leave no write bit, not even the owner's.
    return QFile::copy(program, copy) &&
           QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

bool inPrivateTmp()
{
    return qEnvironmentVariable("CF_PRIVATE_TMP") == QLatin1String("1");
}

QString testAgentPath()
{
    return QStringLiteral(CF_TEST_AGENT_PATH);
}

QString toolPath()
{
    return QStringLiteral(CF_TOOL_PATH);
}

bool underCI()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

QString otherUser()
{
    return QStringLiteral("nobody");
}

QString otherUserRefusal()
{
    // The static keeps the first answer, so the probe process runs once however many tests ask.
    static const QString refusal = tryOtherUser();
    return refusal;
}

TestAgent::TestAgent(const QJsonArray &steps, const QStringList &sockets)
    : steps_(steps), sockets_(sockets)
{
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

TestAgent::~TestAgent()
{
    stop();
}

void TestAgent::setRunAsUser(const QString &user)
{
    user_ = user;
}

void TestAgent::setLoop(bool loop)
{
    loop_ = loop;
}

// Another user cannot enter a private temporary directory or, possibly, the
// build tree, so for that case the directory is opened up and the agent
// binary is copied into it.
bool TestAgent::prepareFiles()
{
    // Replacing the pointer deletes the previous run's directory, ready file included, so start()
    // cannot mistake an old one for the new agent's.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/cf-agent-XXXXXX"));
    if (!dir_->isValid())
        return false;
    if (!writeFile(dir_->filePath("script.json"), QJsonDocument(steps_).toJson()))
        return false;
    if (user_.isEmpty())
        return true;
    // Write access is for the agent, which has to put its ready file and log here as the other
    // user; the script stays read-only.
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFile::setPermissions(dir_->path(), all) &&
           QFile::setPermissions(dir_->filePath("script.json"),
                                 QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) &&
           copyRunnableByAll(testAgentPath(), dir_->filePath("cf-test-agent"));
}

bool TestAgent::start()
{
    // An agent left from an earlier start must be gone before prepareFiles() takes its directory
    // away and process_ is used again.
    stop();
    if (!prepareFiles())
        return false;
    const QString ready = dir_->filePath("ready");
    QStringList args{"--script", dir_->filePath("script.json"),
                     "--log",    dir_->filePath("log.json"),
                     "--ready",  ready};
    for (const QString &socket : qAsConst(sockets_))
        args << "--socket" << socket;
    if (loop_)
        args << "--loop";
    QString program = testAgentPath();
    if (!user_.isEmpty()) {
        // setpriv replaces itself with the agent, so process_ is still the agent's own process and
        // stop() signals it directly.
        args = asUser(user_, dir_->filePath("cf-test-agent")) + args;
        program = QStringLiteral("setpriv");
    }
    process_.start(program, args);
    if (!process_.waitForStarted(startTimeoutMs))
        return false;
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(ready))
            return true;
        // Serves as the 10 ms pause between polls and also ends the wait at once if the agent
        // exits without becoming ready.
        if (process_.waitForFinished(10))
            return false;
    }
    stop();
    return false;
}

void TestAgent::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(stopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(stopTimeoutMs);
    }
}

QJsonArray TestAgent::readLog() const
{
    if (!dir_)
        return {};
    QFile file(dir_->filePath("log.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A log that does not parse yields an empty array, the same as no log, so callers see no
    // requests and not an error.
    return QJsonDocument::fromJson(file.readAll()).array();
}

QList<QByteArray> TestAgent::requests() const
{
    QList<QByteArray> result;
    for (const QJsonValue &entry : readLog())
        result << QByteArray::fromBase64(entry.toObject().value("base64").toString().toLatin1());
    return result;
}

QList<int> TestAgent::requestConnections() const
{
    // Same order as requests(), so equal indexes describe the same request.
    QList<int> result;
    for (const QJsonValue &entry : readLog())
        result << entry.toObject().value("connection").toInt();
    return result;
}

int TestAgent::acceptedConnections() const
{
    // The count before connecting shows when our own request has arrived: the loop waits for the
    // log to grow past it.
    const int logged = readLog().size();
    const int fd = connectTo(sockets_.value(0).toLocal8Bit().constData());
    if (fd < 0)
        return -1;
    const bool sent = ::write(fd, "{}", 2) == 2;
    QJsonArray log;
    const QDeadlineTimer deadline(startTimeoutMs);
    while (sent && (log = readLog()).size() <= logged && !deadline.hasExpired())
        ::usleep(10 * 1000);
    ::close(fd);
    if (log.size() <= logged)
        return -1;
    // Our own connection is left out: if it is logged as number 4, the result is 3, which also
    // counts connections that never sent a request.
    return log.last().toObject().value("connection").toInt() - 1;
}

} // namespace TestSupport
