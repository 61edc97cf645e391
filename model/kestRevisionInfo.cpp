/*
 * Moves the revision scheme through the framework archive, where one Serialize both stores and
 * loads by the archive's direction, and through the XML store, where Write and Read each return 0
 * and touch nothing when the store goes the other way. Each form takes three scheme lists, then
 * the three strings, then five integers, always in that order. kestRevSchemeInfo writes its four
 * flags under one repeated name, so only their order tells them apart.
 */
#include "model/kestRevisionInfo.h"

#include "model/kestRecordArchive.h"
#include "protocol/kestStringUtils.h"
#include "platform/CArchive.h"
#include "protocol/XMLStore.h"

IMPLEMENT_SERIAL(kestRevisionInfo, 1)

void kestRevisionInfo::Serialize(CArchive& ar)
{
    // The types follow the strings here and in both XML methods, so moving a line changes the
    // layout the other side expects.
    SerializeStringArray(m_PrimaryScheme, ar);
    SerializeStringArray(m_SecondaryScheme, ar);
    SerializeStringArray(m_TertiaryScheme, ar);
    kestRecordArchive::SerializeString(ar, m_PrimarySeparator);
    kestRecordArchive::SerializeString(ar, m_SecondarySeparator);
    kestRecordArchive::SerializeString(ar, m_WorkingCopy);
    kestRecordArchive::SerializeInt(ar, m_PrimaryType);
    kestRecordArchive::SerializeInt(ar, m_SecondaryType);
    kestRecordArchive::SerializeInt(ar, m_TertiaryType);
    kestRecordArchive::SerializeInt(ar, m_TrailingRevOptional);
    kestRecordArchive::SerializeInt(ar, m_UseSequentialRev);
}

int kestRevisionInfo::Write(XMLStore& store) const
{
    // A return of 0 tells the caller that nothing was written.
    if (!store.IsWriting())
        return 0;
    store.WriteArray("PrimaryScheme", m_PrimaryScheme);
    store.WriteArray("SecondaryScheme", m_SecondaryScheme);
    store.WriteArray("TertiaryScheme", m_TertiaryScheme);
    store.WriteString("PrimarySeparator", m_PrimarySeparator);
    store.WriteString("SecondarySeparator", m_SecondarySeparator);
    store.WriteString("WorkingCopy", m_WorkingCopy);
    store.WriteInt("PrimaryType", m_PrimaryType);
    store.WriteInt("SecondaryType", m_SecondaryType);
    store.WriteInt("TertiaryType", m_TertiaryType);
    store.WriteInt("TrailingRevOptional", m_TrailingRevOptional);
    store.WriteInt("UseSequentialRev", m_UseSequentialRev);
    return 1;
}

int kestRevisionInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Same order as Write; a reordered line would put each value into the wrong field.
    store.ReadArray("PrimaryScheme", m_PrimaryScheme);
    store.ReadArray("SecondaryScheme", m_SecondaryScheme);
    store.ReadArray("TertiaryScheme", m_TertiaryScheme);
    m_PrimarySeparator = store.ReadString("PrimarySeparator");
    m_SecondarySeparator = store.ReadString("SecondarySeparator");
    m_WorkingCopy = store.ReadString("WorkingCopy");
    m_PrimaryType = store.ReadInt("PrimaryType");
    m_SecondaryType = store.ReadInt("SecondaryType");
    m_TertiaryType = store.ReadInt("TertiaryType");
    m_TrailingRevOptional = store.ReadInt("TrailingRevOptional");
    m_UseSequentialRev = store.ReadInt("UseSequentialRev");
    return 1;
}

int kestRevSchemeInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // All four flags go out under "Defined"; Read takes them back in the same order into indexes 0
    // to 3.
    for (qint32 flag : m_Defined)
        store.WriteInt("Defined", flag);
    return 1;
}

int kestRevSchemeInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Exactly kFlags values are read, whatever follows in the store.
    for (qint32& flag : m_Defined)
        flag = store.ReadInt("Defined");
    return 1;
}
