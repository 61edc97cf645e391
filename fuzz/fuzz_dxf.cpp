// The three calls of the DWG stand-in over an arbitrary drawing file.

#include "platform/DwgUtility.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one temporary folder serves the whole run and each input overwrites the same
    // drawing.dxf.
    static QTemporaryDir dir;
    const QString path = dir.filePath("drawing.dxf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QList<DwgBlockAttributes> records;
    // The results and the flag are never checked.
    getAttributesFromDwg(path, QStringLiteral("TITLE"), 3, 1, records);
    QList<DwgReference> references;
    getReferencesFromDwg(path, references);
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    GetAttributesFromTitleBlock(path, blocks, &flag);
    return 0;
}
