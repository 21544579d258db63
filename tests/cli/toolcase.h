#pragma once
// Pieces shared by the tests that run the built korvexal-cli against the test
// agent: the environment it runs in, and the comparison of the requests that
// reached the agent with what a test expects of them.

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace CliTest {

// A known locale and token, whatever the caller's environment holds.
QProcessEnvironment toolEnvironment();

// Far above what any run against the test agent takes.
constexpr int runBoundMs = 20000;

// Empty when every request parses as a JSON object holding the members of its
// expected object (arrays element by element, of the same length); otherwise
// what differs first.
QString requestsMismatch(const QList<QByteArray> &requests, const QJsonArray &expected);

} // namespace CliTest
