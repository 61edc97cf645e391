/*
 * Builds a 3-D check box with no bitmaps; OnClickedButton posts m_nClickId to m_pNotifyWnd.
 */
#include "app/controls/CCustCheckBox.h"

CCustCheckBox::CCustCheckBox(CGridWnd* grid, unsigned int controlId)
    : CGridCheckBoxControl(grid, true, 0, 0, controlId)
{
}

void CCustCheckBox::OnClickedButton()
{
    PostCommand(m_pNotifyWnd, m_nClickId);
}
