// The local-socket channel to the agent and the exchange of one request.
#include "channel.h"

#include <QLocalSocket>
#include <QTextStream>

namespace CFAdaptor {

void createIPCChannel(QLocalSocket &socket)
{
    socket.connectToServer(QStringLiteral("/tmp/cfipc0"), QIODevice::ReadWrite);
    socket.waitForConnected(100);
    if (!socket.isOpen()) {
        socket.connectToServer(QStringLiteral("/tmp/cfipc_nonroot0"), QIODevice::ReadWrite);
        socket.waitForConnected(100);
    }
}

QJsonObject readFullSocketResponseSync(QLocalSocket &, QTextStream &)
{
    return {};
}

QString ipcServerName()
{
    return QStringLiteral("/tmp/cfipc0");
}

} // namespace CFAdaptor
