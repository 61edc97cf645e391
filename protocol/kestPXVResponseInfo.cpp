#include "protocol/kestPXVResponseInfo.h"

#include "protocol/XMLStore.h"

#include <utility>

QByteArray kestPXVResponseInfo::DetachData()
{
    m_Size = 0;
    return std::exchange(m_Data, QByteArray());
}

int kestPXVResponseInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Error", m_Error);
    if (m_Error != 0)
        return 1;
    if (!store.WriteBool("Data Status", !m_Data.isEmpty()))
        return 1;
    // Never more than the bytes held, whatever size was set.
    const qint32 size = qint32(qMin<qsizetype>(qMax(m_Size, 0), m_Data.size()));
    store.WriteInt("Size", size);
    store.WriteBytes("Data", size, m_Data.constData());
    return 1;
}

int kestPXVResponseInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Error = store.ReadInt("Error");
    if (m_Error != 0)
        return 1;
    if (!store.ReadBool("Data Status"))
        return 1;
    m_Size = store.ReadInt("Size");
    if (m_Size < 1) {
        m_Size = 0;
        m_Error = 1;
        return 0;
    }
    store.ReadBytes("Data", m_Size, m_Data);
    // The block's own count is what arrived; the caller measures by it, and
    // an empty block is no data however large the size announced.
    m_Size = qint32(m_Data.size());
    if (m_Size < 1) {
        m_Error = 1;
        return 0;
    }
    return 1;
}
