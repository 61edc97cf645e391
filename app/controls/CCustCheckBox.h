#pragma once
// A check-box cell that posts its click id once the click has toggled it.

#include "app/controls/CGridControl.h"

class CCustCheckBox : public CGridCheckBoxControl
{
    Q_OBJECT
public:
    explicit CCustCheckBox(CGridWnd* grid, unsigned int controlId = 0);
    void OnClickedButton() override;

    unsigned int m_nClickId = 0;
    QObject* m_pNotifyWnd = nullptr;
};
