#include "customfieldsadaptor.h"

#include <QJsonDocument>

namespace CFAdaptor {

qint64 doubleToWholeNumber(double value)
{
    bool ok = false;
    const qint64 whole = QString::number(value, 'f', 0).toLongLong(&ok, 10);
    return ok ? whole : 0;
}

qint64 jsonWholeNumber(const QJsonValue &value)
{
    return doubleToWholeNumber(value.toDouble(0));
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace CFAdaptor
