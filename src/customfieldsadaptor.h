// The chief header: the protocol's records and the functions of the channel, commands and parser.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLocalSocket;
class QTextStream;

namespace CFAdaptor {

// How a command renders its final reply; only Json (1) selects JSON.
enum class OutFormat : int { Text = 0, Json = 1 };

// What every command hands back to the entry point: 0 success, 1 error,
// -1 undefined command.
struct CommandResult {
    int code = 0;
    QString text;
};

// The one whole-number conversion of the protocol: a JSON number (any other
// kind counts as 0) rounded half away from zero through QString::number('f', 0)
// and read back with toLongLong; outside the signed 64-bit range gives 0.
qint64 jsonWholeNumber(const QJsonValue &value);
// Compact JSON text of an object or an array, decoded from UTF-8.
QString compactJson(const QJsonObject &object);
QString compactJson(const QJsonArray &array);

class CFAttribute {
public:
    enum Type : int {
        CHECKBOX = 0,
        NUMERIC = 1,
        DECIMAL = 2,
        TEXT = 3,
        TEXT_ENCRYPTED = 4,
        EMAIL = 5,
        URL = 6,
        IP_ADDRESS = 7,
        PHONE = 8,
        TEXT_MULTILINE = 9,
        MULTI_SELECT = 10,
        NODE_MULTI_SELECT = 11,
        CLIENT_MULTI_SELECT = 12,
        CLIENT_LOCATION_MULTI_SELECT = 13,
        DROPDOWN = 14,
        NODE_DROPDOWN = 15,
        CLIENT_DROPDOWN = 16,
        CLIENT_LOCATION_DROPDOWN = 17,
        DATE = 18,
        DATE_TIME = 19,
        TIME = 20,
        ATTACHMENT = 21,
        WYSIWYG = 22,
        UNKNOWN = 23
    };

    QMap<QString, QString> valueOptions; // option uid -> option name
    QString entityType;
    QString attributeName;
    qint64 updateTime;
    QString scriptPermission;
    QJsonValue valueId;
    QString attributeScope;
    QJsonObject advancedSettings;
    QStringList attributeDefinitionScope;
    QJsonValue value;
    QJsonValue attributeId;
    QString attributeType;

    CFAttribute();

    // Records (JSON form and small queries).
    static CFAttribute fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    QJsonObject toJsonShortFormat() const;
    Type type() const;
    QString typeString() const;
    qint64 getAttrId() const;
    bool isSecureType() const;
    bool hasNodeDefinitionScope() const;
    bool hasLocationDefinitionScope() const;
    bool hasOrganizationDefinitionScope() const;
    void clearValue();
    void setValueRaw(QJsonValue newValue);

    // Values: parse a typed text into the stored form, or refuse it.
    bool setValue(QString text, QString &errorText);
    // Filters: the field's advanced input filters; never changes the record.
    bool checkValueForMatchAdvancedFilters(const QVariant &checked, QString &errorText, bool isIPv4,
                                           bool isIPv6);

    // Display text of values.
    static QString convertJsonValueToString(QJsonValue &json, Type attrType);
    QString valueToString() const;
    QString valueToRawString() const;
    // The stored value as a typed variant. (C++ cannot give a method the
    // name of the data member `value`, hence this name.)
    QVariant typedValue() const;
};

class CDTemplate {
public:
    QString id;
    QString name;
};

class CDInstance {
public:
    QString id;
    QString name;
    bool created = false;
    CDTemplate documentTemplate;

    static CDInstance fromJson(const QJsonObject &object);
};

class CDCFAttribute {
public:
    CFAttribute attribute;
    CDInstance instance;

    QJsonObject toJsonShortFormat() const;
};

class CFDeviceTag {
public:
    int id = 0;
    QString name;
    qint64 creatTime = 0;
    qint64 updateTime = 0;
    int createdByUserId = 0;
    int updatedByUserId = 0;

    // Equal by non-zero id, else by non-empty names compared lower-cased.
    bool operator==(const CFDeviceTag &other) const;
};

class CFOperation {
public:
    // The numbers never travel; only the wire strings do.
    enum OperationType : int {
        Get = 100,                           // "get"
        GetInternal = 150,                   // "getinternal"
        Set = 200,                           // "set"
        Clear = 250,                         // "clear"
        Options = 300,                       // "options"
        GetAll = 400,                        // "getall"
        Info = 450,                          // "info"
        Templates = 500,                     // "templates"
        Instances = 600,                     // "instances"
        DocsGetByName = 700,                 // "docs-getbyname"
        DocsGetByNameInternal = 750,         // "docs-getbyname-internal"
        DocsGetById = 800,                   // "docs-getbyid"
        DocsGetAllById = 810,                // "docs-getallbyid"
        DocsGetAllByName = 820,              // "docs-getallbyname"
        DocsGetByTemplateName = 900,         // "docs-getbytemplatename"
        DocsGetByTemplateNameInternal = 950, // "docs-getbytemplatename-internal"
        DocsSetByName = 1000,                // "docs-setbyname"
        DocsClearByName = 1050,              // "docs-clearbyname"
        DocsOptionsByName = 1075,            // "docs-optionsbyname"
        DocsSetByTemplateName = 1100,        // "docs-setbytemplatename"
        DocsClearByTemplateName = 1150,      // "docs-clearbytemplatename"
        DocsOptionsByTemplateName = 1175,    // "docs-optionsbytemplatename"
        TagGetListAssigned = 2000,           // "tag-getlist-assigned"
        TagGetListAssignedInternal = 2025,   // "tag-getlist-assigned-internal"
        TagGetListAvailable = 2050,          // "tag-getlist-available"
        TagGetListAvailableInternal = 2075,  // "tag-getlist-available-internal"
        TagSet = 2100,                       // "tag-set"
        TagClear = 2200                      // "tag-clear"
    };

