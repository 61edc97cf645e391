/*
 * Holds the reported catalog state and moves it through an archive in one fixed order for both
 * storing and loading: four signed values, two unsigned counts, then two texts.
 */
#include "model/kestCatalogStatus.h"

#include "model/kestRecordArchive.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(kestCatalogStatus, 1)

void kestCatalogStatus::Reset()
{
    m_Value1 = m_Value2 = m_Value3 = m_Value4 = 0;
    m_Count1 = m_Count2 = 0;
    m_Text1.clear();
    m_Text2.clear();
}

void kestCatalogStatus::Serialize(CArchive& ar)
{
    for (qint32* value : {&m_Value1, &m_Value2, &m_Value3, &m_Value4})
        kestRecordArchive::SerializeInt(ar, *value);
    for (quint32* count : {&m_Count1, &m_Count2}) {
        // The counts use the archive's own operators.
        if (ar.IsStoring())
            ar << *count;
        else
            ar >> *count;
    }
    kestRecordArchive::SerializeString(ar, m_Text1);
    kestRecordArchive::SerializeString(ar, m_Text2);
}
