// The procedures every command shares: its exchanges, the checks, the field change and the output.
#pragma once

#include "customfieldsadaptor.h"

#include <functional>
#include <optional>

namespace CFAdaptor {

class AgentChannel;

// The list of field records a command reads, writes or blanks.
enum class FieldList { Fields, CdFields };

// The agent's result: its error text when the reply's res is not 0.
std::optional<CommandResult> resultCheck(const CFOperation &reply);

// What the read checks answer when the field is missing or write-only; a
// field read and the compute-field lookup word these differently.
struct ReadRefusals {
    const char *undefinedField;
    const char *writeOnly;
};
// "Undefined field", "Unable to read write-only attribute".
extern const ReadRefusals fieldReadRefusals;

// Read checks of a field read: the agent's result, then that the field
// exists and is not write-only; empty when the reply passes.
std::optional<CommandResult> readChecks(const CFOperation &reply, FieldList list,
                                        const ReadRefusals &refusals = fieldReadRefusals);

// Whether a write refuses a field without the device definition scope.
enum class DeviceScope { NotNeeded, Needed };
// Write checks on the reply of an internal read: the agent's result, then
// that the field exists, is not read-only and, where needed, has the device
// definition scope; empty when the reply passes.
std::optional<CommandResult> writeChecks(const CFOperation &reply, FieldList list,
                                         DeviceScope scope);

// What a field write does to the value: set a text, or clear it.
struct FieldChange {
    bool clear = false;
    QString value;
};
// Replaces the list by a copy of its first element with the change applied;
// a value that setValue refuses ends the write with its message.
std::optional<CommandResult> keepFirstChanged(CFOperation &command, FieldList list,
                                              const FieldChange &change);

// When the values of a reply are set to null before it is rendered.
enum class Blanking { None, BeforeText, BeforeEither };

struct ReplyOutput {
    QString filter;
    Blanking blanking = Blanking::None;
    FieldList list = FieldList::Fields;
};
// Renders the final reply as text or as JSON without its token; the code is
// 1 whenever the reply's res is not 0.
CommandResult replyOutput(CFOperation &reply, OutFormat format, const ReplyOutput &output = {});

// A check a command makes on its one reply before the output; a failure ends
// the command with it.
using ReplyCheck = std::optional<CommandResult> (*)(const CFOperation &reply);
std::optional<CommandResult> noChecks(const CFOperation &reply);

// A command of one exchange on a connection of its own: the request, the
// check of the reply, then the reply output with the filter.
CommandResult singleExchange(const CFOperation &request, ReplyCheck check, OutFormat format,
                             const QString &filter = {});

// Checks the internal reply held in the command record and leaves in it the
// one element the write sends; a failure ends the write. The channel carries
// any exchange of its own that the preparation makes.
using WritePreparation =
    std::function<std::optional<CommandResult>(AgentChannel &channel, CFOperation &command)>;

// On a connection of its own: the internal read, which is the request, the
// preparation, then the write made of the internal reply itself with its
// code changed, and the output of the write's reply.
CommandResult twoStepWrite(CFOperation request, CFOperation::OperationType writeCode,
                           const WritePreparation &prepare, OutFormat format,
                           const ReplyOutput &output);

} // namespace CFAdaptor
