// The process entry: the version flags, the run of one command line and its printed result.
#include "customfieldsadaptor.h"
#include "versions.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// A text stream on a standard stream. The direct-out flag only matters to
// consoles that need their own write calls; here text goes through the base
// stream with the locale's codec either way, so neither it nor the handle is
// kept.
class ConsoleTextStream : public QTextStream {
public:
    ConsoleTextStream(FILE *handle, bool directOut);
    ~ConsoleTextStream() override;
};

ConsoleTextStream::ConsoleTextStream(FILE *handle, bool /* directOut */)
    : QTextStream(handle, QIODevice::WriteOnly)
{
}

// The base flushes what is still buffered.
ConsoleTextStream::~ConsoleTextStream() = default;

namespace {

const QString directOutFlag = QStringLiteral("--direct-out");

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The value a version flag answers with; false when the argument is no flag.
bool versionFlagValue(const QString &argument, QString &value)
{
    const struct {
        const char *flag;
        QString value;
    } flags[] = {
        {"-app-version", fromUtf8(Versions::projectVersion).split(QLatin1Char('-')).first()},
        {"-git-version", fromUtf8(Versions::gitVersionDescribe)},
        {"-git-branch", fromUtf8(Versions::gitVersionBranch)},
        {"-git-hash", fromUtf8(Versions::gitVersionHash)},
        {"-app-buildts", fromUtf8(Versions::agentBuildTimestamp)},
        {"-qt-version", QStringLiteral(QT_VERSION_STR)},
        {"-bits", QString::number(sizeof(void *))},
    };
    for (const auto &entry : flags) {
        if (argument == QLatin1String(entry.flag)) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// A standard descriptor that is closed at start gets /dev/null, so that no
// socket of ours can take its number and receive what was meant for it. It
// is opened the wrong way round for the standard input and output, so that
// reading the one or writing the other fails, as it would have.
void openClosedStandardDescriptors()
{
    const int modes[] = {O_WRONLY, O_RDONLY, O_WRONLY};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", modes[fd]);
        if (opened > fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void printError(const QString &text, bool directOut)
{
    ConsoleTextStream(stderr, directOut) << text << '\n';
}

// The text and a newline on standard output; 1 with a message on standard
// error when they cannot be written.
int printOutput(const QString &text, bool directOut)
{
    QString errorText;
    if (CFAdaptor::writeStandardOutputLine(text, errorText))
        return 0;
    printError(CFAdaptor::standardOutputFailure(errorText).text, directOut);
    return 1;
}

int printResult(const CFAdaptor::CommandResult &result, bool directOut)
{
    switch (result.code) {
    case 0:
        return printOutput(result.text, directOut);
    case 1:
        printError(result.text, directOut);
        break;
    case -1:
        printError(QStringLiteral("Undefined command. Call 'korvexal-cli help' to get help"),
                   directOut);
        break;
    default:
        printError(QStringLiteral("Undefined error"), directOut);
        break;
    }
    return 1;
}

int runCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool directOut = arguments.removeAll(directOutFlag) > 0;
    const CFAdaptor::CommandResult result = CFAdaptor::parseCLIArgumentsAndSTDIN(arguments);
    return printResult(result, directOut);
}

} // namespace

int utf8main(int argc, char *argv[])
{
    openClosedStandardDescriptors();
    // A reader of our output that has gone is a failed write, not our end.
    std::signal(SIGPIPE, SIG_IGN);
    QString value;
    if (argc > 1 && versionFlagValue(QString::fromUtf8(argv[1]), value))
        return printOutput(value, false);
    return runCommandLine(argc, argv);
}

int main(int argc, char *argv[])
{
    return utf8main(argc, argv);
}
