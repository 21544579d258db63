// Arbitrary bytes as an agent reply: parsed, turned into a record, rendered
// with every filter and written back.

#include "customfieldsadaptor.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using CFAdaptor::CFOperation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const CFOperation reply = CFOperation::fromJson(object);
    for (const char *filter : {"", "keys", "values", "other"})
        reply.toString(QString::fromLatin1(filter));
    const QJsonObject written = reply.toJson();
    CFAdaptor::compactJson(written);

    // What the tool writes it must read back to the same record: a write
    // request is built from a reply read this way.
    const QJsonObject again = CFOperation::fromJson(written).toJson();
    if (again != written) {
        std::fprintf(stderr, "record changed on a second read:\n%s\n%s\n",
                     qUtf8Printable(CFAdaptor::compactJson(written)),
                     qUtf8Printable(CFAdaptor::compactJson(again)));
        std::abort();
    }
    return 0;
}
