#pragma once
// Asks for a new toolbox folder entry: its description and its folder, which
// the browse button picks.

#include "pages/server/kestNameDialogBase.h"

class kestAddFolderDialog : public kestNameDialogBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 701;
    enum : int
    {
        IDC_DESCRIPTION = 1437,
        IDC_FOLDER = 1102,
        IDC_BROWSE = 1134,
    };

    explicit kestAddFolderDialog(QWidget* parent = nullptr);

    void OnOK() override;
    virtual void OnBrowse();

    QString m_strDescription;
    QString m_strFolder;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
