#pragma once
// The framework's file interface: the archive and the socket adapters speak to
// any file through it. Sizes are 64-bit; a single transfer is at most 4 GiB.

#include <QtGlobal>

class CFile
{
public:
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2
    };

    virtual ~CFile() = default;

    // Returns the number of bytes read; fewer than asked means the end was reached.
    virtual quint32 Read(void* buffer, quint32 count) = 0;
    // Writes every byte or throws CFileException.
    virtual void Write(const void* buffer, quint32 count) = 0;
    virtual qint64 Seek(qint64 offset, int from);
    virtual qint64 GetPosition() const;
    virtual qint64 GetLength() const;
    virtual void Flush() {}
    virtual void Close() {}
};
