// The protocol's records: operation codes and the JSON forms of operations, fields and tags.
#include "customfieldsadaptor.h"
#include "wholenumber.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QtDebug>

#include <cmath>
#include <limits>
#include <utility>

namespace CFAdaptor {

// Rounds a fraction by way of its decimal text: 2.7 becomes "3" and then 3. An infinity, a NaN or
// a value outside the signed 64-bit range, such as 1e19, gives text that toLongLong refuses, and
// the result is 0, so a caller cannot tell such input from a real 0.
qint64 doubleToWholeNumber(double value)
{
    // A whole value below 2^53 is exact and its text is its own digits, so
    // the trip through text would give it back unchanged.
    if (std::trunc(value) == value && std::fabs(value) < 0x1p53)
        return static_cast<qint64>(value);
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

namespace {

// One row of the table below. cmdToStr takes the first row with the code and strToCmd the first
// with the text, so a repeated code or text would make the later row unreachable in that
// direction.
struct OperationName {
    CFOperation::OperationType code;
    const char *wire;
};

// The one table of operation codes; both conversions walk it.
const OperationName operationNames[] = {
    {CFOperation::Get, "get"},
    {CFOperation::GetInternal, "getinternal"},
    {CFOperation::Set, "set"},
    {CFOperation::Clear, "clear"},
    {CFOperation::Options, "options"},
    {CFOperation::GetAll, "getall"},
    {CFOperation::Info, "info"},
    {CFOperation::Templates, "templates"},
    {CFOperation::Instances, "instances"},
    {CFOperation::DocsGetByName, "docs-getbyname"},
    {CFOperation::DocsGetByNameInternal, "docs-getbyname-internal"},
    {CFOperation::DocsGetById, "docs-getbyid"},
    {CFOperation::DocsGetAllById, "docs-getallbyid"},
    {CFOperation::DocsGetAllByName, "docs-getallbyname"},
    {CFOperation::DocsGetByTemplateName, "docs-getbytemplatename"},
    {CFOperation::DocsGetByTemplateNameInternal, "docs-getbytemplatename-internal"},
    {CFOperation::DocsSetByName, "docs-setbyname"},
    {CFOperation::DocsClearByName, "docs-clearbyname"},
    {CFOperation::DocsOptionsByName, "docs-optionsbyname"},
    {CFOperation::DocsSetByTemplateName, "docs-setbytemplatename"},
    {CFOperation::DocsClearByTemplateName, "docs-clearbytemplatename"},
    {CFOperation::DocsOptionsByTemplateName, "docs-optionsbytemplatename"},
    {CFOperation::TagGetListAssigned, "tag-getlist-assigned"},
    {CFOperation::TagGetListAssignedInternal, "tag-getlist-assigned-internal"},
    {CFOperation::TagGetListAvailable, "tag-getlist-available"},
    {CFOperation::TagGetListAvailableInternal, "tag-getlist-available-internal"},
    {CFOperation::TagSet, "tag-set"},
    {CFOperation::TagClear, "tag-clear"},
};

// Stands for a code without a row in the table. toJson compares the converted name with it to
// detect such a code, so no row may use this text as its wire name.
const char undefinedOperation[] = "undefined";
const char secureChainTokenVariable[] = "KORVEX_SECURE_CHAIN_TOKEN";

// Most names looked up differ in length from most candidates, so the length
// is compared first, without a call.
bool sameText(const QString &text, QLatin1String name)
{
    return text.size() == name.size() && text == name;
}

// Indexed by CFAttribute::Type; UNKNOWN has no string.
const QLatin1String attributeTypeNames[] = {
    QLatin1String("CHECKBOX"),
    QLatin1String("NUMERIC"),
    QLatin1String("DECIMAL"),
    QLatin1String("TEXT"),
    QLatin1String("TEXT_ENCRYPTED"),
    QLatin1String("EMAIL"),
    QLatin1String("URL"),
    QLatin1String("IP_ADDRESS"),
    QLatin1String("PHONE"),
    QLatin1String("TEXT_MULTILINE"),
    QLatin1String("MULTI_SELECT"),
    QLatin1String("NODE_MULTI_SELECT"),
    QLatin1String("CLIENT_MULTI_SELECT"),
    QLatin1String("CLIENT_LOCATION_MULTI_SELECT"),
    QLatin1String("DROPDOWN"),
    QLatin1String("NODE_DROPDOWN"),
    QLatin1String("CLIENT_DROPDOWN"),
    QLatin1String("CLIENT_LOCATION_DROPDOWN"),
    QLatin1String("DATE"),
    QLatin1String("DATE_TIME"),
    QLatin1String("TIME"),
    QLatin1String("ATTACHMENT"),
    QLatin1String("WYSIWYG"),
};
// type() walks the names up to UNKNOWN, so a missing string would make it read past the table. The
// assertion compares the counts but not the order: a name in the wrong row would compile and map
// to another type.
static_assert(sizeof(attributeTypeNames) / sizeof(attributeTypeNames[0]) == CFAttribute::UNKNOWN,
              "one type string per attribute type");

// A JSON number that is a whole number within the signed 32-bit range; anything
// else (fractions, overflow, other kinds) reads as 0 rather than being clipped.
qint32 jsonInt32(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast, as converting a double outside the target range is
    // undefined. 2147483647 passes, 2147483648 and 1.5 give 0, and a NaN fails the first
    // comparison because it differs from itself.
    if (std::floor(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max()) {
        return 0;
    }
    return static_cast<qint32>(number);
}

// An undefined raw value stands for a key the agent did not send: write none.
void insertRawValue(QJsonObject &object, const QString &key, const QJsonValue &value)
{
    if (!value.isUndefined())
        object.insert(key, value);
}

QJsonArray stringArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// An element that is not a string becomes an empty string and keeps its place, so later positions
// do not shift. A value that is not an array gives an empty list.
QStringList readStringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        list.append(element.toString());
    return list;
}

// The map is keyed by uid, so options come out sorted by uid and not in the order received: uids
// "b", "a" are later listed as "a", "b". When a uid repeats, the last name replaces the earlier
// one, and an option without a uid is kept under the empty key.
QMap<QString, QString> readValueOptions(const QJsonValue &value)
{
    QMap<QString, QString> options;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject option = element.toObject();
        options.insert(option.value(QLatin1String("uid")).toString(),
                       option.value(QLatin1String("name")).toString());
    }
    return options;
}

QJsonArray valueOptionsArray(const QMap<QString, QString> &options)
{
    QJsonArray array;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        array.append(
            QJsonObject{{QLatin1String("uid"), it.key()}, {QLatin1String("name"), it.value()}});
    }
    return array;
}

QJsonObject templateToJson(const CDTemplate &documentTemplate)
{
    return QJsonObject{{QLatin1String("id"), documentTemplate.id},
                       {QLatin1String("name"), documentTemplate.name}};
}

CDTemplate templateFromJson(const QJsonObject &object)
{
    CDTemplate documentTemplate;
    documentTemplate.id = object.value(QLatin1String("id")).toString();
    documentTemplate.name = object.value(QLatin1String("name")).toString();
    return documentTemplate;
}

QJsonObject instanceToJson(const CDInstance &instance)
{
    return QJsonObject{{QLatin1String("id"), instance.id},
                       {QLatin1String("name"), instance.name},
                       {QLatin1String("template"), templateToJson(instance.documentTemplate)},
                       {QLatin1String("created"), instance.created}};
}

// The attribute goes out in its full form here; CDCFAttribute::toJsonShortFormat builds the short
// form with the document ids.
QJsonObject cdFieldToJson(const CDCFAttribute &field)
{
    return QJsonObject{{QLatin1String("attribute"), field.attribute.toJson()},
                       {QLatin1String("instance"), instanceToJson(field.instance)}};
}

CDCFAttribute cdFieldFromJson(const QJsonObject &object)
{
    CDCFAttribute field;
    field.attribute = CFAttribute::fromJson(object.value(QLatin1String("attribute")).toObject());
    field.instance = CDInstance::fromJson(object.value(QLatin1String("instance")).toObject());
    return field;
}

// Only the id and the name go to the agent; times and user ids are the agent's own.
QJsonObject tagToJson(const CFDeviceTag &tag)
{
    return QJsonObject{{QLatin1String("id"), tag.id}, {QLatin1String("name"), tag.name}};
}

// Ids use the strict 32-bit reader, so 7.5 becomes 0, while the times use the 64-bit reader, which
// rounds. An id of 0 counts as no id when tags are compared, so such a tag can match by name
// alone.
CFDeviceTag tagFromJson(const QJsonObject &object)
{
    CFDeviceTag tag;
    tag.id = jsonInt32(object.value(QLatin1String("id")));
    tag.name = object.value(QLatin1String("name")).toString();
    tag.creatTime = jsonWholeNumber(object.value(QLatin1String("creatTime")));
    tag.updateTime = jsonWholeNumber(object.value(QLatin1String("updateTime")));
    tag.createdByUserId = jsonInt32(object.value(QLatin1String("createdByUserId")));
    tag.updatedByUserId = jsonInt32(object.value(QLatin1String("updatedByUserId")));
    return tag;
}

// Writes a record list under its key, leaving the key out when the list is empty.
template <typename Record, typename Writer>
void insertRecordArray(QJsonObject &object, const QString &key, const QList<Record> &records,
                       Writer writeRecord)
{
    if (records.isEmpty())
        return;
    QJsonArray array;
    for (const Record &record : records)
        array.append(writeRecord(record));
    object.insert(key, array);
}

// Equal texts read apart hold two copies; the later one takes the earlier's.
template <typename Text> void shareIfEqual(Text &mine, const Text &theirs)
{
    // Qt strings and lists share one reference-counted buffer after an assignment and copy it when
    // one side is modified, so this changes memory use and not content.
    if (!theirs.isEmpty() && mine == theirs)
        mine = theirs;
}

// Neighbouring fields of a listing mostly have the same type, permission and
// scopes; one shared copy of each keeps a long listing small.
void shareWithPrevious(CFAttribute &attribute, const CFAttribute &previous)
{
    shareIfEqual(attribute.attributeType, previous.attributeType);
    shareIfEqual(attribute.scriptPermission, previous.scriptPermission);
    shareIfEqual(attribute.entityType, previous.entityType);
    shareIfEqual(attribute.attributeScope, previous.attributeScope);
    shareIfEqual(attribute.attributeDefinitionScope, previous.attributeDefinitionScope);
}

// The fields of one document also name the same document and template.
void shareWithPrevious(CDCFAttribute &field, const CDCFAttribute &previous)
{
    shareWithPrevious(field.attribute, previous.attribute);
    shareIfEqual(field.instance.id, previous.instance.id);
    shareIfEqual(field.instance.name, previous.instance.name);
    shareIfEqual(field.instance.documentTemplate.id, previous.instance.documentTemplate.id);
    shareIfEqual(field.instance.documentTemplate.name, previous.instance.documentTemplate.name);
}

// Fallback for templates, instances and tags, which share nothing. Overload resolution prefers the
// two non-template versions above for their types. A further overload has to stand above
// readRecordArray: declared below it in this unnamed namespace it would not be found, and this
// empty version would be chosen without an error.
template <typename Record> void shareWithPrevious(Record &, const Record &) {}

// Reads every element of an array as an object, one record per element.
template <typename Record, typename Reader>
QList<Record> readRecordArray(const QJsonValue &value, Reader readRecord)
{
    // An element that is not an object is read as an empty object, so the list has as many records
    // as the array has elements.
    QList<Record> records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        Record record = readRecord(element.toObject());
        // Comparing with the previous record is enough for a run of equal values: the buffer is
        // handed along, so three neighbouring fields of one type end with a single copy. constLast
        // reads the list without detaching it.
        if (!records.isEmpty())
            shareWithPrevious(record, records.constLast());
        records.append(record);
    }
    return records;
}

