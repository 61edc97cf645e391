#pragma once
// The preview image of a document: its format code, the size the sender
// stated, and the bytes behind that size. The drawing routine gets the format
// code unchanged.

#include "protocol/kestResponseInfo.h"

#include <QByteArray>

class kestResponseGetPreviewBitmap : public kestResponseInfo
{
public:
    qint32 GetPreviewType() const { return m_PreviewType; }
    void SetPreviewType(qint32 type) { m_PreviewType = type; }
    qint32 GetDataSize() const { return m_DataSize; }
    const QByteArray& GetData() const { return m_Data; }

    // Hands the bytes to the caller and keeps none; empty when none came.
    QByteArray DetachData();
    // Stores the bytes and the size to state for them; returns what was held.
    QByteArray SetData(const QByteArray& data, qint32 size);

    // "Err", "Message", "Preview Type", "Data Size", then the block when the
    // size is positive and bytes are held.
    int Write(XMLStore& store) const override;
    // The block's own count decides how many bytes are taken.
    int Read(XMLStore& store) override;

private:
    qint32 m_PreviewType = 0;
    qint32 m_DataSize = 0;
    QByteArray m_Data;
};
