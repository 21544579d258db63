/*
 * Defines the CFAdaptor functions that the command parser may call, so that it can run without an
 * agent. The command functions go through one of two record overloads, which append the function's
 * name, and its first argument where that is a name, to the one list behind calls(), then return
 * code 0 with the text of resultText(). The three channel functions abort the process instead. The
 * fuzz target must clear the list before each parse; afterwards it reads the list to check that at
 * most one call was made and that its result came back unchanged.
 */
#include "commandstubs.h"

#include "customfieldsadaptor.h"

#include <cstdio>
#include <cstdlib>

using CFAdaptor::CommandResult;
using CFAdaptor::OutFormat;

namespace FuzzStubs {

QList<Call> &calls()
{
    // Created on the first call and kept for the whole run, so entries pile up until the caller
    // clears the list.
    static QList<Call> list;
    return list;
}

QString resultText(const QString &function)
{
    // Depends on the name alone, so the fuzz target can rebuild the expected text from the
    // recorded call: "ipcInfo" gives "called ipcInfo".
    return QStringLiteral("called ") + function;
}

} // namespace FuzzStubs

namespace {

CommandResult record(const char *function)
{
    // With hasFirst false the fuzz target skips its lower-case check; the empty text is only a
    // filler.
    FuzzStubs::calls().append({QString::fromLatin1(function), QString(), false});
    return {0, FuzzStubs::resultText(QString::fromLatin1(function))};
}

CommandResult record(const char *function, const QString &first)
{
    // hasFirst is true even for an empty name, which tells it apart from a call that takes none.
    FuzzStubs::calls().append({QString::fromLatin1(function), first, true});
    return {0, FuzzStubs::resultText(QString::fromLatin1(function))};
}

[[noreturn]] void neverCalled(const char *function)
{
    // The abort makes the fuzzer keep the input as a crash, and the message says which function
    // was reached.
    std::fprintf(stderr, "the parser reached the channel: %s\n", function);
    std::abort();
}

} // namespace

namespace CFAdaptor {

void createIPCChannel(QLocalSocket &)
{
    neverCalled("createIPCChannel");
}

QJsonObject readFullSocketResponseSync(QLocalSocket &, QTextStream &)
{
    // No return is needed after this call, as neverCalled is declared noreturn.
    neverCalled("readFullSocketResponseSync");
}

QString ipcServerName()
{
    neverCalled("ipcServerName");
}

CommandResult ipcGetCF(const QString &name, OutFormat)
{
    return record("ipcGetCF", name);
}
CommandResult ipcSetCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcSetCF", name);
}
CommandResult ipcClearCF(const QString &name, OutFormat)
{
    return record("ipcClearCF", name);
}
CommandResult ipcOptionsCF(const QString &name, OutFormat)
{
    return record("ipcOptionsCF", name);
}
CommandResult ipcGetAll(OutFormat, QString)
{
    // The filter is not recorded, so its letter case is not checked.
    return record("ipcGetAll");
}
CommandResult ipcInfo(const QString &name, OutFormat)
{
    return record("ipcInfo", name);
}
CommandResult ipcTemplatesCF(OutFormat, QString)
{
    return record("ipcTemplatesCF");
}
CommandResult ipcDocumentsCF(const QString &name, OutFormat, QString)
{
    return record("ipcDocumentsCF", name);
}
CommandResult ipcIGetByDocumentNameCF(const QString &name, const QString &, const QString &,
                                      OutFormat)
{
    // Of the three texts only the first is kept; the lower-case check does not cover the others.
    return record("ipcIGetByDocumentNameCF", name);
}
CommandResult ipcIGetByTemplateNameCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcIGetByTemplateNameCF", name);
}
CommandResult ipcIGetByDocumentIdCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcIGetByDocumentIdCF", name);
}
CommandResult ipcIGetAllByIdCF(const QString &name, OutFormat)
{
    return record("ipcIGetAllByIdCF", name);
}
CommandResult ipcIGetAllByNameCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcIGetAllByNameCF", name);
}
CommandResult ipcIOptionsByTemplateNameCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcIOptionsByTemplateNameCF", name);
}
CommandResult ipcIOptionsByDocumentNameCF(const QString &name, const QString &, const QString &,
                                          OutFormat)
{
    return record("ipcIOptionsByDocumentNameCF", name);
}
CommandResult ipcISetByTemplateNameCF(const QString &name, const QString &, const QString &,
                                      OutFormat)
{
    return record("ipcISetByTemplateNameCF", name);
}
CommandResult ipcISetByDocumentNameCF(const QString &name, const QString &, const QString &,
                                      const QString &, OutFormat)
{
    // The new value is dropped like the other later arguments, so no check here sees it.
    return record("ipcISetByDocumentNameCF", name);
}
CommandResult ipcIClearByTemplateNameCF(const QString &name, const QString &, OutFormat)
{
    return record("ipcIClearByTemplateNameCF", name);
}
CommandResult ipcIClearByDocumentNameCF(const QString &name, const QString &, const QString &,
                                        OutFormat)
{
    return record("ipcIClearByDocumentNameCF", name);
}
CommandResult ipcTagGet(OutFormat)
{
    return record("ipcTagGet");
}
CommandResult ipcTagGetAll(OutFormat)
{
    return record("ipcTagGetAll");
}
CommandResult ipcTagSet(const QString &name, OutFormat)
{
    return record("ipcTagSet", name);
}
CommandResult ipcTagClear(const QString &name, OutFormat)
{
    return record("ipcTagClear", name);
}

} // namespace CFAdaptor