// Qt's case conversion looks every character up; ASCII text without a letter
// of the other case is already converted.
bool isAsciiWithout(const QString &text, char first, char last)
{
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // A character from 0x80 up sends the text to Qt's own conversion, since letters beyond
        // ASCII can have cases too. With the range A to Z, "cpu_load" passes and "cpuLoad" does
        // not, because of its L.
        if (code >= 0x80 || (code >= first && code <= last))
            return false;
    }
    return true;
}

QString lowerCase(QString text)
{
    return isAsciiWithout(text, 'A', 'Z') ? text : std::move(text).toLower();
}

QString upperCase(QString text)
{
    return isAsciiWithout(text, 'a', 'z') ? text : std::move(text).toUpper();
}

// Lets readAttributeKey switch on a key name. A new key needs an enumerator here, a row in
// attributeKeys and a case in the switch; without the row the name resolves to Other and is
// dropped silently.
enum class AttributeKey {
    Value,
    ValueId,
    ValueOptions,
    EntityType,
    AttributeId,
    AttributeName,
    AttributeType,
    AttributeScope,
    UpdateTime,
    ScriptPermission,
    AdvancedSettings,
    DefinitionScope,
    Other
};

const struct {
    QLatin1String name;
    AttributeKey key;
} attributeKeys[] = {
    {QLatin1String("value"), AttributeKey::Value},
    {QLatin1String("valueId"), AttributeKey::ValueId},
    {QLatin1String("valueOptions"), AttributeKey::ValueOptions},
    {QLatin1String("entityType"), AttributeKey::EntityType},
    {QLatin1String("attributeId"), AttributeKey::AttributeId},
    {QLatin1String("attributeName"), AttributeKey::AttributeName},
    {QLatin1String("attributeType"), AttributeKey::AttributeType},
    {QLatin1String("attributeScope"), AttributeKey::AttributeScope},
    {QLatin1String("updateTime"), AttributeKey::UpdateTime},
    {QLatin1String("scriptPermission"), AttributeKey::ScriptPermission},
    {QLatin1String("advancedSettings"), AttributeKey::AdvancedSettings},
    {QLatin1String("attributeDefinitionScope"), AttributeKey::DefinitionScope},
};

