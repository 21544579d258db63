#pragma once
// Runs the built korvexal-cli as a process and compares the requests that
// reached the test agent with what a test expects of them.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace CliTest {

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A null input leaves the tool's standard input open for the whole run, so a
// run that reads it never ends (and is killed after the time-out); any other
// input, the empty one included, is written and then closed.
ToolRun runTool(const QStringList &arguments, const QByteArray &input = QByteArray(),
                int timeoutMs = 20000);

// Empty when every request parses as a JSON object holding the members of its
// expected object (arrays element by element, of the same length); otherwise
// what differs first.
QString requestsMismatch(const QList<QByteArray> &requests, const QJsonArray &expected);

} // namespace CliTest
