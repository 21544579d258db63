// The command parser: the command line split, standard input read, one command function run.
#include "customfieldsadaptor.h"

#include <QTextCodec>

#include <utility>

namespace CFAdaptor {

namespace {

// The command line, split. Every command function is called with
// OutFormat::Text: only the functions themselves offer JSON.
struct CommandLine {
    QString word;        // the command word, as typed
    QString modifier;    // lower-cased, without "--"; --ids and --names as keys and values
    QString first;       // the first positional argument, lower-cased
    QString piped;       // standard input, read for the stdin modifier
    QStringList further; // the positional arguments after the first, as typed

    bool isPiped() const
    {
        return modifier == QLatin1String("stdin") || modifier == QLatin1String("pipe");
    }
};

QString takeLowered(QStringList &arguments)
{
    return arguments.isEmpty() ? QString() : arguments.takeFirst().toLower();
}

QString mappedModifier(QString modifier)
{
    if (modifier == QLatin1String("--ids"))
        modifier = QStringLiteral("keys");
    else if (modifier == QLatin1String("--names"))
        modifier = QStringLiteral("values");
    return modifier.remove(QStringLiteral("--"));
}

// More than this is refused rather than read: an input without end would
// otherwise take all memory before the command could even start. It also
// keeps the agent's answer to a write, which may carry the value back with
// each character escaped in six bytes, within the bound on a reply.
const int maxStandardInputBytes = 8 * 1024 * 1024;

// Standard input as a text stream on it decodes it: with the locale's codec,
// or the Unicode encoding that a byte-order mark at its start names (the mark
// needs at most its first four bytes), keeping a sequence cut between reads
// whole. Each read is decoded as it comes, so the bytes are never held twice.
class InputDecoder {
public:
    void add(const char *bytes, int size)
    {
        pending_.append(bytes, size);
        if (codec_ || pending_.size() >= 4)
            decodePending();
    }
    // A sequence still cut at the end is dropped, as the stream drops it.
    QString text() &&
    {
        if (!pending_.isEmpty())
            decodePending();
        return std::move(text_);
    }

private:
    void decodePending()
    {
        if (!codec_)
            codec_ = QTextCodec::codecForUtfText(pending_, QTextCodec::codecForLocale());
        text_ += codec_->toUnicode(pending_.constData(), pending_.size(), &state_);
        pending_.clear();
    }

