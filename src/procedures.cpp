// The procedures every command shares: its exchanges, the checks, the field change and the output.
#include "procedures.h"

#include "channel.h"

namespace CFAdaptor {

namespace {

// This overload and the next give both element types one way to their attribute, so the templates
// below can work on either list. They return references: a change made through them lands in the
// element itself.
CFAttribute &attributeOf(CFAttribute &field)
{
    return field;
}
CFAttribute &attributeOf(CDCFAttribute &field)
{
    return field.attribute;
}

// Null stands for an empty list. Otherwise the pointer leads into the reply, so it must not be
// used once that list is changed or the reply is gone.
const CFAttribute *firstAttribute(const CFOperation &reply, FieldList list)
{
    if (list == FieldList::Fields)
        return reply.fields.isEmpty() ? nullptr : &reply.fields.first();
    return reply.cdFields.isEmpty() ? nullptr : &reply.cdFields.first().attribute;
}

// The tests every read and write makes first: the agent's result, then that
// the field exists; on success `first` is the field the command works on.
std::optional<CommandResult> replyAndFieldChecks(const CFOperation &reply, FieldList list,
                                                 const char *undefinedField,
                                                 const CFAttribute *&first)
{
    // The agent's result goes first, so a failed reply that also lacks fields is reported with the
    // agent's own text and not as an undefined field.
    if (auto failure = resultCheck(reply))
        return failure;
    first = firstAttribute(reply, list);
    if (!first)
        return CommandResult{1, QString::fromLatin1(undefinedField)};
    return {};
}

// A clear ignores the change's value. A set trims it first, so " 42 " is handed to setValue as
// "42".
std::optional<CommandResult> applyChange(CFAttribute &attribute, const FieldChange &change)
{
    if (change.clear) {
        attribute.clearValue();
        return {};
    }
    QString errorText;
    if (attribute.setValue(change.value.trimmed(), errorText))
        return {};
    // Both at once, so that a "%1" in the field's name stays literal.
    return CommandResult{1, QStringLiteral("Wrong value format for field '%1': %2")
                                .arg(attribute.attributeName, errorText)};
}

// Needs a list that is not empty, because first() has no element to give otherwise; writeChecks
// refuses such a reply. The copy must be taken before the clear. When the value is refused the
// list stays empty, so the command must not be sent after a failure.
template <typename Element>
std::optional<CommandResult> keepFirstChangedIn(QList<Element> &list, const FieldChange &change)
{
    Element copy = list.first();
    list.clear();
    if (auto failure = applyChange(attributeOf(copy), change))
        return failure;
    list.append(copy);
    return {};
}

// Order and number of the elements stay the same; only their values go.
template <typename Element> void blankValuesIn(QList<Element> &list)
{
    const QList<Element> copies = list;
    list.clear();
    for (Element copy : copies) {
        attributeOf(copy).clearValue();
        list.append(copy);
    }
}

void blankValues(CFOperation &reply, FieldList list)
{
    if (list == FieldList::Fields)
        blankValuesIn(reply.fields);
    else
        blankValuesIn(reply.cdFields);
}

// The token is taken out of the JSON object only; the reply keeps it.
QString jsonWithoutToken(const CFOperation &reply)
{
    QJsonObject object = reply.toJson();
    object.remove(QStringLiteral("secureChainToken"));
    return compactJson(object);
}

} // namespace

std::optional<CommandResult> resultCheck(const CFOperation &reply)
{
    if (reply.res != 0)
        return CommandResult{1, reply.errorText};
    return {};
}

const ReadRefusals fieldReadRefusals{"Undefined field", "Unable to read write-only attribute"};

// Only the first field's permission is examined, whatever else the list holds.
std::optional<CommandResult> readChecks(const CFOperation &reply, FieldList list,
                                        const ReadRefusals &refusals)
{
    const CFAttribute *first = nullptr;
    if (auto failure = replyAndFieldChecks(reply, list, refusals.undefinedField, first))
        return failure;
    if (first->scriptPermission == QLatin1String("WRITE_ONLY"))
        return CommandResult{1, QString::fromLatin1(refusals.writeOnly)};
    return {};
}

// Permission is tested before scope, so a read-only field without device scope is reported as
// read-only.
std::optional<CommandResult> writeChecks(const CFOperation &reply, FieldList list,
                                         DeviceScope scope)
{
    const CFAttribute *first = nullptr;
    if (auto failure = replyAndFieldChecks(reply, list, fieldReadRefusals.undefinedField, first))
        return failure;
    if (first->scriptPermission == QLatin1String("READ_ONLY"))
        return CommandResult{1, QStringLiteral("Unable to update read-only attribute")};
    if (scope == DeviceScope::Needed && !first->hasNodeDefinitionScope()) {
        return CommandResult{
            1, QStringLiteral("Unable to update attribute without 'Device' definition scope")};
    }
    return {};
}

std::optional<CommandResult> keepFirstChanged(CFOperation &command, FieldList list,
                                              const FieldChange &change)
{
    if (list == FieldList::Fields)
        return keepFirstChangedIn(command.fields, change);
    return keepFirstChangedIn(command.cdFields, change);
}

// With Blanking::BeforeText the values are blanked for text but kept in JSON; BeforeEither blanks
// both. The reply itself is altered.
CommandResult replyOutput(CFOperation &reply, OutFormat format, const ReplyOutput &output)
{
    const bool json = format == OutFormat::Json;
    if (output.blanking == Blanking::BeforeEither ||
        (output.blanking == Blanking::BeforeText && !json)) {
        blankValues(reply, output.list);
    }
    const QString text = json ? jsonWithoutToken(reply) : reply.toString(output.filter);
    // Any nonzero result becomes 1: the process entry reads -1 as an undefined command and has no
    // message of its own for other codes.
    return {reply.res != 0 ? 1 : 0, text};
}

// For exchanges whose failed reply should still be printed by replyOutput, with code 1.
std::optional<CommandResult> noChecks(const CFOperation &)
{
    return {};
}

CommandResult singleExchange(const CFOperation &request, ReplyCheck check, OutFormat format,
                             const QString &filter)
{
    AgentChannel channel;
    if (!channel.isOpen())
        return channel.openFailure();
    CFOperation reply = channel.exchange(request);
    if (auto failure = check(reply))
        return *failure;
    return replyOutput(reply, format, {filter});
}

// The first reply replaces the request, so what the agent sent back, as changed by prepare, is
// what gets written. Both exchanges use one channel, which prepare may use as well.
CommandResult twoStepWrite(CFOperation request, CFOperation::OperationType writeCode,
                           const WritePreparation &prepare, OutFormat format,
                           const ReplyOutput &output)
{
    AgentChannel channel;
    if (!channel.isOpen())
        return channel.openFailure();
    request = channel.exchange(request);
    if (auto failure = prepare(channel, request))
        return *failure;
    // Set only now, because the first reply has overwritten the whole request, its command code
    // included.
    request.cmd = writeCode;
    CFOperation reply = channel.exchange(request);
    // No check stands between the write and its output; a refused write shows through the exit
    // code that replyOutput derives.
    return replyOutput(reply, format, output);
}

} // namespace CFAdaptor
