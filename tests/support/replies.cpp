/*
 * Builds the JSON objects a script is made of and turns them into compact text. The list helpers
 * go through reply(), which supplies cmd and res, and answer() wraps a finished reply as a step.
 */
#include "replies.h"

#include <QJsonDocument>

namespace TestSupport {

const QString parseFailure = QStringLiteral("Unable to parse operation type");

QJsonObject reply(const QString &cmd, const QJsonObject &extra)
{
    QJsonObject object{{"cmd", cmd}, {"res", 0}};
    // insert() replaces an existing key, so extra can override a default: {"res", 5} gives res 5,
    // not 0.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject fieldsReply(const QString &cmd, const QJsonArray &fields)
{
    return reply(cmd, {{"fields", fields}});
}

QJsonObject cdFieldsReply(const QString &cmd, const QJsonArray &cdFields)
{
    return reply(cmd, {{"cdFields", cdFields}});
}

QJsonObject tagsReply(const QString &cmd, const QJsonArray &tags)
{
    return reply(cmd, {{"cfTags", tags}});
}

QJsonObject answer(const QJsonValue &reply)
{
    return QJsonObject{{"reply", reply}};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace TestSupport
