#pragma once
// The two title-block search options: which drawing spaces the attribute
// reader searches (a bit each) and how it picks among the title blocks it
// finds. The record is the caller's and is written on OK only.

#include "platform/ui/CDialog.h"

class kestAcadTitleBlockOptions;

class kestAddTitleBlockOptionDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 129;
    static constexpr int kFirstSpace = 1263;
    static constexpr int kSecondSpace = 1264;
    static constexpr int kSearchGroup = 1002;
    static constexpr int kHelpButton = 1385;

    explicit kestAddTitleBlockOptionDialog(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    int m_nFirstSpace = 1;
    int m_nSecondSpace = 1;
    int m_nSearch = 0;
    // Set by the caller before the dialog runs.
    kestAcadTitleBlockOptions* m_pOptions = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // At least one drawing space stays searched: the box just cleared is checked again.
    void onSpaceClicked(int id);
};
