// The command functions: what each one sends to the agent, what it checks in
// the replies and how it renders the last one.
#include "channel.h"

namespace CFAdaptor {

namespace {

using Op = CFOperation;
using RequestFill = std::function<void(CFOperation &request)>;
using ReplyCheck = std::function<std::optional<CommandResult>(const CFOperation &reply)>;

CFAttribute namedAttribute(const QString &name)
{
    CFAttribute attribute;
    attribute.attributeName = name.trimmed();
    return attribute;
}

// A documentation field addressed by the given texts, each trimmed.
struct FieldAddress {
    QString attributeName;
    QString documentId;
    QString documentName;
    QString templateId;
    QString templateName;
};

CDCFAttribute documentField(const FieldAddress &address)
{
    CDCFAttribute field;
    field.attribute = namedAttribute(address.attributeName);
    field.instance.id = address.documentId.trimmed();
    field.instance.name = address.documentName.trimmed();
    field.instance.documentTemplate.id = address.templateId.trimmed();
    field.instance.documentTemplate.name = address.templateName.trimmed();
    return field;
}

// A template named alone goes out as an id too only when it reads as a
// non-zero integer; the id keeps the text as typed (007 stays 007).
QString templateIdByRule(const QString &templateArgument)
{
    bool isNumber = false;
    const int number = templateArgument.toInt(&isNumber, 10);
    return isNumber && number != 0 ? templateArgument.trimmed() : QString();
}

RequestFill withDocumentField(const FieldAddress &address)
{
    return [address](CFOperation &request) { request.cdFields.append(documentField(address)); };
}

RequestFill withAttribute(const QString &name)
{
    return [name](CFOperation &request) { request.fields.append(namedAttribute(name)); };
}

FieldAddress byTemplateName(const QString &templateName, const QString &attrName)
{
    return {attrName, {}, {}, templateIdByRule(templateName), templateName};
}

FieldAddress byDocumentName(const QString &templateIdOrName, const QString &documentName,
                            const QString &attrName)
{
    return {attrName, {}, documentName, templateIdOrName, templateIdOrName};
}

CFOperation newRequest(Op::OperationType code, const RequestFill &fill)
{
    CFOperation request;
    request.cmd = code;
    if (fill)
        fill(request);
    return request;
}

ReplyCheck fieldReadChecks(FieldList list)
{
    return [list](const CFOperation &reply) { return readChecks(reply, list); };
}

std::optional<CommandResult> resultCheck(const CFOperation &reply)
{
    if (reply.res != 0)
        return CommandResult{1, reply.errorText};
    return {};
}

// The commands of one exchange: request, optional checks, reply output.
CommandResult singleExchange(Op::OperationType code, const RequestFill &fill,
                             const ReplyCheck &check, OutFormat format, const QString &filter = {})
{
    AgentChannel channel;
    if (!channel.isOpen())
        return channel.openFailure();
    CFOperation reply = channel.exchange(newRequest(code, fill));
    if (check) {
        if (auto failure = check(reply))
            return *failure;
    }
    return replyOutput(reply, format, {filter});
}

// A value "__name__" stands for the display text of the device field so named.
std::optional<CommandResult> substituteComputeField(AgentChannel &channel, QString &value)
{
    const QString marker = QStringLiteral("__");
    if (!value.startsWith(marker) || !value.endsWith(marker))
        return {};
    const QString lookupName = QString(value).replace(marker, QString()).trimmed().toLower();
    const CFOperation reply =
        channel.exchangeOnNewStream(newRequest(Op::Get, withAttribute(lookupName)));
    if (reply.res != 0)
        return CommandResult{1, reply.errorText};
    if (reply.fields.isEmpty())
        return CommandResult{1, QStringLiteral("Undefined compute field")};
    const CFAttribute &field = reply.fields.first();
    if (field.scriptPermission == QLatin1String("WRITE_ONLY"))
        return CommandResult{1, QStringLiteral("Unable to get write-only compute field")};
    value = field.valueToString();
    return {};
}

// What differs between the device-field and documentation-field writes.
struct FieldWrite {
    Op::OperationType readCode;
    Op::OperationType writeCode;
    FieldList list;
    bool deviceField; // device scope test and compute-field substitution
    Blanking blanking;
};

CommandResult writeField(const FieldWrite &write, const RequestFill &fill, FieldChange change,
                         OutFormat format)
{
    AgentChannel channel;
    if (!channel.isOpen())
        return channel.openFailure();
    CFOperation request = newRequest(write.readCode, fill);
    const WritePreparation prepare = [&](CFOperation &command) -> std::optional<CommandResult> {
        if (auto failure = writeChecks(command, write.list, write.deviceField))
            return failure;
        if (write.deviceField && !change.clear) {
            if (auto failure = substituteComputeField(channel, change.value))
                return failure;
        }
        return keepFirstChanged(command, write.list, change);
    };
    return twoStepWrite(channel, request, write.writeCode, prepare, format,
                        {QString(), write.blanking, write.list});
}

FieldChange setTo(const QString &value)
{
    return {false, value};
}

const FieldChange clearing{true, QString()};

// Leaves in the internal reply only the agent's own tag of the typed name.
std::optional<CommandResult> keepNamedTag(CFOperation &command, const QString &tagName)
{
    if (auto failure = resultCheck(command))
        return failure;
    if (command.cfTags.isEmpty())
        return CommandResult{1, QStringLiteral("Undefined field")};
    CFDeviceTag probe;
    probe.name = tagName.trimmed();
    const int index = command.cfTags.indexOf(probe);
    if (index < 0)
        return CommandResult{1, QStringLiteral("No tag with this name found")};
    const CFDeviceTag found = command.cfTags.at(index);
    command.cfTags.clear();
    command.cfTags.append(found);
    return {};
}

CommandResult writeTag(Op::OperationType readCode, Op::OperationType writeCode,
                       const QString &tagName, OutFormat format)
{
    AgentChannel channel;
    if (!channel.isOpen())
        return channel.openFailure();
    CFOperation request = newRequest(readCode, {});
    const WritePreparation prepare = [&tagName](CFOperation &command) {
        return keepNamedTag(command, tagName);
    };
    return twoStepWrite(channel, request, writeCode, prepare, format,
                        {QString(), Blanking::BeforeText, FieldList::Fields});
}

const FieldWrite deviceSet{Op::GetInternal, Op::Set, FieldList::Fields, true, Blanking::BeforeText};
const FieldWrite deviceClear{Op::GetInternal, Op::Clear, FieldList::Fields, true,
                             Blanking::BeforeEither};
const FieldWrite docSetByTemplate{Op::DocsGetByTemplateNameInternal, Op::DocsSetByTemplateName,
                                  FieldList::CdFields, false, Blanking::BeforeText};
const FieldWrite docSetByDocument{Op::DocsGetByNameInternal, Op::DocsSetByName, FieldList::CdFields,
                                  false, Blanking::BeforeText};
const FieldWrite docClearByTemplate{Op::DocsGetByTemplateNameInternal, Op::DocsClearByTemplateName,
                                    FieldList::CdFields, false, Blanking::BeforeText};
const FieldWrite docClearByDocument{Op::DocsGetByNameInternal, Op::DocsClearByName,
                                    FieldList::CdFields, false, Blanking::BeforeText};

} // namespace

// Device fields.

CommandResult ipcGetCF(const QString &attrName, OutFormat format)
{
    return singleExchange(Op::Get, withAttribute(attrName), fieldReadChecks(FieldList::Fields),
                          format);
}

CommandResult ipcSetCF(const QString &attrName, const QString &attrValue, OutFormat format)
{
    return writeField(deviceSet, withAttribute(attrName), setTo(attrValue), format);
}

CommandResult ipcClearCF(const QString &attrName, OutFormat format)
{
    return writeField(deviceClear, withAttribute(attrName), clearing, format);
}

CommandResult ipcOptionsCF(const QString &attrName, OutFormat format)
{
    return singleExchange(Op::Options, withAttribute(attrName), {}, format);
}

CommandResult ipcGetAll(OutFormat format, QString filter)
{
    return singleExchange(Op::GetAll, {}, {}, format, filter);
}

CommandResult ipcInfo(const QString &attrName, OutFormat format)
{
    return singleExchange(Op::Info, withAttribute(attrName), {}, format);
}

// Documentation lists and field reads.

CommandResult ipcTemplatesCF(OutFormat format, QString filter)
{
    return singleExchange(Op::Templates, {}, {}, format, filter);
}

CommandResult ipcDocumentsCF(const QString &templateIdOrName, OutFormat format, QString filter)
{
    // The template goes out as typed, blanks included.
    const RequestFill fill = [&templateIdOrName](CFOperation &request) {
        if (!templateIdOrName.isEmpty())
            request.cmdParams.append(templateIdOrName);
    };
    return singleExchange(Op::Instances, fill, {}, format, filter);
}

CommandResult ipcIGetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, OutFormat format)
{
    return singleExchange(
        Op::DocsGetByName,
        withDocumentField(byDocumentName(templateIdOrName, documentName, attrName)),
        fieldReadChecks(FieldList::CdFields), format);
}

