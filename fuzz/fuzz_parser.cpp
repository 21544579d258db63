// The command parser's argument splitting and modifier mapping, with the
// command functions replaced by recording stand-ins (commandstubs.cpp), so no
// input ever reaches a socket.
//
// Input: the arguments after the program path, separated by NUL bytes, as
// UTF-8; what follows the first 0x01 byte, if any, is standard input, which
// "--stdin" reads.

#include "commandstubs.h"
#include "customfieldsadaptor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what, const QStringList &args)
{
    std::fprintf(stderr, "%s: [%s]\n", what, qUtf8Printable(args.join(QStringLiteral("|"))));
    std::abort();
}

// Standard input holding the given bytes for as long as it lives; the bytes
// fit in a pipe's buffer, as inputs are far shorter.
class StandardInput {
public:
    explicit StandardInput(const QByteArray &bytes) : saved_(::dup(STDIN_FILENO))
    {
        int fds[2];
        if (saved_ < 0 || ::pipe(fds) != 0)
            std::abort();
        if (::write(fds[1], bytes.constData(), size_t(bytes.size())) != bytes.size() ||
            ::close(fds[1]) != 0 || ::dup2(fds[0], STDIN_FILENO) != STDIN_FILENO ||
            ::close(fds[0]) != 0)
            std::abort();
    }
    ~StandardInput()
    {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;

private:
    int saved_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const int inputStart = bytes.indexOf('\x01');
    const StandardInput input(inputStart < 0 ? QByteArray() : bytes.mid(inputStart + 1));
    if (inputStart >= 0)
        bytes.truncate(inputStart);
    QStringList args{QStringLiteral("korvexal-cli")};
    if (!bytes.isEmpty())
        for (const QByteArray &arg : bytes.split('\0'))
            args << QString::fromUtf8(arg);

    FuzzStubs::calls().clear();
    const CFAdaptor::CommandResult result = CFAdaptor::parseCLIArgumentsAndSTDIN(args);
    const QList<FuzzStubs::Call> &calls = FuzzStubs::calls();

    if (result.code != -1 && result.code != 0 && result.code != 1)
        fail("result code outside -1, 0, 1", args);
    if (calls.size() > 1)
        fail("more than one command function called", args);
    if (calls.isEmpty()) {
        if (result.code == 0 && !result.text.isEmpty())
            fail("success text without a command function", args);
        return 0;
    }
    const FuzzStubs::Call &call = calls.first();
    if (result.code != 0 || result.text != FuzzStubs::resultText(call.function))
        fail("the command function's result was not passed on unchanged", args);
    if (call.hasFirst && call.first != call.first.toLower())
        fail("the first argument reached the command function not lower-cased", args);
    return 0;
}
