#pragma once
// A file on disk opened for reading, as the framework's file class opened
// with modeRead | shareDenyNone: uploads read it in pieces, so a large file
// never has to fit in memory.

#include "platform/CFile.h"

#include <QFile>
#include <QString>

class CDiskFile : public CFile
{
public:
    CDiskFile() = default;
    ~CDiskFile() override { Close(); }
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // False when the path is no readable file.
    bool OpenForReading(const QString& path);

    quint32 Read(void* buffer, quint32 count) override;
    // Reading only: a write throws as a file opened read-only does.
    void Write(const void* buffer, quint32 count) override;
    qint64 Seek(qint64 offset, int from) override;
    qint64 GetPosition() const override;
    qint64 GetLength() const override;
    void Close() override;

private:
    QFile m_file;
};
