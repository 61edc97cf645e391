#pragma once
// Storing values through a framework archive into memory, and loading them
// back from given bytes, the way an exchange would without a socket.

#include "platform/CArchive.h"
#include "platform/CMemFile.h"

#include <QByteArray>

#include <functional>

inline QByteArray ArchiveBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Runs the reader over a copy of the bytes; exceptions reach the caller.
inline void LoadArchive(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    QByteArray copy = bytes;
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}
