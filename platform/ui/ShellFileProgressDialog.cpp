#include "platform/ui/ShellFileProgressDialog.h"

#include "platform/ui/PlainToolkitTexts.h"

#include <QLabel>
#include <QProgressDialog>
#include <QWidget>

namespace {

// The bar counts in thousandths, so totals past what an int holds still fit.
constexpr int kSteps = 1000;

} // namespace

ShellFileProgressDialog::ShellFileProgressDialog(void* owner, unsigned int func)
    : m_owner(static_cast<QWidget*>(owner)),
      m_verb(func == FO_MOVE ? QStringLiteral("Moving") : QStringLiteral("Copying"))
{
}

ShellFileProgressDialog::~ShellFileProgressDialog()
{
    delete m_dialog;
}

bool ShellFileProgressDialog::Update(qint64 done, qint64 total, const QString& name)
{
    // Made with the first bytes, so no window waits behind the operation's
    // questions; it shows itself once the copy looks like taking a while.
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_owner);
        // The name is shown as it stands, never read as markup.
        m_dialog->setLabel(NewPlainLabel(QString(), m_dialog));
        m_dialog->setWindowTitle(m_verb);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setRange(0, kSteps);
        m_dialog->setMinimumDuration(500);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(420);
        m_dialog->setValue(0);
    }
    m_dialog->setLabelText(QStringLiteral("%1 \"%2\"...").arg(m_verb, name));
    // A modal bar lets the window's events through here, Cancel's among them.
    m_dialog->setValue(total > 0 ? int(qMin<qint64>(kSteps, done * kSteps / total)) : 0);
    return !m_dialog->wasCanceled();
}

void InstallShellFileProgressDialog()
{
    SetShellFileProgressFactory([](void* owner, unsigned int func) -> std::unique_ptr<ShellFileProgress> {
        return std::make_unique<ShellFileProgressDialog>(owner, func);
    });
}
