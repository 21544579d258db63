/*
 * Runs the tool once under the launcher and gathers the result from two places: the output from
 * the process's pipes, and the exit status, peak memory and write count from a JSON report in a
 * temporary directory. runTool() builds the command line, feeds the input, waits up to the bound
 * and kills a run that overstays. When the tool cannot be copied for another user or the launcher
 * does not start, the caller gets a default ToolRun, with finished false.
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

QStringList launcherArguments(const QString &report, const Streams &streams, const QString &program)
{
    QStringList arguments{"--report", report};
    if (!streams.stdoutMode.isEmpty())
        arguments << "--stdout" << streams.stdoutMode;
    if (!streams.stdinMode.isEmpty())
        arguments << "--stdin" << streams.stdinMode;
    // A pauseAt of 0 is a real position, so only negative values leave the option out; 0 with a
    // pauseMs of 200 gives --pause 0:200.
    if (streams.pauseAt >= 0)
        arguments << "--pause" << QStringLiteral("%1:%2").arg(streams.pauseAt).arg(streams.pauseMs);
    if (!streams.user.isEmpty())
        arguments << "--user" << streams.user;
    return arguments << "--" << program;
}

// Reads how the tool ended, as the launcher saw it from wait4.
bool readReport(const QString &path, ToolRun &run)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    run.crashed = report.value("signal").toInt() != 0;
    run.exitCode = report.value("exitCode").toInt(-1);
    // Read as a double so that counts beyond the range of int survive; 2048 KB gives 2097152
    // bytes.
    run.peakMemoryBytes = qint64(report.value("maxRssKb").toDouble()) * 1024;
    run.writes = report.value("writes").toInt(-1);
    return !report.isEmpty();
}

// Another user runs a copy of the tool in a directory it can enter; empty
// when that cannot be made.
QString toolFor(const Streams &streams, const QTemporaryDir &dir)
{
    if (streams.user.isEmpty())
        return toolPath();
    const QString copy = dir.filePath("korvexal-cli");
    const bool enterable = QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return enterable && copyRunnableByAll(toolPath(), copy) ? copy : QString();
}

} // namespace

ToolRun runTool(const QStringList &arguments, const QByteArray &input, int boundMs,
                const QProcessEnvironment &environment, const Streams &streams)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("report.json");
    ToolRun run;
    const QString tool = toolFor(streams, dir);
    if (tool.isEmpty())
        return run;
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(CF_LAUNCH_PATH),
                  launcherArguments(report, streams, tool) + arguments);
    if (!process.waitForStarted(processWaitMs))
        return run;
    // Tests for null and not for empty: an empty, non-null input must still close the channel so
    // that the tool sees end of input.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    run.finished = process.waitForFinished(boundMs);
    run.elapsedMs = timer.elapsed();
    if (!run.finished) {
        process.kill();
        process.waitForFinished(processWaitMs);
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // The report is read for a finished run only, so a killed one keeps exitCode -1. A missing
    // report shows up in err, while finished stays true.
    if (run.finished && !readReport(report, run))
        run.err += "(no report from cf-launch)";
    return run;
}

} // namespace TestSupport
