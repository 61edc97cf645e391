#include "model/kestRecordArchive.h"

#include "model/kestStreamLimits.h"
#include "platform/CArchive.h"

namespace kestRecordArchive {

namespace {
// The shortest framework string: a one-byte length of 0.
constexpr qint64 kMinArchiveStringBytes = 1;
} // namespace

void SerializeList(CArchive& ar, QStringList& list)
{
    if (ar.IsStoring()) {
        ar << quint32(list.size());
        for (const QString& s : std::as_const(list))
            ar << s;
        return;
    }
    quint32 count = 0;
    ar >> count;
    kestStreamLimits::RequireItems(ar, count, kMinArchiveStringBytes);
    for (quint32 i = 0; i < count; ++i) {
        QString s;
        ar >> s;
        list.append(s);
    }
}

void SerializeInt(CArchive& ar, qint32& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void SerializeString(CArchive& ar, QString& text)
{
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

} // namespace kestRecordArchive
