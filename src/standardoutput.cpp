// Standard output: writing on it, where a failed write is a result of its own.
#include "customfieldsadaptor.h"

#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace CFAdaptor {

namespace {

// Text is encoded and written this many characters at a time, so that a long
// result is never copied whole into its encoded form.
const int sliceLength = 64 * 1024;

bool writeBytes(const QByteArray &bytes, QString &errorText)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            errorText = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : EIO));
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

bool writeStandardOutput(const QString &text, QString &errorText)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    // The state carries a surrogate pair cut by a slice over to the next one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int start = 0; start < text.size(); start += sliceLength) {
        const int length = qMin(sliceLength, text.size() - start);
        if (!writeBytes(codec->fromUnicode(text.constData() + start, length, &state), errorText))
            return false;
    }
    return true;
}

CommandResult standardOutputFailure(const QString &errorText)
{
    return {1, QStringLiteral("Unable to write to standard output: %1").arg(errorText)};
}

} // namespace CFAdaptor
