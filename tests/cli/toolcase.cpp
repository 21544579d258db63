/*
 * Prepares the environment for a run of the tool and checks recorded requests against expected
 * JSON. requestsMismatch pairs both lists by position, parses each request and hands it to
 * mismatch, which walks the two trees together. An empty string means a match at every level, so a
 * non-empty result is passed straight up as the message of the first difference.
 */
#include "toolcase.h"

#include "replies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace CliTest {

namespace {

// A value as it reads in a message: compact JSON, a string with its quotes.
QString describe(const QJsonValue &value)
{
    return QString::fromUtf8(TestSupport::compact(QJsonArray{value}).mid(1).chopped(1));
}

QString mismatch(const QJsonValue &actual, const QJsonValue &expected, const QString &path)
{
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject want = expected.toObject();
        const QJsonObject have = actual.toObject();
        // Only the expected members are visited, so extra members in the actual object pass. The
        // contains test keeps a missing member apart from one that is present with the value null.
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
    // Reached by scalars and by values of different kinds, such as an object where an array is
    // expected.
    if (actual != expected)
        return QString("%1 is %2, expected %3").arg(path, describe(actual), describe(expected));
    return {};
}

} // namespace

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_CTYPE take precedence over LANG, so a caller's LC_ALL=C would defeat the UTF-8
    // setting below if it stayed.
    environment.remove("LC_ALL");
    environment.remove("LC_CTYPE");
    environment.insert("LANG", "C.UTF-8");
    environment.insert("KORVEX_SECURE_CHAIN_TOKEN", "cli-test-token");
    return environment;
}

QString requestsMismatch(const QList<QByteArray> &requests, const QJsonArray &expected)
{
    // Checked first because the loop below indexes both lists with the same i.
    if (requests.size() != expected.size()) {
        QStringList texts;
        for (const QByteArray &request : requests)
            texts << QString::fromUtf8(request);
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
