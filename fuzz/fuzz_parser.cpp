// The command parser's argument splitting and modifier mapping, with the
// command functions replaced by recording stand-ins (commandstubs.cpp), so no
// input ever reaches a socket.
//
// Input: the arguments after the program path, separated by NUL bytes, as
// UTF-8. Run with standard input at its end (</dev/null): "--stdin" reads it.

#include "commandstubs.h"
#include "customfieldsadaptor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QStringList &args)
{
    std::fprintf(stderr, "%s: [%s]\n", what, qUtf8Printable(args.join(QStringLiteral("|"))));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QStringList args{QStringLiteral("korvexal-cli")};
    if (size > 0)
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
