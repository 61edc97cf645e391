#pragma once
// Templates hold a plain widget where a grid goes; the page or dialog puts
// its grid in that place, under the same id, when it initialises.

#include "platform/ui/CDialog.h"


template <class Grid> Grid* ReplaceGridStandIn(CDialog* dialog, int id)
{
    QWidget* standIn = dialog->GetDlgItem(id);
    if (auto* grid = qobject_cast<Grid*>(standIn))
        return grid;
    if (!standIn || !standIn->parentWidget())
        return nullptr;
    auto* grid = new Grid(standIn->parentWidget());
    ReplaceStandIn(standIn, grid);
    return grid;
}
