#pragma once
// The dialog that asks for a new project's name, description and parent.
// The name must be usable as a folder name on the server (no path
// characters, no device name, no trailing dot) and must not take the words
// reserved for the toolbox projects.

#include "platform/ui/CDialog.h"

#include <QString>

class kestCreateProject : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 712;
    enum : int
    {
        kNameEdit = 1011,
        kDescriptionEdit = 1012,
        kParentCombo = 1013,
    };

    explicit kestCreateProject(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    // The string id that refuses the name, 0 when the name passes (the name
    // is checked in its trimmed form).
    static unsigned int CheckName(const QString& name);

    // The entries as typed (only the checks look at trimmed copies) and the
    // parent, trimmed, empty for a top-level project.
    QString m_strName;
    QString m_strDescription;
    QString m_strParent;
};
