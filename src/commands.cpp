// The command functions: what each one sends, checks and renders.
#include "channel.h"

namespace CFAdaptor {

namespace {
CommandResult notYet()
{
    return {1, QStringLiteral("Not available")};
}
} // namespace

CommandResult ipcGetCF(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcSetCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcClearCF(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcOptionsCF(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcGetAll(OutFormat, QString)
{
    return notYet();
}
CommandResult ipcInfo(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcTemplatesCF(OutFormat, QString)
{
    return notYet();
}
CommandResult ipcDocumentsCF(const QString &, OutFormat, QString)
{
    return notYet();
}
CommandResult ipcIGetByDocumentNameCF(const QString &, const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIGetByTemplateNameCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIGetByDocumentIdCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIGetAllByIdCF(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIGetAllByNameCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIOptionsByTemplateNameCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIOptionsByDocumentNameCF(const QString &, const QString &, const QString &,
                                          OutFormat)
{
    return notYet();
}
CommandResult ipcISetByTemplateNameCF(const QString &, const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcISetByDocumentNameCF(const QString &, const QString &, const QString &,
                                      const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIClearByTemplateNameCF(const QString &, const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcIClearByDocumentNameCF(const QString &, const QString &, const QString &,
                                        OutFormat)
{
    return notYet();
}
CommandResult ipcTagGet(OutFormat)
{
    return notYet();
}
CommandResult ipcTagGetAll(OutFormat)
{
    return notYet();
}
CommandResult ipcTagSet(const QString &, OutFormat)
{
    return notYet();
}
CommandResult ipcTagClear(const QString &, OutFormat)
{
    return notYet();
}

} // namespace CFAdaptor
