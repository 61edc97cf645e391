#pragma once
// Edit cells that tell their dialog of changes by posting a command id
// (0 posts nothing).

#include "app/controls/CGridControl.h"

// Posts its change id while the user types in the open cell.
class CCustEdit : public CGridEditControl
{
    Q_OBJECT
public:
    CCustEdit(CGridWnd* grid, unsigned int controlId);
    bool OnCommand(int code, QObject* source) override;

    unsigned int m_nChangeId = 0;
    QObject* m_pNotifyWnd = nullptr;
};

// Posts its id when the cell's value changes and when editing is cancelled.
class CNotifyEdit : public CGridEditControl
{
    Q_OBJECT
public:
    CNotifyEdit(CGridWnd* grid, unsigned int controlId);
    void OnModifyCell() override;
    void OnCanceledEditing() override;

    unsigned int m_nNotifyId = 0;
    QObject* m_pNotifyWnd = nullptr;
};
