/*
 * Moves a document summary through two formats. Write and Read use tagged positional entries in
 * one order: the thirteen leading texts, the status name and value, then the five numbers.
 * Serialize uses the framework archive with the thirteen texts first, the five numbers in a
 * different order, and the status strings last. Each format's writer and reader must keep that
 * format's own order.
 */
#include "model/kestDocumentSummary.h"

#include "platform/CArchive.h"
#include "protocol/XMLStore.h"

#include <array>

IMPLEMENT_SERIAL(kestDocumentSummary, 1)

namespace {

// The thirteen texts that both forms carry first, in this order.
template <typename Summary> auto leadingTexts(Summary& s)
{
    return std::array{&s.m_Number,
                      &s.m_Description,
                      &s.m_CurrentRevision,
                      &s.m_Project,
                      &s.m_ProjectDescription,
                      &s.m_ModifiedDateTime,
                      &s.m_DocName,
                      &s.m_Owner,
                      &s.m_PrimaryRev,
                      &s.m_SecondaryRev,
                      &s.m_TertiaryRev,
                      &s.m_WorkingRev,
                      &s.m_DefaultRev};
}

// Each tag pairs with the leadingTexts entry at the same index, so both lists must keep the same
// order and length.
constexpr const char* kLeadingTags[] = {
    "Number",           "Description", "CurrentRevision", "Project",    "ProjectDescription",
    "ModifiedDateTime", "DocName",     "Owner",           "PrimaryRev", "SecondaryRev",
    "TertiaryRev",      "WorkingRev",  "DefaultRev"};

} // namespace

void kestDocumentSummary::Clear()
{
    for (QString* text : leadingTexts(*this))
        text->clear();
    m_StatusPropertyName.clear();
    m_StatusPropertyValue.clear();
    m_SavedTime = 0;
    m_CreatedTime = 0;
    m_Access = 0;
    m_ItemType = 0;
    m_IsLatestRevObsolete = 0;
}

int kestDocumentSummary::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    const auto texts = leadingTexts(*this);
    for (size_t i = 0; i < texts.size(); ++i)
        store.WriteString(kLeadingTags[i], *texts[i]);
    store.WriteString("StatusPropertyName", m_StatusPropertyName);
    store.WriteString("StatusPropertyValue", m_StatusPropertyValue);
    // The 64-bit times are cut to their low 32 bits here.
    store.WriteInt("SavedTime", qint32(m_SavedTime));
    store.WriteInt("CreatedTime", qint32(m_CreatedTime));
    store.WriteInt("Access", m_Access);
    store.WriteInt("ItemType", m_ItemType);
    store.WriteInt("IsLatestRevObsolete", m_IsLatestRevObsolete);
    return 1;
}

int kestDocumentSummary::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    const auto texts = leadingTexts(*this);
    for (size_t i = 0; i < texts.size(); ++i)
        *texts[i] = store.ReadString(kLeadingTags[i]);
    m_StatusPropertyName = store.ReadString("StatusPropertyName");
    m_StatusPropertyValue = store.ReadString("StatusPropertyValue");
    m_SavedTime = store.ReadInt("SavedTime");
    m_CreatedTime = store.ReadInt("CreatedTime");
    m_Access = store.ReadInt("Access");
    m_ItemType = store.ReadInt("ItemType");
    m_IsLatestRevObsolete = store.ReadInt("IsLatestRevObsolete");
    return 1;
}

void kestDocumentSummary::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (const QString* text : leadingTexts(*this))
            ar << *text;
        // Archive order puts Access first, then the two times cut to 32 bits, then ItemType and
        // the obsolete flag.
        ar << m_Access << qint32(m_SavedTime) << qint32(m_CreatedTime) << m_ItemType << m_IsLatestRevObsolete;
        ar << m_StatusPropertyName << m_StatusPropertyValue;
        return;
    }
    for (QString* text : leadingTexts(*this))
        ar >> *text;
    // The times are read through 32-bit locals to match the 32 bits written; the assignment then
    // widens them with sign.
    qint32 saved = 0;
    qint32 created = 0;
    ar >> m_Access >> saved;
    m_SavedTime = saved;
    ar >> created;
    m_CreatedTime = created;
    ar >> m_ItemType >> m_IsLatestRevObsolete;
    ar >> m_StatusPropertyName >> m_StatusPropertyValue;
}