AttributeKey attributeKey(const QString &name)
{
    for (const auto &entry : attributeKeys) {
        if (sameText(name, entry.name))
            return entry.key;
    }
    return AttributeKey::Other;
}

// Stores one key of an attribute object in its member; other keys are ignored.
void readAttributeKey(CFAttribute &attribute, const QString &key, const QJsonValue &json)
{
    switch (attributeKey(key)) {
    // The value, the value id and the attribute id are held as raw JSON, so their kind, null
    // included, survives to be written back as received.
    case AttributeKey::Value:
        attribute.value = json;
        break;
    case AttributeKey::ValueId:
        attribute.valueId = json;
        break;
    case AttributeKey::ValueOptions:
        attribute.valueOptions = readValueOptions(json);
        break;
    case AttributeKey::EntityType:
        attribute.entityType = json.toString();
        break;
    case AttributeKey::AttributeId:
        attribute.attributeId = json;
        break;
    case AttributeKey::AttributeName:
        attribute.attributeName = lowerCase(json.toString());
        break;
    case AttributeKey::AttributeType:
        // type() compares with upper-case names by exact case, so "text" has to become "TEXT" here
        // or the type would be UNKNOWN.
        attribute.attributeType = upperCase(json.toString());
        break;
    case AttributeKey::AttributeScope:
        attribute.attributeScope = json.toString();
        break;
    case AttributeKey::UpdateTime:
        attribute.updateTime = jsonWholeNumber(json);
        break;
    case AttributeKey::ScriptPermission:
        attribute.scriptPermission = json.toString();
        break;
    case AttributeKey::AdvancedSettings:
        attribute.advancedSettings = json.toObject();
        break;
    case AttributeKey::DefinitionScope:
        attribute.attributeDefinitionScope = readStringList(json);
        break;
    // An unlisted key does not fail the read, but it is lost when the record is written back.
    case AttributeKey::Other:
        break;
    }
}

} // namespace

