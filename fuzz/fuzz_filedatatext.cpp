// A string table's text file from arbitrary bytes, loaded as rows and turned
// into a block; files without a byte-order mark go through the conversion.

#include "model/kestFileData.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    for (bool asBlock : {false, true}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
        file.close();
        kestFileData table;
        if (table.LoadText(path, false, true, asBlock)) {
            QString text;
            for (int r = 0; r < table.GetRowCount() && r < 256; ++r)
                for (int c = 0; c < table.GetColumnCount() && c < 64; ++c)
                    table.GetCell(r, c, text);
        }
    }
    return 0;
}
