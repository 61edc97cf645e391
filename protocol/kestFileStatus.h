#pragma once
// What the local file system says about one path: whether it exists, when it
// was created and last written, and how large it is.

#include "platform/CTime.h"

#include <QString>

class kestFileStatus
{
public:
    // The code a caller answers when a file is too large for a 32-bit size
    // field on the wire: the request is refused before anything is sent.
    static constexpr int FileTooLargeForWire = 13;

    kestFileStatus() = default;
    kestFileStatus(const kestFileStatus& other) = default;
    kestFileStatus& operator=(const kestFileStatus& other) = default;
    virtual ~kestFileStatus() = default;

    // Fills the record; false when the path cannot be examined, and then only
    // the queried and exists flags change. Without a record it answers
    // FileExists.
    static bool GetStatus(const QString& path, kestFileStatus* record);
    static kestFileStatus GetFileStatus(const QString& path);
    // True for a file or a folder.
    static bool FileExists(const QString& path);

    bool IsQueried() const { return m_bQueried; }
    bool Exists() const { return m_bExists; }
    // Seconds since 1970-01-01 UTC; -1 when there is no time.
    qint64 GetModifiedTime() const { return m_modifiedTime; }
    qint64 GetCreatedTime() const { return m_createdTime; }
    CTime GetModified() const { return CTime(m_modifiedTime); }
    CTime GetCreated() const { return CTime(m_createdTime); }

    // The whole size in bytes; 0 for a folder.
    quint64 GetSize() const { return m_size; }
    // The size as a 32-bit wire field carries it: 0 and the size, or
    // FileTooLargeForWire (size left alone) when it does not fit, so a large
    // file is never announced with a truncated length.
    int GetWireSize(quint32& size) const;

private:
    bool m_bQueried = false;
    qint64 m_modifiedTime = -1;
    qint64 m_createdTime = -1;
    quint64 m_size = 0;
    bool m_bExists = false;
};
