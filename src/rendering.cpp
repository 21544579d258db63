// Reply rendering: the text the tool prints for a reply, by its operation code and filter.
#include "customfieldsadaptor.h"

#include <utility>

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

// The options are joined with "; " so that each property stays one entry in the list. A filter
// applied later cuts these lines as well, at an "=" inside the options or settings.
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

// The rendered lines joined by line feeds, each line filtered as it comes:
// "keys" keeps the text before the first "=", "values" the text after the
// last one, and any other filter keeps nothing. Lines are appended to one
// text as they come, so that no list of them is kept, and a lone line is the
// text itself.
class RenderedText {
public:
    // The filter is matched by exact case, so "Keys" drops all lines, while an empty filter leaves
    // them unchanged.
    explicit RenderedText(const QString &filter)
        : keys_(filter == QLatin1String("keys")), filtered_(!filter.isEmpty()),
          dropped_(filtered_ && !keys_ && filter != QLatin1String("values"))
    {
    }

    void line(const QString &line)
    {
        if (dropped_)
            return;
        // For "a=b=c", "keys" gives "a" and "values" gives "c". A line without "=" passes whole
        // under both: indexOf gives -1, for which left returns the full text, and lastIndexOf plus
        // 1 gives 0, from which mid does the same.
        if (!filtered_)
            append(line);
        else if (keys_)
            append(line.left(line.indexOf(QLatin1Char('='))));
        else
            append(line.mid(line.lastIndexOf(QLatin1Char('=')) + 1));
    }

    void pair(const QString &key, const QString &value)
    {
        // A filtered pair is joined first so that it is split like any other line: key "a" and
        // value "b=c" give "c" under "values", not "b=c". Unfiltered, the parts go straight into
        // the text without a temporary line.
        if (filtered_) {
            line(pairLine(key, value));
            return;
        }
        startLine();
        text_ += key;
        text_ += QLatin1Char('=');
        text_ += value;
    }

    void lines(const QStringList &texts)
    {
        for (const QString &text : texts)
            line(text);
    }

    // Moves the text out, hence the && qualifier; the object is not meant for use afterwards.
    // Empty lines at the start and end are trimmed away, while those in between stay.
    QString trimmedText() && { return std::move(text_).trimmed(); }

private:
    void startLine()
    {
        // The flag is tested and not the text, because a first line may be empty and the next one
        // still needs its line feed.
        if (started_)
            text_ += QLatin1Char('\n');
        started_ = true;
    }

    void append(const QString &line)
    {
        if (!started_) {
            started_ = true;
            text_ = line;
            return;
        }
        text_ += QLatin1Char('\n');
        text_ += line;
    }

    const bool keys_;
    const bool filtered_;
    // Computed from keys_ and filtered_, so it has to stay declared after them: members are
    // initialised in declaration order.
    const bool dropped_;
    bool started_ = false;
    QString text_;
};

void optionPairs(RenderedText &text, const QMap<QString, QString> &options)
{
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        text.pair(it.key(), it.value());
}

void attributeLines(RenderedText &text, int code, const CFAttribute &attr)
{
    switch (code) {
    case CFOperation::GetAll:
        text.pair(attr.attributeName, attr.valueToString());
        break;
    case CFOperation::Info:
        text.lines(infoLines(attr));
        break;
    case CFOperation::Options:
        optionPairs(text, attr.valueOptions);
        break;
    // Codes without a case of their own, such as Get, Set and Clear, print the bare value without
    // the field's name.
    default:
        text.line(attr.valueToString());
        break;
    }
}

template <typename Record> void idNameLines(RenderedText &text, const QList<Record> &records)
{
    for (const Record &record : records)
        text.pair(record.id, record.name);
}

void docFieldOptionLines(RenderedText &text, const QList<CDCFAttribute> &docFields)
{
    for (const CDCFAttribute &docField : docFields)
        optionPairs(text, docField.attribute.valueOptions);
}

// withName is set for the two get-all codes, where a bare value would not show which field it
// belongs to.
void docFieldValueLines(RenderedText &text, const QList<CDCFAttribute> &docFields, bool withName)
{
    for (const CDCFAttribute &docField : docFields) {
        if (withName)
            text.pair(docField.attribute.attributeName, docField.attribute.valueToString());
        else
            text.line(docField.attribute.valueToString());
    }
}

// A tag name is filtered like any other line, so an "=" inside it is a split point.
void tagNameLines(RenderedText &text, const QList<CFDeviceTag> &tags)
{
    for (const CFDeviceTag &tag : tags)
        text.line(tag.name);
}

// Prints the one list that belongs to the operation; other lists in the record are ignored even
// when filled.
void listLines(RenderedText &text, const CFOperation &op)
{
    switch (static_cast<int>(op.cmd)) {
    case CFOperation::Templates:
        return idNameLines(text, op.templates);
    case CFOperation::Instances:
        return idNameLines(text, op.instances);
    case CFOperation::DocsOptionsByName:
    case CFOperation::DocsOptionsByTemplateName:
        return docFieldOptionLines(text, op.cdFields);
    case CFOperation::DocsGetByName:
    case CFOperation::DocsGetById:
    case CFOperation::DocsGetByTemplateName:
    case CFOperation::DocsSetByName:
    case CFOperation::DocsClearByName:
    case CFOperation::DocsSetByTemplateName:
    case CFOperation::DocsClearByTemplateName:
        return docFieldValueLines(text, op.cdFields, false);
    case CFOperation::DocsGetAllById:
    case CFOperation::DocsGetAllByName:
        return docFieldValueLines(text, op.cdFields, true);
    case CFOperation::TagGetListAssigned:
    case CFOperation::TagGetListAvailable:
    case CFOperation::TagSet:
    case CFOperation::TagClear:
        return tagNameLines(text, op.cfTags);
    // Codes for plain fields and the internal reads print nothing from these lists.
    default:
        return;
    }
}

} // namespace

QString CFOperation::toString(QString filter) const
{
    // The error text is returned before the filter is looked at, so "keys" or "values" cannot cut
    // or hide it.
    if (res == 1)
        return errorText;
    RenderedText text(filter);
    // Fields are printed first and for any code, so a reply that holds both fields and a matching
    // list shows both in this order.
    for (const CFAttribute &attr : fields)
        attributeLines(text, static_cast<int>(cmd), attr);
    listLines(text, *this);
    return std::move(text).trimmedText();
}

} // namespace CFAdaptor
