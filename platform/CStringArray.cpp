#include "platform/CStringArray.h"

#include "platform/CArchive.h"

void StoreCStringArray(CArchive& ar, const QStringList& strings)
{
    ar.WriteCount(quint32(strings.size()));
    for (const QString& s : strings)
        ar << s;
}

void SerializeCStringArray(CArchive& ar, QStringList& strings)
{
    if (ar.IsStoring()) {
        StoreCStringArray(ar, strings);
        return;
    }
    const quint32 count = ar.ReadCount();
    QStringList loaded;
    for (quint32 i = 0; i < count; ++i)
        loaded.append(ar.ReadString());
    strings = loaded;
}