CommandResult ipcIGetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      OutFormat format)
{
    return singleExchange(Op::DocsGetByTemplateName,
                          withDocumentField(byTemplateName(templateName, attrName)),
                          fieldReadChecks(FieldList::CdFields), format);
}

CommandResult ipcIGetByDocumentIdCF(const QString &documentId, const QString &attrName,
                                    OutFormat format)
{
    return singleExchange(Op::DocsGetById, withDocumentField({attrName, documentId, {}, {}, {}}),
                          fieldReadChecks(FieldList::CdFields), format);
}

CommandResult ipcIGetAllByIdCF(const QString &documentId, OutFormat format)
{
    return singleExchange(Op::DocsGetAllById, withDocumentField({{}, documentId, {}, {}, {}}), {},
                          format);
}

CommandResult ipcIGetAllByNameCF(const QString &templateIdOrName, const QString &documentName,
                                 OutFormat format)
{
    return singleExchange(Op::DocsGetAllByName,
                          withDocumentField({{}, {}, documentName, templateIdOrName, {}}), {},
                          format);
}

CommandResult ipcIOptionsByTemplateNameCF(const QString &templateName, const QString &attrName,
                                          OutFormat format)
{
    return singleExchange(Op::DocsOptionsByTemplateName,
                          withDocumentField(byTemplateName(templateName, attrName)), {}, format);
}

