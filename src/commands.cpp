// The command functions: the request each one sends, its checks of the replies and its output.
#include "channel.h"
#include "procedures.h"

#include <utility>

namespace CFAdaptor {

namespace {

// A new operation: its code, the environment's token and nothing else.
CFOperation newRequest(CFOperation::OperationType code)
{
    // The operation code is the only member set here; the callers add fields, cdFields or
    // cmdParams as their command needs.
    CFOperation request;
    request.cmd = code;
    return request;
}

// Drops the blanks around the name but keeps its letter case, so " Site Code " becomes "Site
// Code". The other members keep their defaults.
CFAttribute namedAttribute(const QString &name)
{
    CFAttribute attribute;
    attribute.attributeName = name.trimmed();
    return attribute;
}

// A new operation about the device field of the name.
CFOperation deviceFieldRequest(CFOperation::OperationType code, const QString &attrName)
{
    CFOperation request = newRequest(code);
    // Exactly one field goes into the list, and it carries nothing but its name.
    request.fields.append(namedAttribute(attrName));
    return request;
}

// A new operation about one documentation field.
CFOperation documentFieldRequest(CFOperation::OperationType code, const CDCFAttribute &field)
{
    CFOperation request = newRequest(code);
    // Documentation fields travel in cdFields, not in fields, so the checks of their replies must
    // be given FieldList::CdFields.
    request.cdFields.append(field);
    return request;
}

// The trimmed template argument when it reads as a non-zero integer, else
// empty. The id keeps the text as typed (007 stays 007).
QString numericTemplateId(const QString &templateArgument)
{
    bool isNumber = false;
    // A text that is no decimal integer, or does not fit an int, leaves isNumber false. So "12a"
    // and "3000000000" give an empty id, "0" is turned down by the second test, and "007" parses
    // as 7 but is returned as "007".
    const int number = templateArgument.toInt(&isNumber, 10);
    return isNumber && number != 0 ? templateArgument.trimmed() : QString();
}

// A new operation about a field of a template's single document. The template
// is named alone, and goes out as an id too only when it is a number.
CFOperation singleDocumentRequest(CFOperation::OperationType code, const QString &templateName,
                                  const QString &attrName)
{
    CDCFAttribute field;
    field.attribute = namedAttribute(attrName);
    // For "Network" the id stays empty and only the name is sent; for "12" both the id and the
    // name are "12".
    field.instance.documentTemplate.id = numericTemplateId(templateName);
    field.instance.documentTemplate.name = templateName.trimmed();
    return documentFieldRequest(code, field);
}

// A new operation about a field of a document named within its template; the
// template text goes out as both its id and its name.
CFOperation namedDocumentRequest(CFOperation::OperationType code, const QString &templateIdOrName,
                                 const QString &documentName, const QString &attrName)
{
    CDCFAttribute field;
    field.attribute = namedAttribute(attrName);
    field.instance.name = documentName.trimmed();
    // Unlike singleDocumentRequest, this does not ask whether the text is a number, so "Network"
    // goes out as the id as well.
    field.instance.documentTemplate.id = templateIdOrName.trimmed();
    field.instance.documentTemplate.name = templateIdOrName.trimmed();
    return documentFieldRequest(code, field);
}

// Binds the choice of list, because singleExchange is handed a check that takes the reply alone.
std::optional<CommandResult> deviceFieldReadChecks(const CFOperation &reply)
{
    return readChecks(reply, FieldList::Fields);
}

// The counterpart for replies whose field is in cdFields; passing the other wrapper would look at
// the wrong list.
std::optional<CommandResult> documentFieldReadChecks(const CFOperation &reply)
{
    return readChecks(reply, FieldList::CdFields);
}

// The read checks of the compute-field lookup, worded for it.
const ReadRefusals computeFieldRefusals{"Undefined compute field",
                                        "Unable to get write-only compute field"};

// A value "__name__" stands for the display text of the device field so named.
std::optional<CommandResult> substituteComputeField(AgentChannel &channel, QString &value)
{
    // Both ends must carry the marker; any other value is left as typed and costs no exchange.
    const QString marker = QStringLiteral("__");
    if (!value.startsWith(marker) || !value.endsWith(marker))
        return {};
    // Works on a copy, since replace edits in place and value must stay as it is until the lookup
    // has succeeded. "__Site Code__" is looked up as "site code".
    const QString lookupName = QString(value).replace(marker, QString()).trimmed().toLower();
    // This exchange falls between the internal read and the write of the same command. It runs
    // over the same socket, but on a stream of its own, so the codec and decoder state of the
    // command's stream are not touched.
    const CFOperation reply =
        channel.exchangeOnNewStream(deviceFieldRequest(CFOperation::Get, lookupName));
    // A failed lookup becomes the result of the preparation, and value still holds the marked
    // text.
    if (auto failure = readChecks(reply, FieldList::Fields, computeFieldRefusals))
        return failure;
    // Must stay after the checks, as first() needs a list that is not empty. The caller's text is
    // overwritten here, so what gets written is the looked-up field's display text.
    value = reply.fields.first().valueToString();
    return {};
}

// The first member is the clear flag: false marks a change that carries a value.
FieldChange setTo(const QString &value)
{
    return {false, value};
}

// Shared by all the clearing commands. With the flag set, writeDeviceField skips the compute-field
// lookup, as there is no value to replace.
const FieldChange clearing{true, QString()};

// A device field is written only when it has the device definition scope, and
// a value set on it may name a compute field.
CommandResult writeDeviceField(CFOperation internalRead, CFOperation::OperationType writeCode,
                               FieldChange change, Blanking blanking, OutFormat format)
{
    // Holds change by reference and edits it: the lookup overwrites change.value, and
    // keepFirstChanged below then gets the new text. That is why this function takes its change by
    // value, so that the caller's object, such as the constant clearing, is left alone.
    const WritePreparation prepare =
        [&change](AgentChannel &channel, CFOperation &command) -> std::optional<CommandResult> {
        // Comes before the lookup, so a field that may not be written is turned down without a
        // further exchange.
        if (auto failure = writeChecks(command, FieldList::Fields, DeviceScope::Needed))
            return failure;
        if (!change.clear) {
            if (auto failure = substituteComputeField(channel, change.value))
                return failure;
        }
        // Runs last, once the value is final, on the operation that came back from the internal
        // read.
        return keepFirstChanged(command, FieldList::Fields, change);
    };
    // The blanking is the caller's choice, as a set and a clear of a device field ask for
    // different kinds; documentation fields and tags use one kind for both.
    return twoStepWrite(std::move(internalRead), writeCode, prepare, format,
                        {QString(), blanking, FieldList::Fields});
}

// A documentation field is written whatever its definition scope, with the
// value as typed.
CommandResult writeDocumentField(CFOperation internalRead, CFOperation::OperationType writeCode,
                                 const FieldChange &change, OutFormat format)
{
    // The channel goes unnamed because no lookup is made here: a value such as "__site__" is
    // written as those very characters. The change is therefore never edited and can be taken by
    // const reference.
    const WritePreparation prepare =
        [&change](AgentChannel &, CFOperation &command) -> std::optional<CommandResult> {
        if (auto failure = writeChecks(command, FieldList::CdFields, DeviceScope::NotNeeded))
            return failure;
        // Must name the same list as the check above and the options below, or the change would be
        // applied to a different field list.
        return keepFirstChanged(command, FieldList::CdFields, change);
    };
    return twoStepWrite(std::move(internalRead), writeCode, prepare, format,
                        {QString(), Blanking::BeforeText, FieldList::CdFields});
}

// Leaves in the internal reply only the agent's own tag of the typed name.
std::optional<CommandResult> keepNamedTag(CFOperation &command, const QString &tagName)
{
    // Comes first so that an error reported by the agent is returned as such, not hidden behind
    // the texts for an empty list or a missing tag.
    if (auto failure = resultCheck(command))
        return failure;
    // An empty list has a message of its own; the one further down means that there were tags, but
    // none matched.
    if (command.cfTags.isEmpty())
        return CommandResult{1, QStringLiteral("Undefined field")};
    // The probe has only its name set, so the search relies on the equality of CFDeviceTag
    // accepting a tag whose other members differ. A change to that operator can break tag writes.
    CFDeviceTag probe;
    probe.name = tagName.trimmed();
    const int index = command.cfTags.indexOf(probe);
    if (index < 0)
        return CommandResult{1, QStringLiteral("No tag with this name found")};
    // Has to be a copy, because clear() destroys the list's elements and a reference would dangle.
    // The agent's tag is kept, not the probe, so its other members are still there for the write.
    const CFDeviceTag found = command.cfTags.at(index);
    command.cfTags.clear();
    command.cfTags.append(found);
    return {};
}

// The caller's read code decides which list is searched, the available or the assigned tags; the
// steps after that are the same for setting and clearing.
CommandResult writeTag(CFOperation internalRead, CFOperation::OperationType writeCode,
                       const QString &tagName, OutFormat format)
{
    const WritePreparation prepare = [&tagName](AgentChannel &, CFOperation &command) {
        return keepNamedTag(command, tagName);
    };
    return twoStepWrite(std::move(internalRead), writeCode, prepare, format,
                        {QString(), Blanking::BeforeText, FieldList::Fields});
}

} // namespace

// Device fields.

CommandResult ipcGetCF(const QString &attrName, OutFormat format)
{
    // A plain read is one exchange: the request goes out, the reply passes the read checks and is
    // then printed in the format asked for.
    return singleExchange(deviceFieldRequest(CFOperation::Get, attrName), deviceFieldReadChecks,
                          format);
}

CommandResult ipcSetCF(const QString &attrName, const QString &attrValue, OutFormat format)
{
    // Reads with the internal code first, since the write sends back the field as the agent
    // described it, with the value changed.
    return writeDeviceField(deviceFieldRequest(CFOperation::GetInternal, attrName),
                            CFOperation::Set, setTo(attrValue), Blanking::BeforeText, format);
}

CommandResult ipcClearCF(const QString &attrName, OutFormat format)
{
    // Starts with the same internal read as ipcSetCF; the write code, the change and the blanking
    // are what differ.
    return writeDeviceField(deviceFieldRequest(CFOperation::GetInternal, attrName),
                            CFOperation::Clear, clearing, Blanking::BeforeEither, format);
}

CommandResult ipcOptionsCF(const QString &attrName, OutFormat format)
{
    // Passes noChecks, where ipcGetCF passes its read checks.
    return singleExchange(deviceFieldRequest(CFOperation::Options, attrName), noChecks, format);
}

CommandResult ipcGetAll(OutFormat format, QString filter)
{
    // Names no field at all; the filter is handed on for the output and is not part of the request
    // built here.
    return singleExchange(newRequest(CFOperation::GetAll), noChecks, format, filter);
}

CommandResult ipcInfo(const QString &attrName, OutFormat format)
{
    return singleExchange(deviceFieldRequest(CFOperation::Info, attrName), noChecks, format);
}

// Documentation lists and field reads.

CommandResult ipcTemplatesCF(OutFormat format, QString filter)
{
    return singleExchange(newRequest(CFOperation::Templates), noChecks, format, filter);
}

CommandResult ipcDocumentsCF(const QString &templateIdOrName, OutFormat format, QString filter)
{
    // With an empty template, cmdParams stays empty and the request names no template.
    CFOperation request = newRequest(CFOperation::Instances);
    // The template goes out as typed, blanks included.
    if (!templateIdOrName.isEmpty())
        request.cmdParams.append(templateIdOrName);
    return singleExchange(request, noChecks, format, filter);
}

CommandResult ipcIGetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, OutFormat format)
{
    return singleExchange(
        namedDocumentRequest(CFOperation::DocsGetByName, templateIdOrName, documentName, attrName),
        documentFieldReadChecks, format);
}