// ---- Operation codes -------------------------------------------------------

QString CFOperation::cmdToStr(OperationType code)
{
    for (const OperationName &entry : operationNames) {
        if (entry.code == code)
            return QString::fromLatin1(entry.wire);
    }
    return QString::fromLatin1(undefinedOperation);
}

// Returns 0 for text without a row, the value fromJson takes as unreadable, so a listed operation
// must not have the code 0. The match is exact, case included.
CFOperation::OperationType CFOperation::strToCmd(const QString &text)
{
    for (const OperationName &entry : operationNames) {
        if (text == QLatin1String(entry.wire))
            return entry.code;
    }
    return static_cast<OperationType>(0);
}

// ---- Operation record ------------------------------------------------------

CFOperation::CFOperation() : cmd(static_cast<OperationType>(0)), res(0)
{
    // Read afresh for every operation: the token may change between requests.
    const QByteArray token = qgetenv(secureChainTokenVariable);
    if (!token.isNull())
        secureChainToken = QString::fromLocal8Bit(token);
}

CFOperation::~CFOperation() = default;

// cmd, cmdParams, res and the token are written even when empty, while an empty error text and
// empty record lists leave their keys out. An operation whose code is not listed is still written,
// but marked as failed.
QJsonObject CFOperation::toJson() const
{
    QJsonObject object;
    const QString wireCmd = cmdToStr(cmd);
    object.insert(QLatin1String("cmd"), wireCmd);
    object.insert(QLatin1String("cmdParams"), stringArray(cmdParams));
    object.insert(QLatin1String("res"), res);
    if (!errorText.isEmpty())
        object.insert(QLatin1String("errorText"), errorText);
    object.insert(QLatin1String("secureChainToken"), secureChainToken);
    // Inserting an existing key replaces its value, so these lines override the res and any error
    // text written above and have to come after them.
    if (wireCmd == QLatin1String(undefinedOperation)) {
        object.insert(QLatin1String("res"), 1);
        object.insert(QLatin1String("errorText"), QStringLiteral("Unable to fill operation type"));
    }
    insertRecordArray(object, QStringLiteral("fields"), fields,
                      [](const CFAttribute &field) { return field.toJson(); });
    insertRecordArray(object, QStringLiteral("templates"), templates, templateToJson);
    insertRecordArray(object, QStringLiteral("instances"), instances, instanceToJson);
    insertRecordArray(object, QStringLiteral("cdFields"), cdFields, cdFieldToJson);
    insertRecordArray(object, QStringLiteral("cfTags"), cfTags, tagToJson);
    return object;
}

