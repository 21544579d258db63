#pragma once
// Runs the built korvexal-cli as a process, through cf-launch, which sets up
// standard streams that a shell cannot set up reliably and reports how the
// tool ended and its peak memory.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestSupport {

// How the launcher sets up the tool's standard streams (its modes are listed
// in launch.cpp), and the user it runs the tool as.
struct Streams {
    // "", "closed", "full", "broken-pipe", "packets" or "stalling".
    QString stdoutMode;
    // "", "endless", "closed", "directory", "write-only", "relay" or "nonblocking".
    QString stdinMode;
    // For "relay" and "nonblocking": the input pauses once after pauseAt
    // bytes (0: before the first) for pauseMs; -1 for no pause.
    int pauseAt = -1;
    int pauseMs = 0;
    QString user; // empty: the caller's own
};

struct ToolRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1; // -1 when it did not finish or ended by a signal
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
    qint64 peakMemoryBytes = 0;
    int writes = -1; // the tool's writes to standard output, counted for "packets"
};

// A null input leaves the tool's standard input open for the whole run, so a
// run that reads it never ends; any other input, the empty one included, is
// written and then closed. A run still going after boundMs is killed.
ToolRun runTool(const QStringList &arguments, const QByteArray &input, int boundMs,
                const QProcessEnvironment &environment, const Streams &streams = {});

} // namespace TestSupport
