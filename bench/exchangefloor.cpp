// The floor for a whole command: on the same Qt libraries, what `get` does
// and no more. Sends each request file in turn on one connection to
// /tmp/cfipc0, reads each reply until it parses, and prints the last reply's
// fields: the value of a lone field, or name=value lines for several.
// Usage: bench-exchange-floor <request-file>...
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstdio>

namespace {

// Like the tool, parse only a buffer that ends as a JSON document can, so
// that a large reply read in many pieces costs linear time.
bool mayBeComplete(const QByteArray &buffer)
{
    for (int i = buffer.size() - 1; i >= 0; --i) {
        const char c = buffer.at(i);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '}' || c == ']';
    }
    return false;
}

bool exchange(QLocalSocket &socket, const QByteArray &request, QJsonObject &reply)
{
    socket.write(request);
    socket.flush();
    QByteArray buffer;
    while (socket.waitForReadyRead(25000)) {
        buffer += socket.readAll();
        if (!mayBeComplete(buffer))
            continue;
        QJsonParseError status;
        const QJsonDocument document = QJsonDocument::fromJson(buffer, &status);
        if (status.error == QJsonParseError::NoError) {
            reply = document.object();
            return true;
        }
    }
    return false;
}

QByteArray printed(const QJsonArray &fields)
{
    if (fields.size() == 1)
        return fields.at(0).toObject().value(QLatin1String("value")).toString().toUtf8() + '\n';
    QByteArray text;
    for (const QJsonValue &element : fields) {
        const QJsonObject field = element.toObject();
        text += field.value(QLatin1String("attributeName")).toString().toUtf8();
        text += '=';
        text += field.value(QLatin1String("value")).toString().toUtf8();
        text += '\n';
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(QStringLiteral("/tmp/cfipc0"));
    if (!socket.waitForConnected(100))
        return 1;
    QJsonObject reply;
    for (const QString &path : QCoreApplication::arguments().mid(1)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !exchange(socket, file.readAll(), reply))
            return 1;
    }
    const QByteArray text = printed(reply.value(QLatin1String("fields")).toArray());
    fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