// Reads the whole record even when the operation name is unknown, and reports that case through
// res and errorText instead of refusing the object. Other missing keys give empty texts and lists.
CFOperation CFOperation::fromJson(const QJsonObject &object)
{
    CFOperation operation;
    operation.cmd = strToCmd(object.value(QLatin1String("cmd")).toString());
    operation.cmdParams = readStringList(object.value(QLatin1String("cmdParams")));
    operation.res = jsonInt32(object.value(QLatin1String("res")));
    operation.errorText = object.value(QLatin1String("errorText")).toString();
    // The reply's token, or none: never the one taken from the environment.
    operation.secureChainToken = object.value(QLatin1String("secureChainToken")).toString();
    // An unknown name overrides whatever result the object carried, so a res of 0 with an
    // unreadable cmd still counts as failed. The value 1 is also the one for which toString prints
    // the error text.
    if (operation.cmd == 0) {
        operation.res = 1;
        operation.errorText = QStringLiteral("Unable to parse operation type");
    }
    operation.fields =
        readRecordArray<CFAttribute>(object.value(QLatin1String("fields")), CFAttribute::fromJson);
    operation.templates =
        readRecordArray<CDTemplate>(object.value(QLatin1String("templates")), templateFromJson);
    operation.instances =
        readRecordArray<CDInstance>(object.value(QLatin1String("instances")), CDInstance::fromJson);
    operation.cdFields =
        readRecordArray<CDCFAttribute>(object.value(QLatin1String("cdFields")), cdFieldFromJson);
    operation.cfTags =
        readRecordArray<CFDeviceTag>(object.value(QLatin1String("cfTags")), tagFromJson);
    return operation;
}

