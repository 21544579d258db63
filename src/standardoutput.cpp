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

// One converter state runs through the whole text and its line end, so that
// a character cut by a slice, or a surrogate left alone at the end, is encoded
// as one stream would encode it. The line end goes out with the last slice: a
// short result is then one write, which a pipe keeps whole among other
// writers' lines.
bool writeEncoded(const QString &text, bool withLineEnd, QString &errorText)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QChar lineEnd(QLatin1Char('\n'));
    int start = 0;
    do {
        const int length = qMin(sliceLength, text.size() - start);
        QByteArray bytes = codec->fromUnicode(text.constData() + start, length, &state);
        start += length;
        if (withLineEnd && start == text.size())
            bytes += codec->fromUnicode(&lineEnd, 1, &state);
        if (!writeBytes(bytes, errorText))
            return false;
    } while (start < text.size());
    return true;
}

} // namespace

bool writeStandardOutput(const QString &text, QString &errorText)
{
    return writeEncoded(text, false, errorText);
}

bool writeStandardOutputLine(const QString &text, QString &errorText)
{
    return writeEncoded(text, true, errorText);
}

CommandResult standardOutputFailure(const QString &errorText)
{
    return {1, QStringLiteral("Unable to write to standard output: %1").arg(errorText)};
}

} // namespace CFAdaptor
