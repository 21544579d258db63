#pragma once
// Harness for tests that talk to the scripted test agent (cf-test-agent).
// Tests that use it run in their own /tmp (PRIVATE_TMP) and need a
// QCoreApplication-free main such as QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN;
// every wait here is a bounded blocking one.

#include <QJsonArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace TestSupport {

// CF_PRIVATE_TMP=1: the test runs in its own /tmp; agent tests QSKIP otherwise.
bool inPrivateTmp();
// Absolute path of the built cf-test-agent.
QString testAgentPath();
// Absolute path of the built korvexal-cli (may not exist yet).
QString toolPath();
// Copies the program to `copy`, readable and runnable by every user: another
// user may be unable to reach the build tree.
bool copyRunnableByAll(const QString &program, const QString &copy);
// CI=true: tests must run there, so a missing condition is a failure.
bool underCI();

// The second real user the agent is run as to be a peer the tool distrusts.
QString otherUser();
// Why this process cannot start a program as otherUser(), found by trying it
// once (setpriv, as TestAgent::start does); empty when it can. Not being
// root is one reason; a user namespace that maps no other user is another.
QString otherUserRefusal();

// Skips the calling test when the agent cannot run as another user, saying
// why; under CI it fails instead.
#define CF_REQUIRE_OTHER_USER()                                                                    \
    do {                                                                                           \
        const QString refusal_ = TestSupport::otherUserRefusal();                                  \
        if (!refusal_.isEmpty() && TestSupport::underCI())                                         \
            QFAIL(qPrintable(refusal_));                                                           \
        if (!refusal_.isEmpty())                                                                   \
            QSKIP(qPrintable(refusal_));                                                           \
    } while (false)

class TestAgent {
public:
    explicit TestAgent(const QJsonArray &steps, const QStringList &sockets = {"/tmp/cfipc0"});
    ~TestAgent();
    TestAgent(const TestAgent &) = delete;
    TestAgent &operator=(const TestAgent &) = delete;

    // Runs the agent as another user through setpriv (see otherUserRefusal).
    void setRunAsUser(const QString &user);
    void setLoop(bool loop);
    // Starts the agent and waits (bounded) until every socket listens.
    bool start();
    // Terminates and reaps the agent.
    void stop();
    // Exact bytes of every request received so far, in order.
    QList<QByteArray> requests() const;
    // Connection number (1-based) of each request.
    QList<int> requestConnections() const;
    // How many connections the agent has accepted, found by making one more
    // with a request of its own and seeing which number it gets (the agent
    // accepts in order); -1 when that fails. The request takes a step.
    int acceptedConnections() const;

private:
    QJsonArray readLog() const;
    bool prepareFiles();

    QJsonArray steps_;
    QStringList sockets_;
    QString user_;
    bool loop_ = false;
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
};

} // namespace TestSupport
