#pragma once
// Small pieces shared by the records that read lists and name maps out of the
// positional value stream.

#include "model/kestStreamLimits.h"
#include "protocol/XMLStore.h"

#include <QMap>
#include <QString>

// Reads a list's count and refuses one that the rest of the block cannot
// hold, each entry taking at least minBytesEach. A count below 1 reads as 0.
// Without this a count of two thousand million over a short block makes a
// reader spin on empty strings or allocate entries that never arrive.
inline qint32 ReadBoundedCount(XMLStore& store, const char* tag, qint64 minBytesEach)
{
    const qint32 count = store.ReadInt(tag);
    kestStreamLimits::RequireItems(store, count, minBytesEach);
    return count > 0 ? count : 0;
}

// A name map travels as "Count", then key and value per pair. The map is
// ordered, so the pairs always go out in ascending key order (UTF-16 code
// units, with case) and equal maps give equal bytes.
inline void WriteStringPairs(XMLStore& store, const QMap<QString, QString>& map, const char* keyTag,
                             const char* valueTag)
{
    store.WriteInt("Count", qint32(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        store.WriteString(keyTag, it.key());
        store.WriteString(valueTag, it.value());
    }
}

// Replaces the map's content; a repeated key keeps its last value.
inline void ReadStringPairs(XMLStore& store, QMap<QString, QString>& map, const char* keyTag,
                            const char* valueTag)
{
    map.clear();
    const qint32 count = ReadBoundedCount(store, "Count", 2 * kestStreamLimits::kMinStringBytes);
    for (qint32 i = 0; i < count; ++i) {
        const QString key = store.ReadString(keyTag);
        map.insert(key, store.ReadString(valueTag));
    }
}