CommandResult ipcIGetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      OutFormat format)
{
    return singleExchange(
        singleDocumentRequest(CFOperation::DocsGetByTemplateName, templateName, attrName),
        documentFieldReadChecks, format);
}

CommandResult ipcIGetByDocumentIdCF(const QString &documentId, const QString &attrName,
                                    OutFormat format)
{
    CDCFAttribute field;
    field.attribute = namedAttribute(attrName);
    // The document id is enough here, so neither a document name nor a template is filled in.
    field.instance.id = documentId.trimmed();
    return singleExchange(documentFieldRequest(CFOperation::DocsGetById, field),
                          documentFieldReadChecks, format);
}

// The two reads of all fields of a document send a field without a name.
CommandResult ipcIGetAllByIdCF(const QString &documentId, OutFormat format)
{
    CDCFAttribute field;
    field.instance.id = documentId.trimmed();
    return singleExchange(documentFieldRequest(CFOperation::DocsGetAllById, field), noChecks,
                          format);
}

CommandResult ipcIGetAllByNameCF(const QString &templateIdOrName, const QString &documentName,
                                 OutFormat format)
{
    // The attribute is left at its defaults. The template text goes out only as the id, unlike in
    // namedDocumentRequest, which fills in the name too.
    CDCFAttribute field;
    field.instance.name = documentName.trimmed();
    field.instance.documentTemplate.id = templateIdOrName.trimmed();
    return singleExchange(documentFieldRequest(CFOperation::DocsGetAllByName, field), noChecks,
                          format);
}

