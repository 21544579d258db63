/*
 * Runs the tool under the launcher and gathers output, timing and the launcher's report into one
 * ToolRun. The launcher gets its own options, then "--", the tool's path and the caller's
 * arguments. The report lives in a temporary directory that goes when runTool() returns, so it is
 * read before that, and only for a run that ended in time.
 */
#include "toolrun.h"

#include "testagent.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

namespace {

// Starting the launcher and reaping it once killed take far less.
constexpr int processWaitMs = 5000;

QStringList launcherArguments(const QString &report, const Streams &streams)
{
    QStringList arguments{"--report", report};
    if (!streams.stdoutMode.isEmpty())
        arguments << "--stdout" << streams.stdoutMode;
    if (streams.endlessStdin)
        arguments << "--stdin"
                  << "endless";
    return arguments << "--" << toolPath();
}

// Reads how the tool ended, as the launcher saw it from wait4.
bool readReport(const QString &path, ToolRun &run)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    // A missing signal reads as 0, so not crashed; a missing exit code reads as -1.
    run.crashed = report.value("signal").toInt() != 0;
    run.exitCode = report.value("exitCode").toInt(-1);
    // Kilobytes to bytes, so 2048 becomes 2097152; going through double allows values beyond int.
    run.peakMemoryBytes = qint64(report.value("maxRssKb").toDouble()) * 1024;
    // Text that does not parse gives an empty object, which counts as no report.
    return !report.isEmpty();
}

} // namespace

ToolRun runTool(const QStringList &arguments, const QByteArray &input, int boundMs,
                const QProcessEnvironment &environment, const Streams &streams)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("report.json");
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(CF_LAUNCH_PATH), launcherArguments(report, streams) + arguments);
    ToolRun run;
    // The defaults stand for a failed start: not finished, exit code -1.
    if (!process.waitForStarted(processWaitMs))
        return run;
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    run.finished = process.waitForFinished(boundMs);
    // Taken before the kill, so clean-up time is not counted.
    run.elapsedMs = timer.elapsed();
    if (!run.finished) {
        process.kill();
        process.waitForFinished(processWaitMs);
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (run.finished && !readReport(report, run))
        run.err += "(no report from cf-launch)";
    return run;
}

} // namespace TestSupport
