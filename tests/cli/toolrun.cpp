/*
 * Runs the tool once as a child process with a fixed locale and token, feeds it input and collects
 * its output and exit code. Separately, it compares the requests an agent received with the
 * expected JSON, by position and then member by member. The comparison helpers return an empty
 * string for a match and otherwise a path with what differs there, such as "request 0/cmd is
 * missing".
 */
#include "toolrun.h"

#include "testagent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace CliTest {

namespace {

// A known locale and token, whatever the caller's environment holds.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables outrank LANG, so they have to go for the inserted LANG to decide the
    // encoding.
    environment.remove("LC_ALL");
    environment.remove("LC_CTYPE");
    environment.insert("LANG", "C.UTF-8");
    environment.insert("KORVEX_SECURE_CHAIN_TOKEN", "cli-test-token");
    return environment;
}

QString describe(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A JSON document holds an object or an array at its top, so a scalar is wrapped in an array
    // and the two brackets are cut off again: ["x"] becomes "x" with its quotes.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

QString mismatch(const QJsonValue &actual, const QJsonValue &expected, const QString &path)
{
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject want = expected.toObject();
        const QJsonObject have = actual.toObject();
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (!have.contains(it.key()))
                return path + "/" + it.key() + " is missing";
            const QString inner = mismatch(have.value(it.key()), it.value(), path + "/" + it.key());
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    if (expected.isArray() && actual.isArray()) {
        const QJsonArray want = expected.toArray();
        const QJsonArray have = actual.toArray();
        // Arrays must match in length, unlike objects, where additional members are accepted.
        if (want.size() != have.size())
            return QString("%1 has %2 elements, expected %3: %4")
                .arg(path)
                .arg(have.size())
                .arg(want.size())
                .arg(describe(have));
        for (int i = 0; i < want.size(); ++i) {
            const QString inner = mismatch(have.at(i), want.at(i), path + "/" + QString::number(i));
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    if (actual != expected)
        return QString("%1 is %2, expected %3").arg(path, describe(actual), describe(expected));
    return {};
}

} // namespace

ToolRun runTool(const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(TestSupport::toolPath(), arguments);
    ToolRun run;
    // A tool that could not be started yields the defaults: finished is false and exitCode is -1.
    if (!process.waitForStarted(timeoutMs))
        return run;
    if (!input.isNull()) {
        process.write(input);
        // The tool sees the end of its input only once this channel is closed. The data already
        // written is still delivered first.
        process.closeWriteChannel();
    }
    run.finished = process.waitForFinished(timeoutMs);
    // The second wait lets the killed process end, so that its exit status and remaining output
    // can be read below. Each wait has the full time-out to itself.
    if (!run.finished) {
        process.kill();
        process.waitForFinished(timeoutMs);
    }
    // An exit code means nothing after a crash or a kill, so both are reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString requestsMismatch(const QList<QByteArray> &requests, const QJsonArray &expected)
{
    if (requests.size() != expected.size()) {
        QStringList texts;
        for (const QByteArray &request : requests)
            texts << QString::fromUtf8(request);
        // The request texts are filled in last, so a "%1" inside a request is not taken for a
        // placeholder.
        return QString("%1 requests, expected %2: %3")
            .arg(requests.size())
            .arg(expected.size())
            .arg(texts.join(" | "));
    }
    for (int i = 0; i < requests.size(); ++i) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(requests.at(i), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return QString("request %1 is no JSON object: %2")
                .arg(i)
                .arg(QString::fromUtf8(requests.at(i)));
        const QString difference =
            mismatch(document.object(), expected.at(i), "request " + QString::number(i));
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

} // namespace CliTest
