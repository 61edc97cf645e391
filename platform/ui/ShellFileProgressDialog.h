#pragma once
// The progress window of the shell's copies and moves: it appears when a
// copy takes longer than a moment, shows how far it is, and its Cancel
// stops the copy. The owner of an operation, when given, is a QWidget.

#include "platform/ShellFileOperation.h"

class QProgressDialog;
class QWidget;

class ShellFileProgressDialog : public ShellFileProgress
{
public:
    ShellFileProgressDialog(void* owner, unsigned int func);
    ~ShellFileProgressDialog() override;

    bool Update(qint64 done, qint64 total, const QString& name) override;
    // The window, once the first bytes were copied.
    QProgressDialog* Dialog() const { return m_dialog; }

private:
    QWidget* m_owner;
    QProgressDialog* m_dialog = nullptr;
    QString m_verb;
};

// Installs the window as the progress of every copy and move.
void InstallShellFileProgressDialog();
