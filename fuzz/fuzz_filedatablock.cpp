// A string table received from the server: the compact block read in place,
// and the table's archive form (block or rows) with its counts.
//
// Input: byte 0 even: the rest is a block; odd: the rest is the table's
// archive form.

#include "model/kestFileData.h"
#include "model/kestFileDataArchive.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

// Reads every cell of small tables and a sample of large ones.
void readCells(const kestFileData& table)
{
    QString text;
    const qint64 cells = qint64(table.GetRowCount()) * table.GetColumnCount();
    const qint64 step = std::max<qint64>(1, cells / 4096);
    for (qint64 i = 0; i < cells; i += step)
        table.GetCell(int(i / table.GetColumnCount()), int(i % table.GetColumnCount()), text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kestFileData table;
    if (data[0] % 2 == 0) {
        kestFileDataArchive archive;
        archive.Attach(body);
        archive.Validate();
        archive.GetCellByIndex(0);
        table.AttachArchive(body);
    } else {
        CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
        try {
            CArchive ar(&file, CArchive::load);
            table.Serialize(ar);
        } catch (CException* e) {
            e->Delete();
            return 0;
        }
    }
    readCells(table);
    // The first change turns a block into rows.
    if (table.GetRowCount() > 0 && table.GetColumnCount() > 0 &&
        qint64(table.GetRowCount()) * table.GetColumnCount() < 100000)
        table.SetCell(0, 0, QStringLiteral("x"));
    readCells(table);
    return 0;
}