CommandResult ipcIOptionsByTemplateNameCF(const QString &templateName, const QString &attrName,
                                          OutFormat format)
{
    return singleExchange(
        singleDocumentRequest(CFOperation::DocsOptionsByTemplateName, templateName, attrName),
        noChecks, format);
}

CommandResult ipcIOptionsByDocumentNameCF(const QString &templateIdOrName,
                                          const QString &documentName, const QString &attrName,
                                          OutFormat format)
{
    // The agent answers both option reads under the template code.
    return singleExchange(namedDocumentRequest(CFOperation::DocsOptionsByTemplateName,
                                               templateIdOrName, documentName, attrName),
                          noChecks, format);
}

// Documentation-field writes.

CommandResult ipcISetByTemplateNameCF(const QString &templateName, const QString &attrName,
                                      const QString &attrValue, OutFormat format)
{
    // The read and write codes must belong together: both address the document through its
    // template alone, matching the request built here.
    return writeDocumentField(
        singleDocumentRequest(CFOperation::DocsGetByTemplateNameInternal, templateName, attrName),
        CFOperation::DocsSetByTemplateName, setTo(attrValue), format);
}

CommandResult ipcISetByDocumentNameCF(const QString &templateIdOrName, const QString &documentName,
                                      const QString &attrName, const QString &attrValue,
                                      OutFormat format)
{
    // The ByName pair of codes goes with namedDocumentRequest, which fills in the document's name
    // as well as the template.
    return writeDocumentField(namedDocumentRequest(CFOperation::DocsGetByNameInternal,
                                                   templateIdOrName, documentName, attrName),
                              CFOperation::DocsSetByName, setTo(attrValue), format);
}

