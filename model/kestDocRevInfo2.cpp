/*
 * Holds one revision's state and moves it through the positional store. Write and Read handle the
 * name, the two flags and the access code, then hand the same store to the property list and the
 * configuration list, in that order. Both lists get this revision as their query parent.
 * GetQueryValue answers revision-level questions here and passes other levels up. ForEachItem
 * delegates to the configuration list, while ForEachItemConfig walks it three levels deep.
 */
#include "model/kestDocRevInfo2.h"

#include "model/kestItemInfo.h"
#include "protocol/XMLStore.h"

QString GetDocumentTypeName(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Other");
    case 1:
        return QStringLiteral("Project");
    case 2:
        return QStringLiteral("Assembly");
    case 3:
        return QStringLiteral("Part");
    case 4:
        return QStringLiteral("Drawing");
    default:
        return QStringLiteral("Unknown");
    }
}

kestDocRevInfo2::kestDocRevInfo2(QueryInfo* parent) : QueryLink(parent), m_configurations(this)
{
    // The configuration list takes its parent in the initializer list; the property list is given
    // it here.
    m_properties.SetParentQuery(this);
}

int kestDocRevInfo2::SetRev(const QString& rev)
{
    m_Rev = rev;
    return 1;
}

void kestDocRevInfo2::ForEachItem(ItemCallback callback, int listType, void* user)
{
    m_configurations.ForEachItem(callback, listType, user);
}

void kestDocRevInfo2::ForEachItemConfig(ConfigCallback callback, int listType, void* user)
{
    m_configurations.ResetIterator();
    while (kestConfigEntry* config = m_configurations.GetNext()) {
        // A configuration with no item list of that type is skipped.
        kestItemInfo* items = config->GetItemList(listType, false);
        if (!items)
            continue;
        items->ResetIterator();
        while (kestItemEntry* item = items->GetNext()) {
            kestConfigInfo* itemConfigs = item->GetConfigInfo();
            itemConfigs->ResetIterator();
            while (kestConfigEntry* itemConfig = itemConfigs->GetNext())
                callback(itemConfig, user);
        }
    }
}

int kestDocRevInfo2::Write(XMLStore& store) const
{
    // Returns 0 without writing when the store is not in writing mode; Read does the same for
    // reading.
    if (!store.IsWriting())
        return 0;
    store.WriteString("Rev", m_Rev);
    store.WriteInt("Obsolete", m_Obsolete ? 1 : 0);
    store.WriteInt("Loaded", m_Loaded ? 1 : 0);
    store.WriteInt("Access", m_Access);
    m_properties.Write(store);
    m_configurations.Write(store);
    return 1;
}

int kestDocRevInfo2::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Rev = store.ReadString("Rev");
    // Any nonzero stored value reads as 1.
    m_Obsolete = store.ReadInt("Obsolete") != 0 ? 1 : 0;
    m_Loaded = store.ReadInt("Loaded") != 0 ? 1 : 0;
    const qint32 access = store.ReadInt("Access");
    // Access codes other than 1, 2 and 4 read as the default 3; for example, both 0 and 7 give 3.
    m_Access = access == 1 || access == 2 || access == 4 ? access : 3;
    m_properties.Read(store);
    m_configurations.Read(store);
    return 1;
}

QString kestDocRevInfo2::GetQueryValue(QueryParams params)
{
    // Only answer mode gets a value; other modes get an empty string even at revision level.
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    if (params.m_Level != QueryParams::levelRevision)
        return PassUp(params);
    return params.m_FieldId == QueryParams::fieldRevision ? m_Rev : QString();
}

int kestDocRevInfo2::SetFileDataMode(int mode)
{
    FileDataFlag::SetFileDataMode(mode);
    m_properties.SetFileDataMode(mode);
    m_configurations.SetFileDataMode(mode);
    return 1;
}
