// An attribute definition (type, options, advanced settings) from arbitrary
// JSON, and an arbitrary typed text given to setValue; then the display text.
//
// Input: one byte choosing the type, the definition as JSON, a NUL byte, the
// typed text as UTF-8.

#include "customfieldsadaptor.h"

#include <QJsonDocument>

#include <cstdint>

using CFAdaptor::CFAttribute;

namespace {

const char *const typeNames[] = {"CHECKBOX",
                                 "NUMERIC",
                                 "DECIMAL",
                                 "TEXT",
                                 "TEXT_ENCRYPTED",
                                 "EMAIL",
                                 "URL",
                                 "IP_ADDRESS",
                                 "PHONE",
                                 "TEXT_MULTILINE",
                                 "MULTI_SELECT",
                                 "NODE_MULTI_SELECT",
                                 "CLIENT_MULTI_SELECT",
                                 "CLIENT_LOCATION_MULTI_SELECT",
                                 "DROPDOWN",
                                 "NODE_DROPDOWN",
                                 "CLIENT_DROPDOWN",
                                 "CLIENT_LOCATION_DROPDOWN",
                                 "DATE",
                                 "DATE_TIME",
                                 "TIME",
                                 "ATTACHMENT",
                                 "WYSIWYG"};
constexpr size_t typeCount = sizeof typeNames / sizeof *typeNames;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                     static_cast<int>(size - 1));
    const int split = bytes.indexOf('\0');
    const QByteArray definition = split < 0 ? bytes : bytes.left(split);
    const QString text = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    QJsonObject object = QJsonDocument::fromJson(definition).object();
    // Past the table the definition keeps whatever type it names itself.
    if (data[0] < typeCount)
        object.insert(QStringLiteral("attributeType"), QString::fromLatin1(typeNames[data[0]]));
    CFAttribute attribute = CFAttribute::fromJson(object);
    QString errorText;
    attribute.setValue(text, errorText);
    attribute.valueToString();
    attribute.valueToRawString();
    attribute.typedValue();
    CFAdaptor::compactJson(attribute.toJson());
    return 0;
}
