// A string table's text file from arbitrary bytes, loaded as rows and turned
// into a block; files without a byte-order mark go through the conversion.

#include "model/kestFileData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input is written and read back as a file: in memory where the
    // system offers a memory file system, so the disk does not set the pace.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/kestfuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kestfuzz-XXXXXX"));
    // The conversion writes the file by a new copy, whose note goes to a
    // state folder of the run's own, never the user's.
    static const bool stateFolderSet =
        qputenv("KEST_STATE_FOLDER", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    (void)stateFolderSet;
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
