#pragma once
// The state of the full-text search catalog as the server reports it.

#include "platform/CObject.h"

#include <QString>

class kestCatalogStatus : public CObject
{
    DECLARE_SERIAL(kestCatalogStatus)

public:
    // Every number to 0 and both texts empty, as after construction.
    void Reset();
    void Serialize(CArchive& ar) override;

    qint32 m_Value1 = 0;
    qint32 m_Value2 = 0;
    qint32 m_Value3 = 0;
    qint32 m_Value4 = 0;
    quint32 m_Count1 = 0;
    quint32 m_Count2 = 0;
    QString m_Text1;
    QString m_Text2;
};