// ---- Attribute record ------------------------------------------------------

CFAttribute::CFAttribute()
    : updateTime(QDateTime::currentSecsSinceEpoch()), valueId(QJsonValue::Null),
      value(QJsonValue::Null), attributeId(QJsonValue::Null)
{
}

// Resets what the constructor preset, then stores each key it finds. The raw members become
// undefined so that toJson leaves out keys that were not received, whereas a newly constructed
// attribute starts with nulls, which are written.
CFAttribute CFAttribute::fromJson(const QJsonObject &object)
{
    CFAttribute attribute;
    // What a missing key leaves.
    attribute.value = attribute.valueId = attribute.attributeId = QJsonValue(QJsonValue::Undefined);
    // The constructor stamps the current time, which would pass for a received update time if the
    // key is missing.
    attribute.updateTime = 0;
    // A parsed object holds each key once, so one pass sees what lookups would.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        readAttributeKey(attribute, it.key(), it.value());
    return attribute;
}

QJsonObject CFAttribute::toJson() const
{
    QJsonObject object = toJsonShortFormat();
    object.insert(QLatin1String("valueOptions"), valueOptionsArray(valueOptions));
    object.insert(QLatin1String("attributeName"), attributeName);
    object.insert(QLatin1String("attributeType"), attributeType);
    object.insert(QLatin1String("attributeScope"), attributeScope);
    object.insert(QLatin1String("updateTime"), updateTime);
    object.insert(QLatin1String("scriptPermission"), scriptPermission);
    object.insert(QLatin1String("advancedSettings"), advancedSettings);
    // The key is left out for an empty scope list, unlike valueOptions, which is written as an
    // empty array.
    if (!attributeDefinitionScope.isEmpty()) {
        object.insert(QLatin1String("attributeDefinitionScope"),
                      stringArray(attributeDefinitionScope));
    }
    return object;
}

// Holds the raw members that are not undefined, and entityType even when empty. Both toJson and
// CDCFAttribute::toJsonShortFormat build on this object, so a key added here appears in their
// output too.
QJsonObject CFAttribute::toJsonShortFormat() const
{
    QJsonObject object;
    insertRawValue(object, QStringLiteral("value"), value);
    insertRawValue(object, QStringLiteral("valueId"), valueId);
    insertRawValue(object, QStringLiteral("attributeId"), attributeId);
    object.insert(QLatin1String("entityType"), entityType);
    return object;
}

// The position in attributeTypeNames is the enum value, so both must keep the same order and the
// enum must start at 0. A type text that is empty or not listed gives UNKNOWN.
CFAttribute::Type CFAttribute::type() const
{
    for (int index = 0; index < UNKNOWN; ++index) {
        if (sameText(attributeType, attributeTypeNames[index]))
            return static_cast<Type>(index);
    }
    return UNKNOWN;
}

