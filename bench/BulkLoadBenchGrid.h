#pragma once
// The bulk load's files grid as an Add leaves it: one part row per name in
// project P, each with its record.

#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <QStringList>

inline void FillBulkLoadGrid(kestBulkLoadFilesGrid& grid, const QStringList& names)
{
    grid.InitializeGrid();
    for (const QString& name : names) {
        const int row = grid.AddFileRow(3, name, QStringLiteral("Part"), QStringLiteral("A"), QStringLiteral("Draft"),
                                        QString(), QString(), QStringLiteral("P"), QStringLiteral("/data/") + name);
        grid.SetRowData(row, NewBulkLoadFileData(name, 3));
    }
}
