// The process entry: the version flags, the run of one command line and the
// printing of its result.
#include "customfieldsadaptor.h"
#include "versions.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// A text stream on a standard stream. The direct-out flag only matters to
// consoles that need their own write calls; here text goes through the base
// stream with the locale's codec either way.
class ConsoleTextStream : public QTextStream {
public:
    ConsoleTextStream(FILE *handle, bool directOut);
    ~ConsoleTextStream() override;

private:
    FILE *handle_;
    bool directOut_;
};

ConsoleTextStream::ConsoleTextStream(FILE *handle, bool directOut)
    : QTextStream(handle, QIODevice::WriteOnly), handle_(handle), directOut_(directOut)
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

int printResult(const CFAdaptor::CommandResult &result, bool directOut)
{
    if (result.code == 0) {
        ConsoleTextStream(stdout, directOut) << result.text << '\n';
        return 0;
    }
    ConsoleTextStream err(stderr, directOut);
    if (result.code == 1)
        err << result.text << '\n';
    else if (result.code == -1)
        err << "Undefined command. Call 'korvexal-cli help' to get help" << '\n';
    else
        err << "Undefined error" << '\n';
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
    QString value;
    if (argc > 1 && versionFlagValue(QString::fromUtf8(argv[1]), value)) {
        QTextStream(stdout) << value << Qt::endl;
        return 0;
    }
    return runCommandLine(argc, argv);
}

int main(int argc, char *argv[])
{
    return utf8main(argc, argv);
}