CommandResult ipcIClearByTemplateNameCF(const QString &templateName, const QString &attrName,
                                        OutFormat format)
{
    // Same internal read as ipcISetByTemplateNameCF; only the write code and the change are
    // different.
    return writeDocumentField(
        singleDocumentRequest(CFOperation::DocsGetByTemplateNameInternal, templateName, attrName),
        CFOperation::DocsClearByTemplateName, clearing, format);
}

CommandResult ipcIClearByDocumentNameCF(const QString &templateIdOrName,
                                        const QString &documentName, const QString &attrName,
                                        OutFormat format)
{
    return writeDocumentField(namedDocumentRequest(CFOperation::DocsGetByNameInternal,
                                                   templateIdOrName, documentName, attrName),
                              CFOperation::DocsClearByName, clearing, format);
}

// Tags.

CommandResult ipcTagGet(OutFormat format)
{
    // Tag lists get resultCheck alone. The test for an empty list is made only in keepNamedTag,
    // that is, when a tag is to be written.
    return singleExchange(newRequest(CFOperation::TagGetListAssigned), resultCheck, format);
}

CommandResult ipcTagGetAll(OutFormat format)
{
    return singleExchange(newRequest(CFOperation::TagGetListAvailable), resultCheck, format);
}

CommandResult ipcTagSet(const QString &tagName, OutFormat format)
{
    // The name is looked for among the available tags, so a tag need not be assigned yet to be
    // set.
    return writeTag(newRequest(CFOperation::TagGetListAvailableInternal), CFOperation::TagSet,
                    tagName, format);
}

CommandResult ipcTagClear(const QString &tagName, OutFormat format)
{
    // Looks only through the assigned tags: a name that exists but is not assigned ends in "No tag
    // with this name found", or in "Undefined field" when no tag is assigned at all.
    return writeTag(newRequest(CFOperation::TagGetListAssignedInternal), CFOperation::TagClear,
                    tagName, format);
}

} // namespace CFAdaptor
