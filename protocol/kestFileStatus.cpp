#include "protocol/kestFileStatus.h"

#include "protocol/kestStringUtils.h"

#include "platform/FileCreationTime.h"

#include <QDateTime>
#include <QFileInfo>

bool kestFileStatus::GetStatus(const QString& path, kestFileStatus* record)
{
    if (!record)
        return FileExists(path);

    record->m_bQueried = true;
    const QFileInfo info(path);
    record->m_bExists = !path.isEmpty() && info.exists();
    if (!record->m_bExists)
        return false;

    // Times are kept as UTC seconds, so no local-time round trip (and no
    // time-zone refresh) is needed. Not every file system reports a birth
    // time; some keep the creation time apart from it (an ntfs-3g volume,
    // an SMB share), and where none is kept the last write is the earliest
    // time known.
    const QDateTime modified = info.lastModified();
    if (modified.isValid())
        record->m_modifiedTime = modified.toSecsSinceEpoch();
    if (const std::optional<qint64> created = FileCreationTime::CreatedSeconds(path))
        record->m_createdTime = *created;
    else if (modified.isValid())
        record->m_createdTime = record->m_modifiedTime;

    record->m_size = info.isDir() ? 0 : quint64(info.size());
    return true;
}

kestFileStatus kestFileStatus::GetFileStatus(const QString& path)
{
    kestFileStatus status;
    GetStatus(path, &status);
    return status;
}

bool kestFileStatus::FileExists(const QString& path)
{
    return ::FileExists(path);
}

int kestFileStatus::GetWireSize(quint32& size) const
{
    if (m_size > 0xFFFFFFFFull)
        return FileTooLargeForWire;
    size = quint32(m_size);
    return 0;
}
