#pragma once
// Templates hold a plain widget where a grid goes; the page or dialog puts
// its grid in that place, under the same id, when it initialises.

#include "platform/ui/CDialog.h"

#include <QLayout>

template <class Grid> Grid* ReplaceGridStandIn(CDialog* dialog, int id)
{
    QWidget* standIn = dialog->GetDlgItem(id);
    if (auto* grid = qobject_cast<Grid*>(standIn))
        return grid;
    if (!standIn || !standIn->parentWidget())
        return nullptr;
    auto* grid = new Grid(standIn->parentWidget());
    if (QLayout* layout = standIn->parentWidget()->layout())
        delete layout->replaceWidget(standIn, grid);
    delete standIn;
    grid->setObjectName(QString::number(id));
    return grid;
}
