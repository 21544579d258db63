#pragma once
// Catches every Qt message while it lives, so that a test can show a call
// stays silent: the tool must never print one of its own.

#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

class MessageCatcher {
public:
    // Starts with no messages, whatever an earlier catcher caught.
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    // The messages caught so far, in order.
    QStringList messages() const;

private:
    QtMessageHandler previous_;
};

} // namespace TestSupport
