#pragma once
// Stand-ins for the two ends of a file transfer: a progress sink that adds
// up what it was told, and a source that claims more bytes than it yields.

#include "platform/CFile.h"
#include "platform/CMemFile.h"
#include "protocol/kestProgressSink.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

struct CountingProgress : kestProgressSink
{
    int upper = -1;
    qint64 moved = 0;
    int step = 0;
    void SetRange32(int, int u) override { upper = u; }
    void SetPos(int) override {}
    void SetStep(int s) override { step = s; }
    void StepIt() override { moved += step; }
};

// A source that claims a length and yields only some bytes of it.
class ShortSource : public CFile
{
public:
    ShortSource(qint64 length, quint32 yields) : m_length(length), m_left(yields) {}
    quint32 Read(void* buffer, quint32 count) override
    {
        const quint32 n = std::min(count, m_left);
        std::memset(buffer, 'x', n);
        m_left -= n;
        return n;
    }
    void Write(const void*, quint32) override {}
    qint64 GetLength() const override { return m_length; }

private:
    qint64 m_length;
    quint32 m_left;
};

inline QByteArray BytesOf(const CMemFile& file)
{
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}
