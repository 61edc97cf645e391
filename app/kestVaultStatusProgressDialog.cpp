/*
 * The progress window that the vault-status worker drives. Each Post method emits a signal bound
 * by a queued connection to a setter that runs on the window's thread. The setters check their
 * control pointers, which DestroyWindow clears, so values that arrive with no window do nothing.
 * The start event is set once the controls are bound and reset when the window goes, and DoModal
 * always destroys the window before returning.
 */
#include "app/kestVaultStatusProgressDialog.h"

#include "app/ResourceLibrary.h"
#include "platform/ResourceSet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

kestVaultStatusProgressDialog::kestVaultStatusProgressDialog(QWidget* parent) : CDialog(IDD, parent)
{
    // Template 104 of the main set is another dialog altogether.
    m_strTemplateRoot = UiUtilResourceRoot();
    // Queued even when posted from this thread, so that what the worker
    // posts always arrives in the order it was posted.
    connect(this, &kestVaultStatusProgressDialog::captionPosted, this, &QWidget::setWindowTitle,
            Qt::QueuedConnection);
    connect(this, &kestVaultStatusProgressDialog::statusTextPosted, this,
            &kestVaultStatusProgressDialog::SetStatusText, Qt::QueuedConnection);
    connect(this, &kestVaultStatusProgressDialog::progressPosted, this, &kestVaultStatusProgressDialog::SetProgress,
            Qt::QueuedConnection);
    connect(this, &kestVaultStatusProgressDialog::progressCompletePosted, this,
            &kestVaultStatusProgressDialog::SetProgressComplete, Qt::QueuedConnection);
    connect(this, &kestVaultStatusProgressDialog::closeCaptionPosted, this,
            &kestVaultStatusProgressDialog::ShowCloseCaption, Qt::QueuedConnection);
    connect(
        this, &kestVaultStatusProgressDialog::endModalLoopPosted, this,
        [this](int result) {
            // A post that arrives after the modal run has ended finds no window and is dropped.
            if (IsCreated())
                EndDialog(result);
        },
        Qt::QueuedConnection);
}

int kestVaultStatusProgressDialog::DoModal()
{
    const int result = CDialog::DoModal();
    // Resets the start event, so a worker waiting on it sees that the window is gone.
    DestroyWindow();
    return result;
}

void kestVaultStatusProgressDialog::DestroyWindow()
{
    m_startEvent.Reset();
    m_pCancel = nullptr;
    m_pProgress = nullptr;
    m_pStatusText = nullptr;
    CDialog::DestroyWindow();
}

bool kestVaultStatusProgressDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Set only after the base init has bound the controls, so the worker's first posts find them.
    m_startEvent.Set();
    return true;
}

void kestVaultStatusProgressDialog::OnCancel()
{
    // Emitted before the base ends the window, so a handler still sees the window up.
    emit cancelPressed();
    CDialog::OnCancel();
}

void kestVaultStatusProgressDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 2, m_pCancel);
    DDX_Control(pDX, 1002, m_pProgress);
    DDX_Control(pDX, 1003, m_pStatusText);
}

void kestVaultStatusProgressDialog::SetStatusText(const QString& text)
{
    if (m_pStatusText)
        m_pStatusText->setText(text);
}

void kestVaultStatusProgressDialog::SetProgress(int position, int maximum)
{
    if (!m_pProgress)
        return;
    // A maximum of 0 or less is remembered but leaves the range as it was.
    if (maximum != m_nLastMax) {
        if (maximum > 0)
            m_pProgress->setRange(0, maximum);
        m_nLastMax = maximum;
    }
    // The bar keeps a position inside its range, as a native bar clamps it.
    if (position < maximum)
        m_pProgress->setValue(qBound(m_pProgress->minimum(), position, m_pProgress->maximum()));
}

void kestVaultStatusProgressDialog::SetProgressComplete()
{
    if (m_pProgress)
        m_pProgress->setValue(m_pProgress->maximum());
}

void kestVaultStatusProgressDialog::ShowCloseCaption()
{
    // The new text is string 501 of the UI-utility set, the same set the template comes from.
    if (m_pCancel)
        m_pCancel->setText(ResourceSet::LoadString(UiUtilResourceRoot(), 501));
}
