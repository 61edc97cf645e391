#pragma once
// A small dialog that offers the vault's projects and returns the one the
// administrator picks as the source of settings to copy. The caller lends
// the project list and names the entry to preselect.

#include "platform/ui/CDialog.h"

#include <QString>

class kestProjects;

class kestCopySettingsDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 711;
    static constexpr int kProjectCombo = 1026;

    explicit kestCopySettingsDialog(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    // Borrowed from the caller for the dialog's run.
    const kestProjects* m_pProjects = nullptr;
    int m_nSelected = 0;
    // The chosen project's name, without indentation; empty without a choice.
    QString m_strProject;
};
