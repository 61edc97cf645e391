// What another program drops on the local tree: the file list, the dragged
// file's name in UTF-16 and the vault's fetched flag, all from the same bytes.
#include "explorer/kestLocalDragData.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (kestLocalDragData::PathFromFileNamePayload(bytes).contains(QChar(0)))
        __builtin_trap();
    kestLocalDragData::FetchedFlagFromPayload(bytes);

    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), bytes);
    mime.setData(QStringLiteral("Application/X-KestBrenlow-DidFetchDocumentFromVault"), bytes);
    for (const QString& path : kestLocalDragData::DroppedFiles(&mime))
        if (path.isEmpty())
            __builtin_trap();
    kestLocalDragData::FetchedFlag(&mime);
    return 0;
}
