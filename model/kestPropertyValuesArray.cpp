#include "model/kestPropertyValuesArray.h"

#include "platform/Collate.h"

// Scans in the order the maps were added, so the first name that matches without case wins.
kestPropertyValueMap* kestPropertyValuesArray::Find(const QString& name) const
{
    for (const auto& map : m_maps) {
        if (CollateNoCase(map->GetName(), name) == 0)
            return map.get();
    }
    return nullptr;
}
