/*
 * Builds and reads the local tree's drag payloads. The "FileName" path is written as UTF-16
 * little-endian bytes ending in a zero unit, and read back unit by unit. The fetched flag is read
 * as a little-endian 32-bit value. MakeFileDrag returns a new QMimeData that the caller owns,
 * carrying both the URL list and the payload. Every reader accepts a null QMimeData and then
 * answers empty or zero.
 */
#include "explorer/kestLocalDragData.h"

#include <QMimeData>
#include <QUrl>
#include <QtEndian>

namespace kestLocalDragData {

const char* const kFileNameFormat = "application/x-kestbrenlow-FileName";
const char* const kFetchedFormat = "application/x-kestbrenlow-DidFetchDocumentFromVault";

QByteArray FileNamePayload(const QString& path)
{
    QByteArray payload;
    // Two bytes per UTF-16 unit plus two for the terminator: "C:" reserves 6 bytes.
    payload.reserve((path.size() + 1) * 2);
    for (QChar c : path) {
        const char16_t unit = c.unicode();
        // Low byte first, so 'C' (0x0043) becomes 0x43 then 0x00.
        payload.append(char(unit & 0xFF));
        payload.append(char(unit >> 8));
    }
    payload.append('\0');
    payload.append('\0');
    return payload;
}

QString PathFromFileNamePayload(const QByteArray& payload)
{
    QString path;
    // The `i + 1 < size` test skips an odd trailing byte, so a 5-byte payload gives at most two
    // units.
    for (qsizetype i = 0; i + 1 < payload.size(); i += 2) {
        const char16_t unit = char16_t(quint8(payload[i]) | (quint8(payload[i + 1]) << 8));
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    return path;
}

quint32 FetchedFlagFromPayload(const QByteArray& payload)
{
    if (payload.size() < 4)
        return 0;
    return qFromLittleEndian<quint32>(payload.constData());
}

QMimeData* MakeFileDrag(const QString& path)
{
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setData(QLatin1String(kFileNameFormat), FileNamePayload(path));
    return data;
}

quint32 FetchedFlag(const QMimeData* data)
{
    if (!data)
        return 0;
    // The first format whose name matches in any case gives the flag.
    for (const QString& format : data->formats())
        if (format.compare(QLatin1String(kFetchedFormat), Qt::CaseInsensitive) == 0)
            return FetchedFlagFromPayload(data->data(format));
    return 0;
}

bool HasFileList(const QMimeData* data)
{
    return data && data->hasUrls();
}

QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    // URLs that are not local files, or whose local path is empty, are skipped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

} // namespace kestLocalDragData