    OperationType cmd;
    qint32 res;
    QString errorText;
    QString secureChainToken;
    QList<CFAttribute> fields;
    QStringList cmdParams;
    QList<CDTemplate> templates;
    QList<CDInstance> instances;
    QList<CDCFAttribute> cdFields;
    QList<CFDeviceTag> cfTags;

    // A new operation reads its token from the environment; one moved from
    // another, or moved into, takes the other's.
    CFOperation();
    CFOperation(CFOperation &&other) noexcept = default;
    CFOperation &operator=(CFOperation &&other) noexcept = default;
    ~CFOperation();
    // An operation is built in place or moved, never copied.
    CFOperation(const CFOperation &) = delete;
    CFOperation &operator=(const CFOperation &) = delete;

    static QString cmdToStr(OperationType code);
    static OperationType strToCmd(const QString &text);

    QJsonObject toJson() const;
    static CFOperation fromJson(const QJsonObject &object);

    // Rendering: the reply as the text the tool prints.
    QString toString(QString filter) const;
};

// Channel.
void createIPCChannel(QLocalSocket &socket);
QJsonObject readFullSocketResponseSync(QLocalSocket &socket, QTextStream &stream);
QString ipcServerName();

// Device-field commands.
CommandResult ipcGetCF(const QString &attrName, OutFormat format);
CommandResult ipcSetCF(const QString &attrName, const QString &attrValue, OutFormat format);
CommandResult ipcClearCF(const QString &attrName, OutFormat format);
CommandResult ipcOptionsCF(const QString &attrName, OutFormat format);
CommandResult ipcGetAll(OutFormat format, QString filter);
CommandResult ipcInfo(const QString &attrName, OutFormat format);

// Documentation lists and field reads.
CommandResult ipcTemplatesCF(OutFormat format, QString filter);
CommandResult ipcDocumentsCF(const QString &templateIdOrName, OutFormat format, QString filter);
CommandResult ipcIGetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, OutFormat format);
CommandResult ipcIGetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      OutFormat format);
CommandResult ipcIGetByDocumentIdCF(const QString &documentId, const QString &attrName,
                                    OutFormat format);
CommandResult ipcIGetAllByIdCF(const QString &documentId, OutFormat format);
CommandResult ipcIGetAllByNameCF(const QString &templateIdOrName, const QString &documentName,
                                 OutFormat format);
CommandResult ipcIOptionsByTemplateNameCF(const QString &templateName, const QString &attrName,
                                          OutFormat format);
CommandResult ipcIOptionsByDocumentNameCF(const QString &templateIdOrName,
                                          const QString &documentName, const QString &attrName,
                                          OutFormat format);

// Documentation-field writes.
CommandResult ipcISetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      const QString &attrValue, OutFormat format);
CommandResult ipcISetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, const QString &attrValue,
                                      OutFormat format);
CommandResult ipcIClearByTemplateNameCF(const QString &templateName, const QString &attrName,
                                        OutFormat format);
CommandResult ipcIClearByDocumentNameCF(const QString &templateIdOrName,
                                        const QString &documentName, const QString &attrName,
                                        OutFormat format);

// Tag commands.
CommandResult ipcTagGet(OutFormat format);
CommandResult ipcTagGetAll(OutFormat format);
CommandResult ipcTagSet(const QString &tagName, OutFormat format);
CommandResult ipcTagClear(const QString &tagName, OutFormat format);

// Parser and help.
CommandResult parseCLIArgumentsAndSTDIN(QStringList args);
// Writes the usage text; false, with the system's error text, when standard
// output does not take it.
bool printHelp(QString &errorText);

// Standard input. Reads at most size of its bytes into the buffer, waiting
// while a non-blocking one has none yet: the count, 0 at its end, or -1 with
// "Unable to read standard input: %1" when it cannot be read.
qint64 readStandardInputChunk(char *buffer, qint64 size, QString &failure);

// Standard output. Writes the text in the locale's encoding; false, with the
// system's error text, when not all of it could be written.
bool writeStandardOutput(const QString &text, QString &errorText);
// The same for the text followed by a newline.
bool writeStandardOutputLine(const QString &text, QString &errorText);
// "Unable to write to standard output: %1".
CommandResult standardOutputFailure(const QString &errorText);

} // namespace CFAdaptor