    QTextCodec *codec_ = nullptr;
    QTextCodec::ConverterState state_;
    QByteArray pending_;
    QString text_;
};

// The whole of standard input as text; false, with the message, when it
// holds more than the bound or cannot be read. Only its end ends it: a value
// cut short by a failed read must never be taken for the whole.
bool readStandardInput(QString &text, QString &failure)
{
    InputDecoder decoder;
    qint64 total = 0;
    char chunk[64 * 1024];
    qint64 count;
    while ((count = readStandardInputChunk(chunk, sizeof chunk, failure)) > 0) {
        total += count;
        if (total > maxStandardInputBytes) {
            failure = QStringLiteral("Standard input is too large: more than 8 MiB");
            return false;
        }
        decoder.add(chunk, int(count));
    }
    if (count < 0)
        return false;
    text = std::move(decoder).text();
    return true;
}

CommandLine splitCommandLine(QStringList arguments)
{
    CommandLine line;
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!arguments.isEmpty())
        line.word = arguments.takeFirst();
    line.first = takeLowered(arguments);
    if (line.first.startsWith(QLatin1String("--"))) {
        line.modifier = mappedModifier(line.first);
        line.first = takeLowered(arguments);
    }
    line.further = arguments;
    return line;
}

CommandResult wrongCount(const CommandLine &line)
{
    return {1, QStringLiteral("Wrong params count: %1 / %2")
                   .arg(line.further.size())
                   .arg(line.further.join(QLatin1Char(' ')))};
}

CommandResult runHelp(const CommandLine &)
{
    QString errorText;
    if (!printHelp(errorText))
        return standardOutputFailure(errorText);
    return {0, QString()};
}

using ByTemplate = CommandResult (*)(const QString &, const QString &, OutFormat);
using ByDocument = CommandResult (*)(const QString &, const QString &, const QString &, OutFormat);

// A documentation field named by its template alone (one further argument) or
// by template and document (two).
CommandResult byTemplateOrDocument(const CommandLine &line, ByTemplate byTemplate,
                                   ByDocument byDocument)
{
    switch (line.further.size()) {
    case 1:
        return byTemplate(line.first, line.further.at(0), OutFormat::Text);
    case 2:
        return byDocument(line.first, line.further.at(0), line.further.at(1), OutFormat::Text);
    default:
        return wrongCount(line);
    }
}

CommandResult runGet(const CommandLine &line)
{
    if (line.further.isEmpty())
        return ipcGetCF(line.first, OutFormat::Text);
    return byTemplateOrDocument(line, ipcIGetByTemplateNameCF, ipcIGetByDocumentNameCF);
}

CommandResult runSet(const CommandLine &line)
{
    const QString value = line.isPiped() ? line.piped : line.further.join(QLatin1Char(' '));
    return ipcSetCF(line.first, value, OutFormat::Text);
}

CommandResult runClear(const CommandLine &line)
{
    return ipcClearCF(line.first, OutFormat::Text);
}

CommandResult runOptions(const CommandLine &line)
{
    return ipcOptionsCF(line.first, OutFormat::Text);
}

// A piped value is left off the command line; with it appended, both forms
// count the same.
CommandResult runOrgSet(const CommandLine &line)
{
    QStringList values = line.further;
    if (line.isPiped())
        values << line.piped;
    switch (values.size()) {
    case 2:
        return ipcISetByTemplateNameCF(line.first, values.at(0), values.at(1), OutFormat::Text);
    case 3:
        return ipcISetByDocumentNameCF(line.first, values.at(0), values.at(1), values.at(2),
                                       OutFormat::Text);
    default:
        return wrongCount(line);
    }
}

CommandResult runOrgClear(const CommandLine &line)
{
    return byTemplateOrDocument(line, ipcIClearByTemplateNameCF, ipcIClearByDocumentNameCF);
}

CommandResult runOrgOptions(const CommandLine &line)
{
    return byTemplateOrDocument(line, ipcIOptionsByTemplateNameCF, ipcIOptionsByDocumentNameCF);
}

CommandResult runTemplates(const CommandLine &line)
{
    return ipcTemplatesCF(OutFormat::Text, line.modifier);
}

CommandResult runDocuments(const CommandLine &line)
{
    return ipcDocumentsCF(line.first, OutFormat::Text, line.modifier);
}

CommandResult runTagGet(const CommandLine &)
{
    return ipcTagGet(OutFormat::Text);
}

CommandResult runTagOptions(const CommandLine &)
{
    return ipcTagGetAll(OutFormat::Text);
}

CommandResult runTagSet(const CommandLine &line)
{
    return ipcTagSet(line.first, OutFormat::Text);
}

CommandResult runTagClear(const CommandLine &line)
{
    return ipcTagClear(line.first, OutFormat::Text);
}

enum class First { Optional, Required };

struct Verb {
    const char *word;
    First first;
    CommandResult (*run)(const CommandLine &);
};

// Searched in this order; a command that needs a first argument and has none
// is undefined.
const Verb verbs[] = {
    {"help", First::Optional, runHelp},
    {"get", First::Required, runGet},
    {"set", First::Required, runSet},
    {"clear", First::Required, runClear},
    {"options", First::Optional, runOptions},
    {"org-set", First::Required, runOrgSet},
    {"org-clear", First::Required, runOrgClear},
    {"org-options", First::Optional, runOrgOptions},
    {"templates", First::Optional, runTemplates},
    {"documents", First::Optional, runDocuments},
    {"tag-get", First::Optional, runTagGet},
    {"tag-options", First::Optional, runTagOptions},
    {"tag-set", First::Optional, runTagSet},
    {"tag-clear", First::Optional, runTagClear},
};

} // namespace

CommandResult parseCLIArgumentsAndSTDIN(QStringList args)
{
    CommandLine line = splitCommandLine(args);
    QString failure;
    if (line.isPiped() && !readStandardInput(line.piped, failure))
        return {1, failure};
    for (const Verb &verb : verbs) {
        if (line.word != QLatin1String(verb.word))
            continue;
        if (verb.first == First::Required && line.first.isEmpty())
            break;
        return verb.run(line);
    }
    return {-1, QString()};
}

} // namespace CFAdaptor
