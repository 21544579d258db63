#include "customfieldsadaptor.h"

namespace CFAdaptor {

namespace {

// One substitution for both halves, so a "%1" inside the key stays as it is.
QString pairLine(const QString &key, const QString &value)
{
    return QStringLiteral("%1=%2").arg(key, value);
}

QStringList optionLines(const QMap<QString, QString> &options)
{
    QStringList lines;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        lines << pairLine(it.key(), it.value());
    return lines;
}

QStringList infoLines(const CFAttribute &attr)
{
    return QStringList{
        QStringLiteral("Attribute Id: %1").arg(attr.getAttrId()),
        QStringLiteral("Attribute Name: %1").arg(attr.attributeName),
        QStringLiteral("Attribute Scope: %1").arg(attr.attributeScope),
        QStringLiteral("Attribute Type: %1").arg(attr.typeString()),
        QStringLiteral("Entity Type: %1").arg(attr.entityType),
        QStringLiteral("Script Permission: %1").arg(attr.scriptPermission),
        QStringLiteral("ValueByType: %1").arg(attr.valueToString()),
        QStringLiteral("ValueRaw: %1").arg(attr.valueToRawString()),
        // The value id keeps the six-digit floating form, unlike the whole ids.
        QStringLiteral("Value Id: %1").arg(attr.valueId.toDouble(0)),
        QStringLiteral("Advanced Settings: %1").arg(compactJson(attr.advancedSettings)),
        QStringLiteral("Value Options: %1")
            .arg(optionLines(attr.valueOptions).join(QStringLiteral("; "))),
        QStringLiteral("Value Update Time: %1").arg(attr.updateTime),
    };
}

QStringList attributeLines(int code, const CFAttribute &attr)
{
    switch (code) {
    case CFOperation::GetAll:
        return {pairLine(attr.attributeName, attr.valueToString())};
    case CFOperation::Info:
        return infoLines(attr);
    case CFOperation::Options:
        return optionLines(attr.valueOptions);
    default:
        return {attr.valueToString()};
    }
}

template <typename Record> QStringList idNameLines(const QList<Record> &records)
{
    QStringList lines;
    for (const Record &record : records)
        lines << pairLine(record.id, record.name);
    return lines;
}

QStringList docFieldOptionLines(const QList<CDCFAttribute> &docFields)
{
    QStringList lines;
    for (const CDCFAttribute &docField : docFields)
        lines << optionLines(docField.attribute.valueOptions);
    return lines;
}

QStringList docFieldValueLines(const QList<CDCFAttribute> &docFields, bool withName)
{
    QStringList lines;
    for (const CDCFAttribute &docField : docFields) {
        const QString text = docField.attribute.valueToString();
        lines << (withName ? pairLine(docField.attribute.attributeName, text) : text);
    }
    return lines;
}

QStringList tagNameLines(const QList<CFDeviceTag> &tags)
{
    QStringList lines;
    for (const CFDeviceTag &tag : tags)
        lines << tag.name;
    return lines;
}

QStringList listLines(const CFOperation &op)
{
    switch (static_cast<int>(op.cmd)) {
    case CFOperation::Templates:
        return idNameLines(op.templates);
    case CFOperation::Instances:
        return idNameLines(op.instances);
    case CFOperation::DocsOptionsByName:
    case CFOperation::DocsOptionsByTemplateName:
        return docFieldOptionLines(op.cdFields);
    case CFOperation::DocsGetByName:
    case CFOperation::DocsGetById:
    case CFOperation::DocsGetByTemplateName:
    case CFOperation::DocsSetByName:
    case CFOperation::DocsClearByName:
    case CFOperation::DocsSetByTemplateName:
    case CFOperation::DocsClearByTemplateName:
        return docFieldValueLines(op.cdFields, false);
    case CFOperation::DocsGetAllById:
    case CFOperation::DocsGetAllByName:
        return docFieldValueLines(op.cdFields, true);
    case CFOperation::TagGetListAssigned:
    case CFOperation::TagGetListAvailable:
    case CFOperation::TagSet:
    case CFOperation::TagClear:
        return tagNameLines(op.cfTags);
    default:
        return {};
    }
}

// "keys" keeps the text before the first "=", "values" the text after the
// last one; any other filter keeps nothing.
QStringList filteredLines(const QStringList &lines, const QString &filter)
{
    const bool keys = filter == QLatin1String("keys");
    if (!keys && filter != QLatin1String("values"))
        return {};
    QStringList kept;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('='));
        kept << (keys ? parts.first() : parts.last());
    }
    return kept;
}

} // namespace

QString CFOperation::toString(QString filter) const
{
    if (res == 1)
        return errorText;
    QStringList lines;
    for (const CFAttribute &attr : fields)
        lines << attributeLines(static_cast<int>(cmd), attr);
    lines << listLines(*this);
    if (!filter.isEmpty())
        lines = filteredLines(lines, filter);
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace CFAdaptor