// Works from the stored text and not from type(), so a type that is not listed still keeps its own
// name; "IP_ADDRESS" gives "ip_address".
QString CFAttribute::typeString() const
{
    return attributeType.toLower();
}

// Converts the raw JSON on each call. A null, missing or textual id gives 0.
qint64 CFAttribute::getAttrId() const
{
    return jsonWholeNumber(attributeId);
}

bool CFAttribute::isSecureType() const
{
    return type() == TEXT_ENCRYPTED;
}

bool CFAttribute::hasNodeDefinitionScope() const
{
    // Looks for a list element equal to "NODE"; an empty scope list, which is also what a missing
    // key leaves, gives false.
    return attributeDefinitionScope.contains(QStringLiteral("NODE"), Qt::CaseSensitive);
}

// No other definition scope string exists; both answer as the device scope does.
bool CFAttribute::hasLocationDefinitionScope() const
{
    return hasNodeDefinitionScope();
}

bool CFAttribute::hasOrganizationDefinitionScope() const
{
    return hasNodeDefinitionScope();
}

void CFAttribute::clearValue()
{
    // Null keeps the "value" key in the JSON, so a cleared value is sent as null; an undefined
    // value would drop the key instead. The value id is not touched.
    value = QJsonValue(QJsonValue::Null);
}

// Stores the JSON as given, without checking it against the attribute's type.
void CFAttribute::setValueRaw(QJsonValue newValue)
{
    value = std::move(newValue);
}

// ---- Documentation records and tags ----------------------------------------

CDInstance CDInstance::fromJson(const QJsonObject &object)
{
    CDInstance instance;
    instance.id = object.value(QLatin1String("id")).toString();
    instance.name = object.value(QLatin1String("name")).toString();
    instance.documentTemplate =
        templateFromJson(object.value(QLatin1String("template")).toObject());
    // An instance without this key counts as not created, which decides the keys that
    // CDCFAttribute::toJsonShortFormat writes.
    instance.created = object.value(QLatin1String("created")).toBool(false);
    return instance;
}

// Adds the keys that locate the document, chosen by the state of the instance. A created document
// with id "12" and template "7" gives documentId 12 and templateId 7. One not created, with no id,
// template "7" and the name "Router", gives templateId 7 and documentName "Router". The two
// remaining cases log a warning and return the attribute keys alone.
QJsonObject CDCFAttribute::toJsonShortFormat() const
{
    QJsonObject object = attribute.toJsonShortFormat();
    const QString &documentId = instance.id;
    const QString &templateId = instance.documentTemplate.id;
    if (instance.created) {
        // The ids are held as text but written as numbers; text that is not a decimal whole number
        // becomes 0.
        object.insert(QLatin1String("documentId"), documentId.toLongLong(nullptr, 10));
        object.insert(QLatin1String("templateId"), templateId.toLongLong(nullptr, 10));
    } else if (!documentId.isEmpty()) {
        qWarning("CDCFAttribute: detected not null docId for not instantiated doc");
    } else if (!templateId.isEmpty()) {
        object.insert(QLatin1String("templateId"), templateId.toLongLong(nullptr, 10));
        object.insert(QLatin1String("documentName"), instance.name);
    } else {
        qWarning("CDCFAttribute: Unable to retrieve correct template/document ID");
    }
    return object;
}

// Tags are equal when either their ids or their names match, so a tag known by name alone can be
// compared with one that has an id. The relation is not transitive: (1, "a") equals (1, "b") by id
// and (1, "b") equals (2, "B") by name, yet the first and last differ. It therefore does not suit
// hashing or grouping.
bool CFDeviceTag::operator==(const CFDeviceTag &other) const
{
    if (id != 0 && other.id != 0 && id == other.id)
        return true;
    // Different ids do not rule out equality, as the names are still compared, ignoring case. Two
    // empty names do not match.
    return !name.isEmpty() && !other.name.isEmpty() && name.toLower() == other.name.toLower();
}

} // namespace CFAdaptor
