#pragma once
// Stand-ins for the command functions in the parser fuzzer: each call is
// recorded instead of talking to an agent.

#include <QString>
#include <QStringList>

namespace FuzzStubs {

struct Call {
    QString function;
    // The parser's lower-cased first argument, when the function takes one.
    QString first;
    bool hasFirst = false;
};

QList<Call> &calls();
// The text every stand-in returns, so the parser can be seen to pass it on.
QString resultText(const QString &function);

} // namespace FuzzStubs
