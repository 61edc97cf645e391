/*
 * Defines two edit cells. CCustEdit posts m_nChangeId on each user edit while it is active.
 * CNotifyEdit posts m_nNotifyId when setModelData stores a changed value and again from
 * OnCanceledEditing.
 */
#include "app/controls/CCustEdit.h"

CCustEdit::CCustEdit(CGridWnd* grid, unsigned int controlId) : CGridEditControl(grid, controlId) {}

bool CCustEdit::OnCommand(int code, QObject* source)
{
    if (code == EN_CHANGE && m_nChangeId != 0 && IsActive())
        PostCommand(m_pNotifyWnd, m_nChangeId);
    return CGridEditControl::OnCommand(code, source);
}

CNotifyEdit::CNotifyEdit(CGridWnd* grid, unsigned int controlId) : CGridEditControl(grid, controlId) {}

void CNotifyEdit::OnModifyCell()
{
    PostCommand(m_pNotifyWnd, m_nNotifyId);
}

void CNotifyEdit::OnCanceledEditing()
{
    PostCommand(m_pNotifyWnd, m_nNotifyId);
}
