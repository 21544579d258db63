// Fixtures are written as JSON text; a typo in one must stop the test, not pass as {}.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

inline QJsonObject objectFrom(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("fixture is not a JSON object: %s", text.constData());
    return document.object();
}
