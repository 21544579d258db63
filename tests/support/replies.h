#pragma once
// What the test agent's scripts are made of: the agent's replies, the steps
// that send them, and their wire text.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace TestSupport {

// What the tool says of a reply that never parsed as an operation.
extern const QString parseFailure;

// {"cmd":cmd,"res":0} plus the extra keys.
QJsonObject reply(const QString &cmd, const QJsonObject &extra = {});
// A reply carrying the list under its key: device fields, documentation
// fields or tags.
QJsonObject fieldsReply(const QString &cmd, const QJsonArray &fields);
QJsonObject cdFieldsReply(const QString &cmd, const QJsonArray &cdFields);
QJsonObject tagsReply(const QString &cmd, const QJsonArray &tags);

// A script step that answers one request with the reply as compact JSON.
QJsonObject answer(const QJsonValue &reply);

QByteArray compact(const QJsonObject &object);
QByteArray compact(const QJsonArray &array);

} // namespace TestSupport
