// An attribute definition (type, options, advanced settings) from arbitrary
// JSON, and an arbitrary typed text given to setValue; then the display text.
//
// Input: one byte choosing the type, the definition as JSON, a NUL byte, the
// typed text as UTF-8.

#include "customfieldsadaptor.h"
#include "support/attributetypes.h"

#include <QJsonDocument>

#include <cstdint>

using CFAdaptor::CFAttribute;

namespace {

using TestSupport::attributeTypeCount;
using TestSupport::attributeTypeNames;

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
    if (data[0] < attributeTypeCount)
        object.insert(QStringLiteral("attributeType"),
                      QString::fromLatin1(attributeTypeNames[data[0]]));
    CFAttribute attribute = CFAttribute::fromJson(object);
    QString errorText;
    attribute.setValue(text, errorText);
    attribute.valueToString();
    attribute.valueToRawString();
    attribute.typedValue();
    CFAdaptor::compactJson(attribute.toJson());
    return 0;
}
