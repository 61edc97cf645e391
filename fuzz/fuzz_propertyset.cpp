// The property-set codec over arbitrary bytes: what it reads it must write
// back so that reading that again gives the same set, and a change to a read
// set must write and read again.

#include "platform/PropertySetStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto stream = PropertySetStream::Parse(bytes);
    if (!stream)
        return 0;
    if (stream->Serialize() != bytes)
        std::abort();
    const auto again = PropertySetStream::Parse(stream->Encode());
    if (!again || !(*again == *stream))
        std::abort();

    for (PropertySection& section : stream->Sections()) {
        section.CodePage();
        for (const QString& name : section.Names())
            section.IdOfName(name);
        for (const PropertySection::Entry& entry : section.Entries()) {
            entry.value.Integer();
            entry.value.Real();
            entry.value.Narrow();
            entry.value.Wide();
            entry.value.FileTime();
            entry.value.ClipboardData();
        }
        section.SetNamed(QStringLiteral("Fuzz"), PropertyValue::FromNarrow("value"));
    }
    // Names the code page cannot hold come back changed, so only the new
    // name is looked for after the change.
    const auto changed = PropertySetStream::Parse(stream->Serialize());
    if (!changed || changed->Sections().size() != stream->Sections().size())
        std::abort();
    for (qsizetype i = 0; i < stream->Sections().size(); ++i) {
        if (stream->Sections()[i].IdOfName(u"Fuzz") && !changed->Sections()[i].IdOfName(u"Fuzz"))
            std::abort();
    }
    return 0;
}
