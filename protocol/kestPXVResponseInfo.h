#pragma once
// The viewer-format data of a revision. It carries its own "Error" in place
// of the family's error record; an announced block of no bytes is error 1.

#include "protocol/XMLObj.h"

#include <QByteArray>

class kestPXVResponseInfo : public XMLObj
{
public:
    // The connection builds it without ownership: the bytes go to its caller.
    explicit kestPXVResponseInfo(bool owns = false) : m_owns(owns) {}

    qint32 GetError() const { return m_Error; }
    void SetError(qint32 error) { m_Error = error; }
    qint32 GetSize() const { return m_Size; }
    void SetSize(qint32 size) { m_Size = size; }
    const QByteArray& GetData() const { return m_Data; }
    QByteArray DetachData();
    void SetData(const QByteArray& data)
    {
        m_Data = data;
        m_Size = qint32(data.size());
    }
    bool OwnsData() const { return m_owns; }

    // "Error"; when it is 0 "Data Status", and when that is 1 "Size" and the block.
    int Write(XMLStore& store) const override;
    // 1 once read, also for a server error or no data; 0 when data was
    // announced with a size below 1 (then Error 1, Size 0).
    int Read(XMLStore& store) override;

private:
    qint32 m_Error = 0;
    QByteArray m_Data;
    qint32 m_Size = 0;
    bool m_owns;
};
