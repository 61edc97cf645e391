#pragma once
// A file that, like a socket, hands out bytes but cannot tell its length.

#include "platform/CFile.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

class LengthlessFile : public CFile
{
public:
    explicit LengthlessFile(const QByteArray& bytes) : m_bytes(bytes) {}
    quint32 Read(void* buffer, quint32 count) override
    {
        const quint32 n = quint32(std::min<qint64>(count, m_bytes.size() - m_at));
        std::memcpy(buffer, m_bytes.constData() + m_at, n);
        m_at += n;
        return n;
    }
    void Write(const void*, quint32) override {}

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};
