#include "protocol/kestResponseGetPreviewBitmap.h"

#include "protocol/XMLStore.h"

#include <utility>

QByteArray kestResponseGetPreviewBitmap::DetachData()
{
    return std::exchange(m_Data, QByteArray());
}

QByteArray kestResponseGetPreviewBitmap::SetData(const QByteArray& data, qint32 size)
{
    m_DataSize = size;
    return std::exchange(m_Data, data);
}

int kestResponseGetPreviewBitmap::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    kestResponseInfo::Write(store);
    store.WriteInt("Preview Type", m_PreviewType);
    store.WriteInt("Data Size", m_DataSize);
    // A stated size larger than the bytes held would send memory that is not
    // ours; the block then carries what is held and says so in its count.
    if (m_DataSize > 0 && !m_Data.isEmpty())
        store.WriteBytes("Data", qint32(qMin<qsizetype>(m_DataSize, m_Data.size())), m_Data.constData());
    return 1;
}

int kestResponseGetPreviewBitmap::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    kestResponseInfo::Read(store);
    m_PreviewType = store.ReadInt("Preview Type");
    m_DataSize = store.ReadInt("Data Size");
    m_Data.clear();
    if (m_DataSize > 0)
        store.ReadBytes("Data", m_DataSize, m_Data);
    return 1;
}
