// Pieces shared by the tests that run commands against the test agent.
#pragma once

#include "customfieldsadaptor.h"
#include "messagecatcher.h"
#include "replies.h"
#include "testagent.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

using Command = std::function<CFAdaptor::CommandResult()>;
Q_DECLARE_METATYPE(Command)

namespace AgentCase {

// What the agent saw and what the command returned.
struct Run {
    CFAdaptor::CommandResult result;
    QList<QByteArray> requests;
    QList<int> connections;
    QStringList messages;
};

// A new attribute carries the current time; the window of the run is replaced
// by NOW so that requests compare as whole texts. Times the agent sent stay.
inline QByteArray normaliseTimes(QByteArray request, qint64 from, qint64 to)
{
    static const QRegularExpression time(QStringLiteral("\"updateTime\":(\\d+)"));
    QString text = QString::fromUtf8(request);
    QRegularExpressionMatchIterator it = time.globalMatch(text);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches.prepend(it.next());
    for (const QRegularExpressionMatch &match : matches) {
        const qint64 seconds = match.captured(1).toLongLong();
        if (seconds >= from && seconds <= to)
            text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("NOW"));
    }
    return text.toUtf8();
}

// Runs the command against an agent answering with the steps (no agent when
// started is false) and returns its result and the requests, times normalised.
inline Run runAgainstAgent(const Command &command, const QJsonArray &steps,
                           const QStringList &sockets = {"/tmp/cfipc0"})
{
    Run run;
    TestSupport::TestAgent agent(steps, sockets);
    if (!agent.start())
        return run;
    const TestSupport::MessageCatcher catcher;
    const qint64 from = QDateTime::currentSecsSinceEpoch();
    run.result = command();
    const qint64 to = QDateTime::currentSecsSinceEpoch();
    run.messages = catcher.messages();
    agent.stop();
    for (const QByteArray &request : agent.requests())
        run.requests << normaliseTimes(request, from, to);
    run.connections = agent.requestConnections();
    return run;
}

// The wire text of a new attribute record named `name`.
inline QString newField(const QString &name)
{
    return QStringLiteral("{\"advancedSettings\":{},\"attributeId\":null,\"attributeName\":\"%1\","
                          "\"attributeScope\":\"\",\"attributeType\":\"\",\"entityType\":\"\","
                          "\"scriptPermission\":\"\",\"updateTime\":NOW,\"value\":null,"
                          "\"valueId\":null,\"valueOptions\":[]}")
        .arg(name);
}

// The wire text of a new documentation field.
inline QString newDocField(const QString &attrName, const QString &docId, const QString &docName,
                           const QString &templateId, const QString &templateName)
{
    return QStringLiteral("{\"attribute\":%1,\"instance\":{\"created\":false,\"id\":\"%2\","
                          "\"name\":\"%3\",\"template\":{\"id\":\"%4\",\"name\":\"%5\"}}}")
        .arg(newField(attrName), docId, docName, templateId, templateName);
}

// Requests as the tool makes them afresh, with the token of the environment.
inline QByteArray bareRequest(const QString &cmd, const QString &params = QStringLiteral("[]"))
{
    return QStringLiteral(
               "{\"cmd\":\"%1\",\"cmdParams\":%2,\"res\":0,\"secureChainToken\":\"tok\"}")
        .arg(cmd, params)
        .toUtf8();
}

inline QByteArray fieldRequest(const QString &cmd, const QString &name)
{
    return QStringLiteral("{\"cmd\":\"%1\",\"cmdParams\":[],\"fields\":[%2],\"res\":0,"
                          "\"secureChainToken\":\"tok\"}")
        .arg(cmd, newField(name))
        .toUtf8();
}

inline QByteArray docRequest(const QString &cmd, const QString &docField)
{
    return QStringLiteral("{\"cdFields\":[%2],\"cmd\":\"%1\",\"cmdParams\":[],\"res\":0,"
                          "\"secureChainToken\":\"tok\"}")
        .arg(cmd, docField)
        .toUtf8();
}

} // namespace AgentCase
