// The file list another program puts on the clipboard or drops on the tree.
#include "platform/ShellClipboardFiles.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList paths = ShellFilesFromMimeData(&mime);
    for (const QString& path : paths)
        if (path.isEmpty())
            __builtin_trap();
    return 0;
}
