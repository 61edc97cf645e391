#pragma once
// The clean-up of unused toolbox documents. Until the vault operations bring
// their list of documents, the dialog opens nothing and answers Cancel.

class QWidget;

class kestCleanupTBDocListDialog
{
public:
    explicit kestCleanupTBDocListDialog(QWidget* parent = nullptr);
    int DoModal();

    // How often a dialog was run, so the callers' tests see it opened.
    static int RunCount();
};
