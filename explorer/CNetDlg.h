#pragma once
// The network browse dialog: the user picks a computer of the network.

#include "explorer/CNetTreeCtrl.h"
#include "platform/ui/CDialog.h"

class CNetDlg : public CDialog
{
public:
    static constexpr unsigned int IDD = 101;
    static constexpr int kTreeId = 1000;
    // The template belongs to the UI-utility set, whose ids are not the
    // program's: the help id is one of the program's own, not the template's.
    static constexpr int kHelpId = 9602;

    explicit CNetDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    bool OnHelpInfo() override;
    // The name of the server selected last; empty once another kind of item was.
    const QString& GetChosenName() const { return m_strName; }
    CNetTreeCtrl& Tree() { return m_tree; }
    // How long one level may take; the default unless a caller sets another.
    int m_timeLimitMs = CWaitTreeCtrl::kDefaultTimeLimitMs;

private:
    CNetTreeCtrl m_tree;
    QString m_strName;
};
