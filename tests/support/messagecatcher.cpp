#include "messagecatcher.h"

namespace TestSupport {

namespace {

// Qt takes a plain function as the handler, so the messages live here.
QStringList &caught()
{
    static QStringList list;
    return list;
}

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    caught() << text;
}

} // namespace

MessageCatcher::MessageCatcher()
{
    caught().clear();
    previous_ = qInstallMessageHandler(&catchMessage);
}

MessageCatcher::~MessageCatcher()
{
    qInstallMessageHandler(previous_);
}

QStringList MessageCatcher::messages() const
{
    return caught();
}

} // namespace TestSupport