CommandResult ipcIOptionsByDocumentNameCF(const QString &templateIdOrName,
                                          const QString &documentName, const QString &attrName,
                                          OutFormat format)
{
    // The agent answers both option reads under the template code.
    return singleExchange(
        Op::DocsOptionsByTemplateName,
        withDocumentField(byDocumentName(templateIdOrName, documentName, attrName)), {}, format);
}

// Documentation-field writes.

CommandResult ipcISetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      const QString &attrValue, OutFormat format)
{
    return writeField(docSetByTemplate, withDocumentField(byTemplateName(templateName, attrName)),
                      setTo(attrValue), format);
}

CommandResult ipcISetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, const QString &attrValue,
                                      OutFormat format)
{
    return writeField(docSetByDocument,
                      withDocumentField(byDocumentName(templateIdOrName, documentName, attrName)),
                      setTo(attrValue), format);
}

CommandResult ipcIClearByTemplateNameCF(const QString &templateName, const QString &attrName,
                                        OutFormat format)
{
    return writeField(docClearByTemplate, withDocumentField(byTemplateName(templateName, attrName)),
                      clearing, format);
}

CommandResult ipcIClearByDocumentNameCF(const QString &templateIdOrName,
                                        const QString &documentName, const QString &attrName,
                                        OutFormat format)
{
    return writeField(docClearByDocument,
                      withDocumentField(byDocumentName(templateIdOrName, documentName, attrName)),
                      clearing, format);
}

// Tags.

CommandResult ipcTagGet(OutFormat format)
{
    return singleExchange(Op::TagGetListAssigned, {}, resultCheck, format);
}

CommandResult ipcTagGetAll(OutFormat format)
{
    return singleExchange(Op::TagGetListAvailable, {}, resultCheck, format);
}

CommandResult ipcTagSet(const QString &tagName, OutFormat format)
{
    return writeTag(Op::TagGetListAvailableInternal, Op::TagSet, tagName, format);
}

CommandResult ipcTagClear(const QString &tagName, OutFormat format)
{
    return writeTag(Op::TagGetListAssignedInternal, Op::TagClear, tagName, format);
}

} // namespace CFAdaptor
